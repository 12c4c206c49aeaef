#!/usr/bin/env python3
"""Writes the PNG and WebP images that the image-loading tests decode, and the font files that
the font tests load: copies of a system font renamed to families that no font of the machine or
the Wine prefix has ("Tarnvex Pix"), or that the skin names ("Microsoft YaHei UI", with design
metrics of 1000 units per em, ascent 800, descent 200 and line gap 100).

PNGs are written here; WebP files are made from them with Debian's webp tools.
Usage: make_image_fixtures.py <cwebp> <img2webp> <font file> <output folder>
"""
import os
import struct
import subprocess
import sys
import zlib


def png_chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)


def write_png(path, width, height, depth, colour_type, compressed):
    header = struct.pack(">IIBBBBB", width, height, depth, colour_type, 0, 0, 0)
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + png_chunk(b"IHDR", header) + png_chunk(b"IDAT", compressed) +
                png_chunk(b"IEND", b""))


def png(path, width, height, pixels):
    """pixels: rows of (r, g, b, a) tuples."""
    raw = b"".join(b"\0" + b"".join(bytes(p) for p in row) for row in pixels)
    write_png(path, width, height, 8, 6, zlib.compress(raw))


def black_and_white_png(path, width, height, whole=True):
    """A valid one-bit picture, which compresses to almost nothing whatever its size, or
    (whole False) its header with a body of one row."""
    row = b"\0" + bytes((width + 7) // 8)
    write_png(path, width, height, 1, 0, zlib.compress(row * (height if whole else 1)))


def webp_chunk(kind, data):
    return kind + struct.pack("<I", len(data)) + data + (b"\0" if len(data) % 2 else b"")


def many_frame_webp(path, frame_webp, frames, width, height):
    """An animation of `frames` frames on a width x height canvas, each frame the one-pixel
    picture of the still WebP file `frame_webp` (its decoder still draws every frame at
    the canvas's size)."""
    with open(frame_webp, "rb") as f:
        still = f.read()
    bitstream = still[12:]  # the still file's one chunk, VP8L or VP8, after RIFF....WEBP
    size24 = lambda value: struct.pack("<I", value)[:3]
    vp8x = bytes([0x12, 0, 0, 0]) + size24(width - 1) + size24(height - 1)  # animation, alpha
    anim = struct.pack("<IH", 0, 0)
    frame = size24(0) + size24(0) + size24(0) + size24(0) + size24(40) + bytes([0]) + bitstream
    body = b"WEBP" + webp_chunk(b"VP8X", vp8x) + webp_chunk(b"ANIM", anim) + webp_chunk(b"ANMF", frame) * frames
    with open(path, "wb") as f:
        f.write(b"RIFF" + struct.pack("<I", len(body)) + body)


def renamed_font(data, family, metrics=None):
    """The font with its family and full names replaced; `metrics` = (units, ascent, descent, gap)."""
    count = struct.unpack_from(">H", data, 4)[0]
    tables = {}
    for i in range(count):
        tag, _, offset, length = struct.unpack_from(">4sIII", data, 12 + 16 * i)
        tables[tag] = (12 + 16 * i, offset, length)
    out = bytearray(data)

    _, name_offset, _ = tables[b"name"]
    _, records, strings = struct.unpack_from(">HHH", data, name_offset)
    heap = bytearray()
    entries = []
    for i in range(records):
        platform, encoding, language, name_id, length, offset = struct.unpack_from(
            ">HHHHHH", data, name_offset + 6 + 12 * i)
        text = data[name_offset + strings + offset:name_offset + strings + offset + length]
        if name_id in (1, 4, 16):
            text = family.encode("latin-1" if platform == 1 else "utf-16-be")
        entries.append((platform, encoding, language, name_id, len(text), len(heap)))
        heap += text
    table = struct.pack(">HHH", 0, records, 6 + 12 * records)
    table += b"".join(struct.pack(">HHHHHH", *e) for e in entries) + heap
    while len(out) % 4:
        out += b"\0"
    directory = tables[b"name"][0]
    struct.pack_into(">II", out, directory + 8, len(out), len(table))
    out += table

    if metrics:
        units, ascent, descent, gap = metrics
        head, hhea, os2 = tables[b"head"][1], tables[b"hhea"][1], tables[b"OS/2"][1]
        struct.pack_into(">H", out, head + 18, units)
        struct.pack_into(">hhh", out, hhea + 4, ascent, -descent, gap)
        selection = struct.unpack_from(">H", out, os2 + 62)[0] | 0x80  # use the typographic metrics
        struct.pack_into(">H", out, os2 + 62, selection)
        struct.pack_into(">hhhHH", out, os2 + 68, ascent, -descent, gap, ascent, descent)
    return bytes(out)


def solid(width, height, colour):
    return [[colour] * width for _ in range(height)]


def main():
    cwebp, img2webp, font, out = sys.argv[1:5]
    os.makedirs(out, exist_ok=True)
    p = lambda name: os.path.join(out, name)
    magenta, red, blue = (255, 0, 255, 255), (255, 0, 0, 255), (0, 0, 255, 255)

    png(p("opaque.png"), 2, 2, solid(2, 2, (10, 20, 30, 255)))
    png(p("alpha254.png"), 2, 2, [[(10, 20, 30, 255), (10, 20, 30, 254)], [(10, 20, 30, 255)] * 2])
    png(p("half.png"), 1, 1, [[(200, 100, 50, 128)]])
    png(p("magenta.png"), 2, 1, [[magenta, blue]])
    png(p("redblue.png"), 2, 1, [[red, blue]])
    png(p("square10.png"), 10, 10, solid(10, 10, (0, 128, 0, 255)))
    png(p("one.png"), 1, 1, [[blue]])
    png(p("two.png"), 2, 2, solid(2, 2, red))
    # A nine-part grid: distinct corners, edges and a two-colour centre (left and right halves).
    grid_colours = {(0, 0): red, (2, 0): (0, 255, 0, 255), (0, 2): blue, (2, 2): (255, 255, 0, 255),
                    (1, 0): (0, 255, 255, 255), (1, 2): magenta, (0, 1): (255, 128, 0, 255),
                    (2, 1): (128, 0, 255, 255)}
    grid = [[grid_colours.get((x // 10, y // 10), (0, 128, 0, 255) if x < 15 else (0, 0, 128, 255))
             for x in range(30)] for y in range(30)]
    png(p("g.png"), 30, 30, grid)
    strip_colours = [red, (0, 255, 0, 255), blue, (255, 255, 0, 255)]
    png(p("strip.png"), 100, 20, [[strip_colours[x // 25] for x in range(100)] for _ in range(20)])
    # Larger than the pictures the window keeps composed: red on the left, blue on the right.
    png(p("halves.png"), 160, 120, [[red if x < 80 else blue for x in range(160)] for _ in range(120)])
    subprocess.run([cwebp, "-quiet", "-lossless", "-exact", p("magenta.png"), "-o", p("magenta.webp")], check=True)

    # Frames ending at 5, 105 and 300 ms.
    for i, colour in enumerate([red, blue, magenta]):
        png(p(f"frame{i}.png"), 4, 4, solid(4, 4, colour))
    subprocess.run([img2webp, "-lossless", "-d", "5", p("frame0.png"), "-d", "100", p("frame1.png"), "-d", "195",
                    p("frame2.png"), "-o", p("animated.webp")], check=True, stdout=subprocess.DEVNULL)
    with open(p("animated.webp"), "rb") as f:
        whole = f.read()
    with open(p("truncated.webp"), "wb") as f:
        f.write(whole[:len(whole) // 2])
    # Pictures declaring more pixels than the decoder takes: past its largest side, within
    # the sides but past its pixel budget, and a header whose body is missing; one at the budget.
    black_and_white_png(p("huge.png"), 20000, 20000)
    black_and_white_png(p("header_only.png"), 20000, 20000, whole=False)
    black_and_white_png(p("over_budget.png"), 5000, 5000)
    black_and_white_png(p("at_budget.png"), 4096, 4096)
    subprocess.run([cwebp, "-quiet", "-lossless", p("one.png"), "-o", p("one.webp")], check=True)
    many_frame_webp(p("many_frames.webp"), p("one.webp"), 500, 1024, 1024)
    many_frame_webp(p("few_frames.webp"), p("one.webp"), 3, 64, 64)

    with open(font, "rb") as f:
        data = f.read()
    with open(p("memory_font.ttf"), "wb") as f:
        f.write(renamed_font(data, "Tarnvex Pix"))
    with open(p("range_one_font.ttf"), "wb") as f:
        f.write(renamed_font(data, "Microsoft YaHei UI", (1000, 800, 200, 100)))


if __name__ == "__main__":
    main()
