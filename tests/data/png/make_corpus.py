#!/usr/bin/python3
"""Makes the PNG test corpus: for every case a small PNG and the 24-bit BMP of the pixels a reader
must give for it (colours as stored, 16-bit samples cut to their high byte, grey below 8 bits
scaled by 255 / (2^depth - 1), alpha and tRNS ignored).

The samples of each case are drawn from a fixed seed, the expected colours are computed from them
here (not read back from the PNG), and the PNG is written by Pillow or, for what Pillow cannot write
(grey of 2 and 4 bits, 16-bit colour and grey with alpha, interlaced pictures), by ImageMagick from
the raw samples. Each written PNG is then checked: its IHDR must say what the case asks for, and
Pillow must read it back to the expected colours.

Run with Debian's Python (python3-pil) and ImageMagick, from anywhere:
    /usr/bin/python3 tests/data/png/make_corpus.py
"""

import io
import os
import random
import struct
import subprocess
import tempfile
import zlib

from PIL import Image, PngImagePlugin

HERE = os.path.dirname(os.path.abspath(__file__))

GREY, RGB, PALETTE, GREY_ALPHA, RGBA = 0, 2, 3, 4, 6
CHANNELS = {GREY: 1, RGB: 3, PALETTE: 1, GREY_ALPHA: 2, RGBA: 4}


class Case:
    def __init__(self, name, width, height, colour_type, depth, *, interlace=False, writer="pillow",
                 trns=None, colours=None, chunks=(), post=None):
        self.name = name
        self.width = width
        self.height = height
        self.colour_type = colour_type
        self.depth = depth
        self.interlace = interlace
        self.writer = writer
        self.trns = trns          # raw tRNS chunk data, or None
        self.colours = colours    # palette size (palette cases), default 2^depth
        self.chunks = chunks      # extra (type, data) chunks put before the first IDAT
        self.post = post          # a function applied to the written file's bytes


# --- chunk surgery on written files ----------------------------------------------------------------

SIGNATURE = b"\x89PNG\r\n\x1a\n"


def chunks_of(data):
    assert data[:8] == SIGNATURE
    pos, out = 8, []
    while pos < len(data):
        (length,) = struct.unpack(">I", data[pos:pos + 4])
        kind = data[pos + 4:pos + 8]
        out.append((kind, data[pos + 8:pos + 8 + length]))
        pos += 12 + length
    return out


def chunk(kind, body):
    return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF)


def assemble(chunk_list):
    return SIGNATURE + b"".join(chunk(kind, body) for kind, body in chunk_list)


def insert_before_idat(data, extra):
    out = []
    for kind, body in chunks_of(data):
        if kind == b"IDAT" and extra:
            out.extend(extra)
            extra = []
        out.append((kind, body))
    return assemble(out)


def split_idat(piece):
    def apply(data):
        parts = chunks_of(data)
        stream = b"".join(body for kind, body in parts if kind == b"IDAT")
        out, done = [], False
        for kind, body in parts:
            if kind != b"IDAT":
                out.append((kind, body))
            elif not done:
                out.extend((b"IDAT", stream[i:i + piece]) for i in range(0, len(stream), piece))
                done = True
        return assemble(out)
    return apply


def with_text_after_idat(data):
    parts = chunks_of(data)
    return assemble(parts[:-1] + [(b"tEXt", b"Comment\x00written after the pixels"), parts[-1]])


# --- samples and the colours they stand for --------------------------------------------------------

def make_samples(case, rng):
    """Per pixel a tuple of raw samples (palette cases: the index), and the palette."""
    top = (1 << case.depth) - 1
    palette = None
    if case.colour_type == PALETTE:
        count = case.colours or (1 << case.depth)
        palette = [tuple(rng.randrange(256) for _ in range(3)) for _ in range(count)]
        pixels = [(rng.randrange(count),) for _ in range(case.width * case.height)]
        # Every entry used at least once where the picture is large enough.
        for i in range(min(count, len(pixels))):
            pixels[i] = (i,)
    else:
        n = CHANNELS[case.colour_type]
        pixels = [tuple(rng.randint(0, top) for _ in range(n)) for _ in range(case.width * case.height)]
        if case.trns is not None:
            # The colour the tRNS chunk makes transparent appears in the picture.
            pixels[2] = struct.unpack(f">{len(case.trns) // 2}H", case.trns)
        if case.depth == 16:
            # Low bytes of 0x80 and more: keeping the high byte and rounding differ there.
            pixels[0] = tuple([0x12FF] * n)
            if len(pixels) > 1:
                pixels[1] = tuple([0xFF80] * n)
    return pixels, palette


