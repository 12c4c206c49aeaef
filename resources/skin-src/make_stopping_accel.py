#!/usr/bin/env python3
"""Makes the stop overlay's animated "stopping_accel.webp": a pulse of solid green frames.

Usage: make_stopping_accel.py <img2webp> <output file>
"""
import os
import struct
import subprocess
import sys
import tempfile
import zlib

SIZE = 120
FRAME_MS = 150
# Bright to dark and back: the loop never jumps.
COLOURS = [(0x16, 0xD9, 0x98), (0x12, 0xB4, 0x7E), (0x0E, 0x8F, 0x64), (0x12, 0xB4, 0x7E)]


def png(path, colour):
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    row = b"\x00" + bytes(colour) * SIZE
    header = struct.pack(">IIBBBBB", SIZE, SIZE, 8, 2, 0, 0, 0)
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(row * SIZE)) +
                chunk(b"IEND", b""))


def main():
    img2webp, output = sys.argv[1], sys.argv[2]
    os.makedirs(os.path.dirname(output) or ".", exist_ok=True)
    with tempfile.TemporaryDirectory() as folder:
        frames = []
        for index, colour in enumerate(COLOURS):
            frames.append(os.path.join(folder, f"frame{index}.png"))
            png(frames[-1], colour)
        subprocess.run([img2webp, "-loop", "0", "-lossless", "-d", str(FRAME_MS)] + frames + ["-o", output],
                       check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


if __name__ == "__main__":
    main()
