#!/usr/bin/env python3
"""Writes the program's icon (32 x 32 and 16 x 16, 32 bits per pixel): a green disc
with a dark centre. Usage: make_icon.py <target.ico>"""
import struct
import sys

GREEN = (0x98, 0xD9, 0x16, 0xFF)  # B, G, R, A
DARK = (0x1A, 0x16, 0x14, 0xFF)
CLEAR = (0, 0, 0, 0)


def pixel(x, y, size):
    centre = (size - 1) / 2
    distance = ((x - centre) ** 2 + (y - centre) ** 2) ** 0.5
    if distance > size / 2:
        return CLEAR
    return DARK if distance < size / 5 else GREEN


def image(size):
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, 0, 0, 0, 0, 0)
    # Rows bottom-up; the AND mask is all zero (the alpha channel decides).
    pixels = b"".join(bytes(pixel(x, y, size)) for y in reversed(range(size)) for x in range(size))
    mask_row = ((size + 31) // 32) * 4
    return header + pixels + bytes(mask_row * size)


def main(target):
    sizes = [32, 16]
    images = [image(size) for size in sizes]
    data = struct.pack("<HHH", 0, 1, len(sizes))
    offset = 6 + 16 * len(sizes)
    for size, body in zip(sizes, images):
        data += struct.pack("<BBBBHHII", size, size, 0, 0, 1, 32, len(body), offset)
        offset += len(body)
    with open(target, "wb") as out:
        out.write(data + b"".join(images))


if __name__ == "__main__":
    main(sys.argv[1])
