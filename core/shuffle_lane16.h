#pragma once
// The lane type of 16 pixels (SSSE3), for the 16-pixel step and as the halves of the 32-pixel one, and
// of 16 bytes for the BMP row steps.
// Included inside a target region of SSSE3 or more (core/shuffle_step.h says why).

#include <immintrin.h>

#include <cstdint>

#include "core/shuffle_lane_ops.h"

namespace ty::shuffle {
namespace {

// Which bytes of 8 shuffled bytes are kept when the bits of a mask say so, in order, for the
// packing of a group's symbols without the pixels that write none.
struct PackTables {
  uint8_t low[256][8];   // indices 0-7 of the kept bytes, then "none" (0x80)
  uint8_t high[256][8];  // the same for bytes 8-15
  uint8_t count[256];    // how many are kept
};

constexpr PackTables MakePackTables() {
  PackTables t{};
  for (int mask = 0; mask < 256; ++mask) {
    int kept = 0;
    for (int bit = 0; bit < 8; ++bit) {
      if ((mask >> bit) & 1) {
        t.low[mask][kept] = static_cast<uint8_t>(bit);
        t.high[mask][kept] = static_cast<uint8_t>(bit + 8);
        ++kept;
      }
    }
    for (int k = kept; k < 8; ++k) t.low[mask][k] = t.high[mask][k] = 0x80;
    t.count[mask] = static_cast<uint8_t>(kept);
  }
  return t;
}

constexpr PackTables kPack = MakePackTables();

struct Lane16 {
  using Vec = __m128i;
  using Mask = uint32_t;
  static constexpr uint32_t kPixels = 16;

  TY_SHUFFLE_LANE_OPS(_mm, si128)

  static uint32_t Total(Vec sums) {
    return static_cast<uint32_t>(_mm_cvtsi128_si32(sums)) +
           static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_unpackhi_epi64(sums, sums)));
  }

  // Four pixels each with their bytes ordered by plane, then the 16 red, green and blue bytes.
  static void Load(const uint32_t* pixels, Vec& red, Vec& green, Vec& blue) {
    const __m128i byPlane = _mm_setr_epi8(0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15);
    const __m128i* p = reinterpret_cast<const __m128i*>(pixels);
    const __m128i a = _mm_shuffle_epi8(_mm_loadu_si128(p), byPlane);
    const __m128i b = _mm_shuffle_epi8(_mm_loadu_si128(p + 1), byPlane);
    const __m128i c = _mm_shuffle_epi8(_mm_loadu_si128(p + 2), byPlane);
    const __m128i d = _mm_shuffle_epi8(_mm_loadu_si128(p + 3), byPlane);
    ToPlanes(a, b, c, d, red, green, blue);
  }
  static Vec InOrder(Vec v) { return v; }

  static Vec Lookup(const uint8_t (&table)[16], Vec index) {
    return _mm_shuffle_epi8(_mm_load_si128(reinterpret_cast<const __m128i*>(table)), index);
  }

  static Mask TopBits(Vec v) { return static_cast<uint32_t>(_mm_movemask_epi8(v)); }
  static void Store(uint8_t* bytes, Vec v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(bytes), v); }

  // For the BMP rows (core/bmp_row_step.h): bytes from memory in another order, and stores past the
  // caches with the fence that ends them.
  static Vec Reorder(const uint8_t* bytes, const uint8_t (&order)[16]) {
    return _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes)),
                            _mm_load_si128(reinterpret_cast<const __m128i*>(order)));
  }
  static void Stream(void* aligned, Vec v) { _mm_stream_si128(static_cast<__m128i*>(aligned), v); }
  static void Fence() { _mm_sfence(); }

  static char* Pack(char* out, Vec symbols, Mask kept) {
    out = Put8(out, symbols, kPack.low[kept & 0xFF], kPack.count[kept & 0xFF]);
    return Put8(out, symbols, kPack.high[kept >> 8], kPack.count[kept >> 8]);
  }

 private:
  // Writes the 8 bytes of symbols that order names ("none" after the kept ones) and moves past
  // the kept ones.
  static char* Put8(char* out, Vec symbols, const uint8_t (&order)[8], uint32_t kept) {
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out),
                     _mm_shuffle_epi8(symbols, _mm_loadl_epi64(reinterpret_cast<const __m128i*>(order))));
    return out + kept;
  }
};

}  // namespace
}  // namespace ty::shuffle
