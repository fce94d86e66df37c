#include "core/bmp_rows.h"

#include <algorithm>
#include <cstdint>

#include "core/cpu_features.h"

namespace ty::bmp {
namespace {

inline uint32_t Masked(const PixelFormat& f, uint32_t px) {
  return f.red.expanded[(px >> f.red.shift) & f.red.mask] |
         f.green.expanded[(px >> f.green.shift) & f.green.mask] |
         f.blue.expanded[(px >> f.blue.shift) & f.blue.mask];
}

// Row decoders: `count` pixels from `src`, which the caller has checked holds them all.
void Row1(const uint8_t* src, uint32_t* dst, uint32_t count, const PixelFormat& f) {
  uint32_t x = 0;
  for (; x + 8 <= count; x += 8, ++src) {
    const uint32_t b = *src;
    for (uint32_t i = 0; i < 8; ++i) dst[x + i] = f.palette[(b >> (7 - i)) & 1];
  }
  for (uint32_t i = 0; x < count; ++x, ++i) dst[x] = f.palette[(*src >> (7 - i)) & 1];
}

void Row4(const uint8_t* src, uint32_t* dst, uint32_t count, const PixelFormat& f) {
  uint32_t x = 0;
  for (; x + 2 <= count; x += 2, ++src) {
    dst[x] = f.palette[*src >> 4];
    dst[x + 1] = f.palette[*src & 0xF];
  }
  if (x < count) dst[x] = f.palette[*src >> 4];
}

void Row8(const uint8_t* src, uint32_t* dst, uint32_t count, const PixelFormat& f) {
  for (uint32_t x = 0; x < count; ++x) dst[x] = f.palette[src[x]];
}

void Row16(const uint8_t* src, uint32_t* dst, uint32_t count, const PixelFormat& f) {
  for (uint32_t x = 0; x < count; ++x, src += 2) dst[x] = Masked(f, src[0] | (uint32_t{src[1]} << 8));
}

void Row24(const uint8_t* src, uint32_t* dst, uint32_t count, const PixelFormat&) {
  for (uint32_t x = 0; x < count; ++x, src += 3) {
    dst[x] = src[2] | (uint32_t{src[1]} << 8) | (uint32_t{src[0]} << 16);
  }
}

void Row32Rgb(const uint8_t* src, uint32_t* dst, uint32_t count, const PixelFormat&) {
  for (uint32_t x = 0; x < count; ++x, src += 4) {
    dst[x] = src[2] | (uint32_t{src[1]} << 8) | (uint32_t{src[0]} << 16);
  }
}

void Row32Masked(const uint8_t* src, uint32_t* dst, uint32_t count, const PixelFormat& f) {
  for (uint32_t x = 0; x < count; ++x, src += 4) {
    dst[x] =
        Masked(f, src[0] | (uint32_t{src[1]} << 8) | (uint32_t{src[2]} << 16) | (uint32_t{src[3]} << 24));
  }
}

using RowDecoder = void (*)(const uint8_t* src, uint32_t* dst, uint32_t count, const PixelFormat& f);

// The plain decoder as a type, so that DecodeRows gets its own inlined loop for each bit depth.
template <RowDecoder decode>
struct PlainRow {
  void operator()(const uint8_t* src, uint32_t* dst, uint32_t count, const PixelFormat& f) const {
    decode(src, dst, count, f);
  }
};

// Pixels one at a time up to where dst is 16-byte aligned, as streaming stores need.
inline uint32_t ToAligned(uint32_t* dst, uint32_t count) {
  const uint32_t misaligned = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(dst) / sizeof(uint32_t) % 4);
  return std::min(count, misaligned == 0 ? 0 : 4 - misaligned);
}

// A row decoded a step of several pixels at a time; the plain decoder takes the pixels before the
// first aligned one (when streaming) and those after the last whole step.
template <RowDecoder plain, uint32_t kSourceBytes>
struct SteppedRow {
  RowStep step;
  bool stream;