def to8(value, depth):
    if depth == 16:
        return value >> 8
    return value * 255 // ((1 << depth) - 1)


def expected_rgb(case, pixels, palette):
    out = bytearray()
    for p in pixels:
        if case.colour_type == PALETTE:
            out += bytes(palette[p[0]])
        elif case.colour_type in (GREY, GREY_ALPHA):
            out += bytes([to8(p[0], case.depth)] * 3)
        else:
            out += bytes(to8(v, case.depth) for v in p[:3])
    return bytes(out)


# --- writers ---------------------------------------------------------------------------------------

def write_pillow(case, pixels, palette):
    size = (case.width, case.height)
    info = PngImagePlugin.PngInfo()
    options = {}
    if case.colour_type == GREY and case.depth == 1:
        im = Image.frombytes("L", size, bytes(p[0] * 255 for p in pixels)).convert("1")
    elif case.colour_type == GREY and case.depth == 8:
        im = Image.frombytes("L", size, bytes(p[0] for p in pixels))
    elif case.colour_type == GREY and case.depth == 16:
        im = Image.frombytes("I;16", size, b"".join(struct.pack("<H", p[0]) for p in pixels))
    elif case.colour_type in (GREY_ALPHA, RGB, RGBA) and case.depth == 8:
        mode = {GREY_ALPHA: "LA", RGB: "RGB", RGBA: "RGBA"}[case.colour_type]
        im = Image.frombytes(mode, size, bytes(v for p in pixels for v in p))
    elif case.colour_type == PALETTE:
        im = Image.frombytes("P", size, bytes(p[0] for p in pixels))
        im.putpalette([v for entry in palette for v in entry])
        if case.colours is None:
            options["bits"] = case.depth
    else:
        raise ValueError(f"{case.name}: Pillow does not write this")
    for kind, body in case.chunks:
        info.add(kind, body)
    buffer = io.BytesIO()
    im.save(buffer, "PNG", pnginfo=info, **options)
    return buffer.getvalue()


def write_magick(case, pixels, palette):
    """ImageMagick from raw 16-bit samples (exact in its 16-bit build); the PNG's type, depth and
    interlacing are forced with its png: defines."""
    if case.colour_type == PALETTE:
        colours = [palette[p[0]] for p in pixels]
        raw = b"".join(struct.pack(">3H", *(v * 257 for v in c)) for c in colours)
        kind = "rgb"
    else:
        scale = 1 if case.depth == 16 else 65535 // ((1 << case.depth) - 1)
        if case.colour_type == GREY:
            raw, kind = b"".join(struct.pack(">H", p[0] * scale) for p in pixels), "gray"
        elif case.colour_type == GREY_ALPHA:
            raw = b"".join(struct.pack(">4H", *([p[0] * scale] * 3), p[1] * scale) for p in pixels)
            kind = "rgba"
        else:
            raw = b"".join(struct.pack(f">{len(p)}H", *(v * scale for v in p)) for p in pixels)
            kind = "rgb" if case.colour_type == RGB else "rgba"
    with tempfile.TemporaryDirectory() as tmp:
        raw_path = os.path.join(tmp, "in.raw")
        png_path = os.path.join(tmp, "out.png")
        with open(raw_path, "wb") as f:
            f.write(raw)
        command = ["convert", "-size", f"{case.width}x{case.height}", "-depth", "16", "-endian", "MSB",
                   f"{kind}:{raw_path}", "-define", f"png:bit-depth={case.depth}",
                   "-define", f"png:color-type={case.colour_type}", "-define", "png:exclude-chunk=all",
                   "-interlace", "PNG" if case.interlace else "None", f"png:{png_path}"]
        subprocess.run(command, check=True)
        with open(png_path, "rb") as f:
            data = f.read()
    if case.chunks:
        data = insert_before_idat(data, list(case.chunks))
    return data


