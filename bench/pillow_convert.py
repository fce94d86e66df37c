#!/usr/bin/env python3
"""What a user writes instead of ty-convert, for bench/ty-convert-bench.sh to time against it:

    pillow_convert.py TY.ini PICTURE.bmp OUT.txt

Pillow reads the picture, a dict maps each pixel's colour to its symbol (the first palette entry of
that colour; a pixel of no entry gives nothing), rows are joined by CR LF with a final CR LF. The
output bytes are the same as ty-convert's for settings without compression. The pixels are taken
as one 32-bit number each (RGBA bytes) rather than as tuples: that is the quick way to do it in
Python, about three times faster than iterating over getdata().
"""

import sys
from array import array

from PIL import Image


def palette(ini_path):
    values = {}
    with open(ini_path, "rb") as f:
        for line in f.read().decode("cp1251").splitlines():
            key, sep, value = line.partition("=")
            if sep:
                values[key.strip().lower()] = value.strip()
    count = int(values.get("colors_numb", "0")) + 2
    symbols = {}
    for i in range(count, 0, -1):  # backwards: of two entries with one colour the first wins
        colour = int(values.get("color[%d].color" % i, "0")) & 0xFFFFFFFF
        symbol = values.get("color[%d].symbol" % i, "")
        if len(symbol) >= 2 and symbol[0] == symbol[-1] == '"':
            symbol = symbol[1:-1]
        if colour <= 0xFFFFFF:
            symbols[colour | 0xFF000000] = symbol.encode("cp1251")  # R, G, B, opaque A in memory order
    return symbols


def main():
    ini_path, picture_path, out_path = sys.argv[1:4]
    symbols = palette(ini_path)
    picture = Image.open(picture_path).convert("RGBA")
    width, height = picture.size
    pixels = array("I", picture.tobytes())
    if sys.byteorder == "big":
        pixels.byteswap()
    lookup = symbols.get
    rows = [b"".join([lookup(p, b"") for p in pixels[y * width:(y + 1) * width]]) for y in range(height)]
    with open(out_path, "wb") as f:
        f.write(b"\r\n".join(rows) + b"\r\n")


if __name__ == "__main__":
    main()
