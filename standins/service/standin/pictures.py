"""Flat pictures: one colour per game or user, as routes/images.json lists them.

PNG is written here with zlib; the WebP backgrounds are made from these PNGs at
build time (make-images, with cwebp) into the service folder's images/.
"""

import json
import pathlib
import struct
import zlib

COLOURS = pathlib.Path(__file__).resolve().parent.parent / "routes" / "images.json"

# (width, height) of each picture a game or user has.
ICON_SIZE = (64, 64)
BACKGROUND_SIZE = (320, 180)
PORTRAIT_SIZE = (64, 64)


def colours():
    with open(COLOURS, encoding="utf-8") as f:
        return json.load(f)


def rgb(text):
    """"#RRGGBB" as three integers."""
    return tuple(int(text[i:i + 2], 16) for i in (1, 3, 5))


def _chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)


def flat_png(colour, size):
    """An opaque 8-bit RGB PNG of one colour."""
    width, height = size
    row = b"\x00" + bytes(rgb(colour)) * width  # filter type 0 per row
    header = struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + _chunk(b"IHDR", header) +
            _chunk(b"IDAT", zlib.compress(row * height, 9)) + _chunk(b"IEND", b""))


def background_webp_path(state_dir, game_id):
    return pathlib.Path(state_dir) / "images" / "games" / f"{game_id}.webp"