  void operator()(const uint8_t* src, uint32_t* dst, uint32_t count, const PixelFormat& f) const {
    uint32_t x = stream ? ToAligned(dst, count) : 0;
    plain(src, dst, x, f);
    x += step(src + kSourceBytes * x, dst + x, count - x);
    plain(src + kSourceBytes * x, dst + x, count - x, f);
  }
};

// DecodeBand with one row decoder. The rows are taken in file order, so that the file is read
// forwards. Bounds are checked per row, never per pixel, and the row decoder's type is a template
// argument so that each bit depth gets its own inlined loop.
template <class DecodeRow>
void DecodeRows(const Layout& l, const PixelFormat& f, uint32_t first, uint32_t count, uint32_t* dst,
                DecodeRow decodeRow) {
  const size_t wholeRows = std::min<size_t>(l.arrayBytes / l.rowBytes, l.height);
  const uint32_t storedFirst = l.topDown ? first : l.height - first - count;
  for (uint32_t r = storedFirst; r < storedFirst + count; ++r) {
    uint32_t* const row = dst + size_t{(l.topDown ? r : l.height - 1 - r) - first} * l.width;
    if (r < wholeRows) {
      decodeRow(l.array + r * l.rowBytes, row, l.width, f);
      continue;
    }
    std::fill(row, row + l.width, 0u);
    if (r == wholeRows) {
      const uint64_t partBits = uint64_t{l.arrayBytes - wholeRows * l.rowBytes} * 8;
      const uint32_t part = static_cast<uint32_t>(std::min<uint64_t>(partBits / f.bits, l.width));
      decodeRow(l.array + wholeRows * l.rowBytes, row, part, f);
    }
  }
}

// The steps of a way of decoding rows; nullptr for the plain one.
const RowSteps* StepsOf(RowShuffle way) {
#if TY_SHUFFLE_STEPS
  if (way == RowShuffle::kShuffle16) return &kRowSteps16;
#else
  static_cast<void>(way);
#endif
  return nullptr;
}

}  // namespace

RowShuffle FastestRowShuffle() {
#if TY_SHUFFLE_STEPS
  if (ProcessorFeatures().ssse3) return RowShuffle::kShuffle16;
#endif
  return RowShuffle::kPlain;
}

void DecodeBand(const Parsed& p, uint32_t first, uint32_t count, uint32_t* dst, bool stream) {
  const Layout& l = p.layout;
  const PixelFormat& f = p.format;
  const RowSteps* steps = StepsOf(FastestRowShuffle());
  if (steps != nullptr && (f.bits == 24 || (f.bits == 32 && !p.masked))) {
    if (f.bits == 24) {
      DecodeRows(l, f, first, count, dst, SteppedRow<Row24, 3>{steps->rgb24[stream], stream});
    } else {
      DecodeRows(l, f, first, count, dst, SteppedRow<Row32Rgb, 4>{steps->rgb32[stream], stream});
    }
    if (stream) steps->endStreaming();
    return;
  }
  switch (f.bits) {
    case 1:
      return DecodeRows(l, f, first, count, dst, PlainRow<Row1>{});
    case 4:
      return DecodeRows(l, f, first, count, dst, PlainRow<Row4>{});
    case 8:
      return DecodeRows(l, f, first, count, dst, PlainRow<Row8>{});
    case 16:
      return DecodeRows(l, f, first, count, dst, PlainRow<Row16>{});
    case 24:
      return DecodeRows(l, f, first, count, dst, PlainRow<Row24>{});
    default:
      return p.masked ? DecodeRows(l, f, first, count, dst, PlainRow<Row32Masked>{})
                      : DecodeRows(l, f, first, count, dst, PlainRow<Row32Rgb>{});
  }
}

void DecodeRgbRow(RowShuffle way, uint32_t bits, bool stream, const uint8_t* src, uint32_t* dst,
                  uint32_t count) {
  const PixelFormat f{};
  const RowSteps* steps = StepsOf(way);
  if (steps == nullptr) {
    (bits == 24 ? Row24 : Row32Rgb)(src, dst, count, f);
    return;
  }
  if (bits == 24) {
    SteppedRow<Row24, 3>{steps->rgb24[stream], stream}(src, dst, count, f);
  } else {
    SteppedRow<Row32Rgb, 4>{steps->rgb32[stream], stream}(src, dst, count, f);
  }
  if (stream) steps->endStreaming();
}

}  // namespace ty::bmp
