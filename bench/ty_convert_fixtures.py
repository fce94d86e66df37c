#!/usr/bin/env python3
"""Makes the pictures that bench/ty-convert-bench.sh times, with nothing but the standard library.

    ty_convert_fixtures.py FOLDER

FOLDER/big.bmp       2048 x 2048, 24 bits: 8 palette colours, about 3 % pixels of 4 other colours
FOLDER/TY.ini        the 8 palette colours with one-byte symbols (one of them a code page 1251 letter)
FOLDER/small/NNN.bmp 200 pictures of 512 x 512 with the same colours, each a different picture

The pixels come from a fixed seed, so every run times the same files.
"""

import os
import random
import struct
import sys

PALETTE = [  # (R, G, B), symbol byte
    ((0, 0, 0), b"#"),
    ((255, 255, 255), b"_"),
    ((200, 30, 40), b"r"),
    ((20, 180, 60), b"g"),
    ((30, 60, 220), b"b"),
    ((240, 220, 10), b"y"),
    ((128, 128, 128), b"."),
    ((90, 40, 10), b"\xc6"),
]
UNMATCHED = [(1, 2, 3), (250, 128, 114), (64, 0, 64), (0, 128, 128)]
UNMATCHED_SHARE = 0.03


def bmp24(width, height, bgr_rows):
    """A bottom-up 24-bit BI_RGB file from rows of B, G, R bytes listed top row first."""
    stride = (width * 3 + 3) & ~3
    pad = b"\0" * (stride - width * 3)
    pixels = b"".join(row + pad for row in reversed(bgr_rows))
    header = struct.pack("<2sIHHI", b"BM", 54 + len(pixels), 0, 0, 54)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(pixels), 2835, 2835, 0, 0)
    return header + info + pixels


def random_rows(rng, width, height):
    """Rows of pixels: runs of palette colours (as a drawing has) with unmatched pixels strewn in."""
    matched = [bytes((b, g, r)) for (r, g, b), _ in PALETTE]
    unmatched = [bytes((b, g, r)) for r, g, b in UNMATCHED]
    rows = []
    for _ in range(height):
        parts = []
        x = 0
        while x < width:
            run = min(rng.randint(1, 16), width - x)
            colour = rng.choice(matched)
            parts.append(colour * run)
            x += run
        row = bytearray(b"".join(parts))
        for _ in range(int(width * UNMATCHED_SHARE + rng.random())):
            x = rng.randrange(width) * 3
            row[x:x + 3] = rng.choice(unmatched)
        rows.append(bytes(row))
    return rows


def ty_ini():
    lines = ["[COLORS]", "Colors_Numb=%d" % (len(PALETTE) - 2)]  # index into the list "2" ... "50"
    for i, ((r, g, b), symbol) in enumerate(PALETTE, 1):
        lines.append("Color[%d].Color=%d" % (i, r | g << 8 | b << 16))
        lines.append("Color[%d].Symbol=%s" % (i, symbol.decode("cp1251")))
    lines += ["[IMAGERAR]", "Rar=0", "Hor=0", "Hor_Numb=0", "Ver=0", "Ver_Numb=0"]
    return ("\r\n".join(lines) + "\r\n").encode("cp1251")


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: ty_convert_fixtures.py FOLDER")
    folder = sys.argv[1]
    os.makedirs(os.path.join(folder, "small"), exist_ok=True)
    rng = random.Random(20240614)
    with open(os.path.join(folder, "TY.ini"), "wb") as f:
        f.write(ty_ini())
    with open(os.path.join(folder, "big.bmp"), "wb") as f:
        f.write(bmp24(2048, 2048, random_rows(rng, 2048, 2048)))
    # 200 different small pictures from one taller drawing: picture n is its rows n ... n + 511.
    rows = random_rows(rng, 512, 512 + 199)
    for n in range(200):
        with open(os.path.join(folder, "small", "%03d.bmp" % n), "wb") as f:
            f.write(bmp24(512, 512, rows[n:n + 512]))


if __name__ == "__main__":
    main()
