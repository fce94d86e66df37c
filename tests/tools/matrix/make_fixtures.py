#!/usr/bin/python3
"""Makes the matrix's pictures in fixtures/ from the chart's map (tests/data/chart/island.bmp).

Run once when a fixture is added; the files it writes are kept in the repository, so that the
recorded results never depend on this script staying the same.
"""
import pathlib
import struct
import zlib

HERE = pathlib.Path(__file__).resolve().parent
FIXTURES = HERE / "fixtures"
ISLAND = HERE.parents[1] / "data" / "chart" / "island.bmp"


def read_bmp24(data):
    offset, = struct.unpack_from("<I", data, 10)
    width, height, _, bits = struct.unpack_from("<iiHH", data, 18)
    assert bits == 24, "island.bmp is a 24-bit BMP"
    stride = (width * 3 + 3) & ~3
    rows = []
    for y in range(abs(height)):
        stored = abs(height) - 1 - y if height > 0 else y
        at = offset + stored * stride
        rows.append([tuple(data[at + 3 * x + 2 - c] for c in range(3)) for x in range(width)])
    return rows


def bmp24(rows):
    width, height = len(rows[0]), len(rows)
    stride = (width * 3 + 3) & ~3
    pixels = b""
    for row in reversed(rows):
        line = b"".join(bytes((b, g, r)) for r, g, b in row)
        pixels += line + b"\0" * (stride - len(line))
    header = struct.pack("<2sIHHI", b"BM", 54 + len(pixels), 0, 0, 54)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(pixels), 2835, 2835, 0, 0)
    return header + info + pixels


def png_rgb(rows):
    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))

    width, height = len(rows[0]), len(rows)
    raw = b"".join(b"\0" + b"".join(bytes(p) for p in row) for row in rows)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def main():
    island = read_bmp24(ISLAND.read_bytes())
    (FIXTURES / "island.bmp").write_bytes(ISLAND.read_bytes())
    (FIXTURES / "island.png").write_bytes(png_rgb(island))
    # Stray pixels: two a shade off the colours beside them, one far from every colour.
    stray = [list(row) for row in island]
    r, g, b = stray[0][0]
    stray[0][0] = (r, g, min(255, b + 3))
    r, g, b = stray[5][5]
    stray[5][5] = (max(0, r - 4), g, b)
    stray[10][20] = (255, 0, 255)
    (FIXTURES / "stray.bmp").write_bytes(bmp24(stray))
    # Black, white and red: the built-in palette's two colours and one it lacks.
    tiny = [[(0, 0, 0), (255, 255, 255), (255, 0, 0)], [(255, 255, 255), (0, 0, 0), (0, 0, 0)]]
    (FIXTURES / "tiny.bmp").write_bytes(bmp24(tiny))
    (FIXTURES / "tiny.png").write_bytes(png_rgb(tiny))
    # Damaged and odd files.
    (FIXTURES / "truncated.bmp").write_bytes(bmp24(island)[:300])
    (FIXTURES / "broken.png").write_bytes(png_rgb(island)[:60])
    (FIXTURES / "empty.bmp").write_bytes(b"")
    (FIXTURES / "notes.bmp").write_bytes(b"These are notes, not a picture.\n")


if __name__ == "__main__":
    main()
