#!/usr/bin/env python3
"""Draws the program's icon: a small picture of coloured pixels on the left turning into rows of
characters on the right. Writes app/TY_app.ico with the sizes 16, 32 and 48 px (32-bit with alpha).

    python3 tools/icon/make_icon.py [OUTPUT.ico]
"""
import struct
import sys

# Colours as (r, g, b, a).
PAPER = (250, 250, 244, 255)
FRAME = (70, 70, 80, 255)
INK = (30, 30, 40, 255)
ARROW = (40, 110, 200, 255)
PIXELS = [
    [(220, 50, 50), (250, 200, 40), (60, 170, 80)],
    [(60, 170, 80), (220, 50, 50), (60, 120, 220)],
    [(60, 120, 220), (60, 170, 80), (250, 200, 40)],
]
# Character marks drawn on a 5 x 7 grid, one per colour of PIXELS' first column.
GLYPHS = {
    "#": ["01010", "11111", "01010", "01010", "11111", "01010", "00000"],
    "@": ["01110", "10001", "10111", "10101", "10111", "10000", "01111"],
    "_": ["00000", "00000", "00000", "00000", "00000", "00000", "11111"],
}


# Layout per size: the picture's cell, its left edge, and whether letters fit.
LAYOUT = {16: (3, 1, False), 32: (5, 2, False), 48: (7, 3, True)}
# Small marks standing for letters where real ones do not fit: 3 x 4 patterns.
MARKS = [["111", "101", "111", "101"], ["110", "101", "110", "101"], ["111", "100", "100", "111"]]


def draw(size):
    img = [[(0, 0, 0, 0) for _ in range(size)] for _ in range(size)]

    def rect(x0, y0, x1, y1, colour):
        for y in range(max(0, y0), min(size, y1)):
            for x in range(max(0, x0), min(size, x1)):
                img[y][x] = colour

    cell, left, letters = LAYOUT[size]
    edge = 1 if size < 48 else 2
    # The sheet with its frame.
    rect(0, 0, size, size, FRAME)
    rect(edge, edge, size - edge, size - edge, PAPER)
    # The picture: 3 x 3 coloured pixels.
    top = (size - 3 * cell) // 2
    for j, row in enumerate(PIXELS):
        for i, (r, g, b) in enumerate(row):
            rect(left + i * cell, top + j * cell, left + (i + 1) * cell, top + (j + 1) * cell, (r, g, b, 255))
    # The arrow: a triangle pointing right.
    ax = left + 3 * cell + (1 if size < 48 else 2)
    half = max(1, cell // 2)
    for k in range(half + 1):
        rect(ax + k, size // 2 - (half - k), ax + k + 1, size // 2 + (half - k) + (size % 2), ARROW)
    # The text: one row of characters for each row of pixels.
    tx = ax + half + 2
    rows = ["#@", "@_", "_#"]
    for j in range(3):
        y0 = top + j * cell
        if letters:
            for i, ch in enumerate(rows[j]):
                for gy, line in enumerate(GLYPHS[ch]):
                    for gx, bit in enumerate(line):
                        if bit == "1":
                            rect(tx + i * 6 + gx, y0 + gy, tx + i * 6 + gx + 1, y0 + gy + 1, INK)
        elif size >= 32:
            for i in range(2):
                mark = MARKS[(i + j) % 3]
                for gy, line in enumerate(mark):
                    for gx, bit in enumerate(line):
                        if bit == "1":
                            x = tx + i * 4 + gx
                            rect(x, y0 + gy, x + 1, y0 + gy + 1, INK)
        else:
            for i in range(2):
                rect(tx + i * 2, y0 + 1, tx + i * 2 + 1, y0 + cell - 1, INK)
    return img


def dib(img):
    size = len(img)
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, 0, 0, 0, 0, 0)
    pixels = bytearray()
    for row in reversed(img):
        for r, g, b, a in row:
            pixels += bytes((b, g, r, a))
    mask_row = ((size + 31) // 32) * 4
    mask = bytearray()
    for row in reversed(img):
        bits = bytearray(mask_row)
        for x, (_, _, _, a) in enumerate(row):
            if a == 0:
                bits[x // 8] |= 0x80 >> (x % 8)
        mask += bits
    return header + bytes(pixels) + bytes(mask)


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else "app/TY_app.ico"
    sizes = [16, 32, 48]
    images = [dib(draw(n)) for n in sizes]
    data = struct.pack("<HHH", 0, 1, len(sizes))
    offset = 6 + 16 * len(sizes)
    for n, image in zip(sizes, images):
        data += struct.pack("<BBBBHHII", n, n, 0, 0, 1, 32, len(image), offset)
        offset += len(image)
    for image in images:
        data += image
    with open(out, "wb") as f:
        f.write(data)


if __name__ == "__main__":
    main()
