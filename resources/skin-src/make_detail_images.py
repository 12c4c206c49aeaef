#!/usr/bin/env python3
"""Makes the detail page's animated pictures of the way from the computer to the server: the
computer, the router and the server with their blinking lights, and the light that flows
between them.

Usage: make_detail_images.py <img2webp> <output folder>
Writes img/detail_computer.webp, img/detail_flowing_light.webp, img/detail_router.webp and
img/detail_server.webp into the output folder.
"""
import os
import sys

from skin_frames import make_webp

CLEAR = (0, 0, 0, 0)
FRAME = (0x9A, 0x9D, 0xA3, 0xFF)
DARK = (0x2B, 0x2E, 0x34, 0xFF)
GREEN = (0x16, 0xD9, 0x98, 0xFF)
DIM_GREEN = (0x0E, 0x6F, 0x50, 0xFF)
LINE = (0x16, 0xD9, 0x98, 0x40)


def inside(x, y, left, top, right, bottom):
    return left <= x < right and top <= y < bottom


def computer(index, x, y):
    """A screen that glows brighter and dimmer on its stand."""
    if inside(x, y, 6, 6, 42, 32):
        if inside(x, y, 8, 8, 40, 30):
            return GREEN if index % 2 == 0 else DIM_GREEN
        return FRAME
    if inside(x, y, 21, 32, 27, 38) or inside(x, y, 14, 38, 34, 41):
        return FRAME
    return CLEAR


def router(index, x, y):
    """Two antennas over a box whose three lights blink in turn."""
    if inside(x, y, 12, 10, 15, 26) or inside(x, y, 33, 10, 36, 26):
        return FRAME
    for light in range(3):
        if inside(x, y, 14 + light * 8, 31, 18 + light * 8, 35):
            return GREEN if light == index else DIM_GREEN
    if inside(x, y, 6, 26, 42, 40):
        return DARK if inside(x, y, 8, 28, 40, 38) else FRAME
    return CLEAR


def server(index, x, y):
    """Three stacked units, each with a light that blinks in turn."""
    for unit in range(3):
        top = 8 + unit * 11
        if inside(x, y, 34, top + 3, 38, top + 7):
            return GREEN if unit == index else DIM_GREEN
        if inside(x, y, 8, top, 40, top + 10):
            return DARK if inside(x, y, 10, top + 2, 38, top + 8) else FRAME
    return CLEAR


def flowing_light(index, x, y):
    """A dim line along which a bright run of light travels to the right."""
    if not inside(x, y, 0, 5, 60, 7):
        return CLEAR
    head = index * 60 // 8
    return GREEN if 0 <= head - x < 12 else LINE


# name: (width, height, frame count, milliseconds per frame, drawing)
PICTURES = {
    "detail_computer": (48, 48, 2, 500, computer),
    "detail_flowing_light": (60, 12, 8, 80, flowing_light),
    "detail_router": (48, 48, 3, 300, router),
    "detail_server": (48, 48, 3, 300, server),
}


def main():
    img2webp, output = sys.argv[1], sys.argv[2]
    for name, (width, height, count, frame_ms, draw) in PICTURES.items():
        frames = [[b"".join(bytes(draw(index, x, y)) for x in range(width)) for y in range(height)]
                  for index in range(count)]
        make_webp(img2webp, os.path.join(output, "img", f"{name}.webp"), width, height, frames, frame_ms)


if __name__ == "__main__":
    main()
