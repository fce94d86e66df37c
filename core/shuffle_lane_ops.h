#pragma once
// The operations that every lane type spells alike but for its intrinsics' prefix (_mm, _mm256,
// _mm512) and the name of its whole vector (si128, si256, si512), written once. Used inside a lane
// type whose Vec is that vector.

// Zero, Fill, ShiftRight4, AddBytes, AddSums and SumBytes as core/shuffle_step.h describes them, and
// ToPlanes: four vectors of pixels whose bytes are ordered by plane within each 128-bit part (four
// red, four green, four blue, four top bytes) into the red, green and blue planes.
#define TY_SHUFFLE_LANE_OPS(mm, si)                                                   \
  static Vec Zero() { return mm##_setzero_##si(); }                                   \
  static Vec Fill(uint8_t byte) { return mm##_set1_epi8(static_cast<char>(byte)); }   \
  static Vec ShiftRight4(Vec v) { return mm##_srli_epi16(v, 4); }                     \
  static Vec AddBytes(Vec a, Vec b) { return mm##_add_epi8(a, b); }                   \
  static Vec AddSums(Vec a, Vec b) { return mm##_add_epi64(a, b); }                   \
  static Vec SumBytes(Vec v) { return mm##_sad_epu8(v, Zero()); }                     \
  static void ToPlanes(Vec a, Vec b, Vec c, Vec d, Vec& red, Vec& green, Vec& blue) { \
    const Vec abLow = mm##_unpacklo_epi32(a, b);                                      \
    const Vec cdLow = mm##_unpacklo_epi32(c, d);                                      \
    const Vec abHigh = mm##_unpackhi_epi32(a, b);                                     \
    const Vec cdHigh = mm##_unpackhi_epi32(c, d);                                     \
    red = mm##_unpacklo_epi64(abLow, cdLow);                                          \
    green = mm##_unpackhi_epi64(abLow, cdLow);                                        \
    blue = mm##_unpacklo_epi64(abHigh, cdHigh);                                       \
  }
