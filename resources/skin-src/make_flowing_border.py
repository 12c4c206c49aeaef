#!/usr/bin/env python3
"""Makes the accelerating tile's animated "flowing_border.webp": a bright run of light that
travels round a dim green frame over a transparent middle.

Usage: make_flowing_border.py <img2webp> <output file>
"""
import sys

from skin_frames import make_webp

WIDTH = 230
HEIGHT = 340
BORDER = 3
FRAMES = 12
FRAME_MS = 80
DIM = (0x16, 0xD9, 0x98, 0x50)
BRIGHT = (0x7D, 0xFF, 0xD2, 0xFF)
# The run covers this share of the way round.
RUN = 0.2


def way_round(x, y):
    """Where a border pixel lies on the way round, 0 to 1, clockwise from the top left."""
    perimeter = 2 * (WIDTH + HEIGHT)
    if y < BORDER:
        along = x
    elif x >= WIDTH - BORDER:
        along = WIDTH + y
    elif y >= HEIGHT - BORDER:
        along = WIDTH + HEIGHT + (WIDTH - x)
    else:
        along = 2 * WIDTH + HEIGHT + (HEIGHT - y)
    return along / perimeter


def frame(index):
    head = index / FRAMES
    clear = bytes(4)
    rows = []
    for y in range(HEIGHT):
        row = bytearray()
        for x in range(WIDTH):
            if BORDER <= x < WIDTH - BORDER and BORDER <= y < HEIGHT - BORDER:
                row += clear
            else:
                behind = (head - way_round(x, y)) % 1.0
                row += bytes(BRIGHT if behind < RUN else DIM)
        rows.append(bytes(row))
    return rows


def main():
    img2webp, output = sys.argv[1], sys.argv[2]
    make_webp(img2webp, output, WIDTH, HEIGHT, [frame(i) for i in range(FRAMES)], FRAME_MS)


if __name__ == "__main__":
    main()
