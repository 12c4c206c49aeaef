#!/usr/bin/env python3
"""Makes the stop overlay's animated "stopping_accel.webp": a pulse of solid green frames.

Usage: make_stopping_accel.py <img2webp> <output file>
"""
import sys

from skin_frames import make_webp

SIZE = 120
FRAME_MS = 150
# Bright to dark and back: the loop never jumps.
COLOURS = [(0x16, 0xD9, 0x98), (0x12, 0xB4, 0x7E), (0x0E, 0x8F, 0x64), (0x12, 0xB4, 0x7E)]


def main():
    img2webp, output = sys.argv[1], sys.argv[2]
    frames = [[bytes(colour + (0xFF,)) * SIZE] * SIZE for colour in COLOURS]
    make_webp(img2webp, output, SIZE, SIZE, frames, FRAME_MS)


if __name__ == "__main__":
    main()