# --- checks of a written file ----------------------------------------------------------------------

def check(case, data, rgb):
    parts = chunks_of(data)
    kind, ihdr = parts[0]
    assert kind == b"IHDR", case.name
    width, height, depth, colour_type, _, _, interlace = struct.unpack(">IIBBBBB", ihdr)
    got = (width, height, depth, colour_type, interlace)
    want = (case.width, case.height, case.depth, case.colour_type, 1 if case.interlace else 0)
    assert got == want, f"{case.name}: IHDR {got}, wanted {want}"
    assert parts[-1][0] == b"IEND", case.name
    im = Image.open(io.BytesIO(data))
    im.load()
    if im.mode == "I;16" or im.mode == "I":
        values = bytes(v >> 8 for v in im.getdata())
        decoded = bytes(v for v in values for _ in range(3))
    else:
        decoded = im.convert("RGB").tobytes()
    assert decoded == rgb, f"{case.name}: Pillow reads other colours than the samples give"


# --- the cases -------------------------------------------------------------------------------------

def grey_trns(value):
    return struct.pack(">H", value)


CASES = [
    # Every colour type and bit depth, not interlaced.
    Case("grey1", 13, 11, GREY, 1),
    Case("grey2", 13, 11, GREY, 2, writer="magick"),
    Case("grey4", 13, 11, GREY, 4, writer="magick"),
    Case("grey8", 13, 11, GREY, 8),
    Case("grey16", 13, 11, GREY, 16),
    Case("greyalpha8", 13, 11, GREY_ALPHA, 8),
    Case("greyalpha16", 13, 11, GREY_ALPHA, 16, writer="magick"),
    Case("rgb8", 13, 11, RGB, 8),
    Case("rgb16", 13, 11, RGB, 16, writer="magick"),
    Case("rgba8", 13, 11, RGBA, 8),
    Case("rgba16", 13, 11, RGBA, 16, writer="magick"),
    Case("palette1", 13, 11, PALETTE, 1),
    Case("palette2", 13, 11, PALETTE, 2),
    Case("palette4", 13, 11, PALETTE, 4),
    Case("palette8", 13, 11, PALETTE, 8),
    # A palette shorter than the bit depth allows (as many editors write it).
    Case("palette4-short", 13, 11, PALETTE, 4, colours=5),
    Case("palette8-short", 13, 11, PALETTE, 8, colours=40),
    # Interlaced (Adam7): every colour type, odd sizes and sizes where some passes are empty.
    Case("grey1-interlaced", 13, 11, GREY, 1, interlace=True, writer="magick"),
    Case("grey2-interlaced", 13, 11, GREY, 2, interlace=True, writer="magick"),
    Case("grey4-interlaced", 13, 11, GREY, 4, interlace=True, writer="magick"),
    Case("grey8-interlaced", 13, 11, GREY, 8, interlace=True, writer="magick"),
    Case("grey16-interlaced", 13, 11, GREY, 16, interlace=True, writer="magick"),
    Case("greyalpha8-interlaced", 13, 11, GREY_ALPHA, 8, interlace=True, writer="magick"),
    Case("greyalpha16-interlaced", 13, 11, GREY_ALPHA, 16, interlace=True, writer="magick"),
    Case("rgb8-interlaced", 13, 11, RGB, 8, interlace=True, writer="magick"),
    Case("rgb16-interlaced", 13, 11, RGB, 16, interlace=True, writer="magick"),
    Case("rgba8-interlaced", 13, 11, RGBA, 8, interlace=True, writer="magick"),
    Case("rgba16-interlaced", 13, 11, RGBA, 16, interlace=True, writer="magick"),
    Case("palette1-interlaced", 13, 11, PALETTE, 1, interlace=True, writer="magick"),
    Case("palette2-interlaced", 13, 11, PALETTE, 2, interlace=True, writer="magick"),
    Case("palette4-interlaced", 13, 11, PALETTE, 4, interlace=True, writer="magick"),
    Case("palette8-interlaced", 23, 19, PALETTE, 8, colours=200, interlace=True, writer="magick"),
    Case("rgb8-interlaced-1x1", 1, 1, RGB, 8, interlace=True, writer="magick"),
    Case("rgb8-interlaced-3x2", 3, 2, RGB, 8, interlace=True, writer="magick"),
    # tRNS: ignored, the stored colours stand (for grey below 16 bits, a colour key, a palette's alphas).
    Case("palette4-trns", 13, 11, PALETTE, 4, trns=bytes([0, 128, 255, 7, 0])),
    Case("grey2-trns-interlaced", 13, 11, GREY, 2, interlace=True, writer="magick", trns=grey_trns(1)),
    Case("grey8-trns", 13, 11, GREY, 8, trns=grey_trns(0x40)),
    Case("grey16-trns", 13, 11, GREY, 16, trns=grey_trns(0x12FF)),
    Case("rgb8-trns", 13, 11, RGB, 8, trns=struct.pack(">3H", 10, 20, 30)),
    Case("rgb16-trns", 13, 11, RGB, 16, writer="magick", trns=struct.pack(">3H", 0x12FF, 0x12FF, 0x12FF)),
    # Colour-space chunks that a decoder could apply and must not: gAMA 0.2, cHRM, sRGB, sBIT.
    Case("rgb8-gamma", 13, 11, RGB, 8, chunks=[
        (b"gAMA", struct.pack(">I", 20000)),
        (b"cHRM", struct.pack(">8I", 31270, 32900, 64000, 33000, 30000, 60000, 15000, 6000)),
        (b"sBIT", bytes([5, 6, 5]))]),
    Case("grey16-gamma", 13, 11, GREY, 16, chunks=[(b"gAMA", struct.pack(">I", 250000))]),
    # Extremes of size.
    Case("rgb8-1x1", 1, 1, RGB, 8),
    Case("palette1-1x1", 1, 1, PALETTE, 1),
    Case("grey8-1x5000", 1, 5000, GREY, 8),
    Case("palette4-5000x1", 5000, 1, PALETTE, 4),
    # Well-formed files in less usual shapes: the pixels in many small IDAT chunks, private and
    # text chunks before and after the pixels.
    Case("rgb8-split-idat", 13, 11, RGB, 8, post=split_idat(7)),
    Case("palette8-chunks", 13, 11, PALETTE, 8, colours=17, chunks=[(b"prVt", b"\x01\x02\x03")],
         post=with_text_after_idat),
]


def make(case):
    rng = random.Random(case.name)
    pixels, palette = make_samples(case, rng)
    if case.name == "grey8-1x5000" or case.name == "palette4-5000x1":
        # Long pictures of a repeating pattern: small files.
        period = 37
        pixels = [pixels[i % period] for i in range(len(pixels))]
    rgb = expected_rgb(case, pixels, palette)
    data = (write_pillow if case.writer == "pillow" else write_magick)(case, pixels, palette)
    if case.trns is not None:
        # Pillow writes no tRNS of a given content: the chunk is put in before the pixels.
        data = insert_before_idat(data, [(b"tRNS", case.trns)])
    if case.post:
        data = case.post(data)
    check(case, data, rgb)
    with open(os.path.join(HERE, case.name + ".png"), "wb") as f:
        f.write(data)
    Image.frombytes("RGB", (case.width, case.height), rgb).save(os.path.join(HERE, case.name + ".bmp"))
    return len(data)


def main():
    for old in os.listdir(HERE):
        if old.endswith(".png") or old.endswith(".bmp"):
            os.remove(os.path.join(HERE, old))
    for case in CASES:
        size = make(case)
        print(f"{case.name}.png  {size} bytes")


if __name__ == "__main__":
    main()
