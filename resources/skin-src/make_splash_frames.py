#!/usr/bin/env python3
"""Makes the splash frames "splash/00001.png" .. "splash/00033.png": 300 x 300 pictures,
transparent at the edges, each with an opaque centre of its own colour, so that a screen
read at the window's centre tells which frame is up.

Usage: make_splash_frames.py <output folder>
"""
import os
import sys

from skin_frames import write_png

SIZE = 300
FRAMES = 33
# The opaque square in the middle; the rest is fully transparent.
INSET = 60


def colour(index):
    """The centre's colour of frame `index` (1-based); tests know the same rule."""
    return (0x20 + 6 * index, 0xC0 - 4 * index, 0x40 + 5 * index)


def main():
    folder = sys.argv[1]
    os.makedirs(folder, exist_ok=True)
    clear = b"\x00\x00\x00\x00"
    for index in range(1, FRAMES + 1):
        solid = bytes(colour(index)) + b"\xff"
        edge = clear * SIZE
        centre = clear * INSET + solid * (SIZE - 2 * INSET) + clear * INSET
        rows = [centre if INSET <= y < SIZE - INSET else edge for y in range(SIZE)]
        write_png(os.path.join(folder, f"{index:05d}.png"), SIZE, SIZE, rows)


if __name__ == "__main__":
    main()
