"""Frames of the skin's animated WebP images: PNG files written with zlib, joined by img2webp."""
import os
import struct
import subprocess
import tempfile
import zlib


def write_png(path, width, height, rows):
    """Writes 8-bit RGBA rows (bytes of width * 4 each) as a PNG file."""

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    raw = b"".join(b"\x00" + row for row in rows)
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw)) +
                chunk(b"IEND", b""))


def make_webp(img2webp, output, width, height, frames, frame_ms):
    """Joins the frames (each a list of RGBA rows) into a looping lossless animated WebP."""
    os.makedirs(os.path.dirname(output) or ".", exist_ok=True)
    with tempfile.TemporaryDirectory() as folder:
        paths = []
        for index, rows in enumerate(frames):
            paths.append(os.path.join(folder, f"frame{index}.png"))
            write_png(paths[-1], width, height, rows)
        subprocess.run([img2webp, "-loop", "0", "-lossless", "-d", str(frame_ms)] + paths + ["-o", output],
                       check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
