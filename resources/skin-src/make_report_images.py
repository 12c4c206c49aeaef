#!/usr/bin/env python3
"""Makes the rating stars' animated emoji: two frames each, the first the star's still picture.

Usage: make_report_images.py <img2webp> <output folder>
Writes img/star1_emoji.webp .. img/star5_emoji.webp into the output folder.
"""
import os
import sys

from skin_frames import make_webp

SIZE = 48
FRAME_MS = 200
# Per star: the still frame, then the frame the hover plays.
COLOURS = [((0xE0, 0x4F, 0x4F), (0xF2, 0x8B, 0x8B)), ((0xE0, 0x8A, 0x3C), (0xF2, 0xB5, 0x7D)),
           ((0xE0, 0xC8, 0x3C), (0xF2, 0xE0, 0x7D)), ((0x7D, 0xC8, 0x3C), (0xAD, 0xE0, 0x7D)),
           ((0x16, 0xD9, 0x98), (0x7D, 0xF2, 0xC8))]


def main():
    img2webp, output = sys.argv[1], sys.argv[2]
    for star, colours in enumerate(COLOURS, start=1):
        frames = [[bytes(colour + (0xFF,)) * SIZE] * SIZE for colour in colours]
        make_webp(img2webp, os.path.join(output, "img", f"star{star}_emoji.webp"), SIZE, SIZE, frames, FRAME_MS)


if __name__ == "__main__":
    main()
