#!/usr/bin/env python3
"""Writes a copy of a font whose family name is "false": the name the skin's fonts use
for the program's embedded font. Usage: rename_font.py <source.ttf> <target.ttf>"""
import sys

from fontTools.ttLib import TTFont

FAMILY = "false"


def main(source, target):
    font = TTFont(source)
    names = font["name"]
    # Family, full name and the typographic family; the subfamily stays as it is.
    for record in list(names.names):
        if record.nameID in (1, 4, 16):
            names.setName(FAMILY, record.nameID, record.platformID, record.platEncID, record.langID)
    font.save(target)


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2])
