"""The pictures of games and users, in the colours routes/images.json lists.

A game's cover (also its poster) is its colour with its name at the foot; its background
is dark, lit by a glow of its colour away from the detail page's texts: its left 30 % is
the list's one "background" colour alone. Both are drawn at
build time (make-images: SVG through rsvg-convert, the background then through cwebp)
into the service folder's images/. A portrait is its user's colour alone, written here
with zlib on request.
"""

import json
import pathlib
import struct
import zlib

COLOURS = pathlib.Path(__file__).resolve().parent.parent / "routes" / "images.json"

# (width, height) of each picture a game or user has. The cover keeps the home tile's
# shape and stays within what the program allows its smallest use, the 120 x 160 poster.
COVER_SIZE = (204, 300)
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


def _game_folder(state_dir, game_id):
    return pathlib.Path(state_dir) / "images" / "games" / str(game_id)


def cover_png_path(state_dir, game_id):
    return _game_folder(state_dir, game_id) / "cover.png"


def background_webp_path(state_dir, game_id):
    return _game_folder(state_dir, game_id) / "background.webp"
