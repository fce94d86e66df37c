// The shuffle step 64 pixels at a time, for processors with AVX-512 BW and VBMI2 (and POPCNT). Each
// 128-bit lane of the planes holds 4 pixels of each of the four loads, and one permutation of 32-bit
// parts puts the symbols and points back in order; the symbols are packed with one compress.

#include "core/shuffle_steps.h"

#if TY_SHUFFLE_WIDE
#include <immintrin.h>

#include <cstdint>

// GCC 12's AVX-512 intrinsics start some results from a deliberately undefined value, which its own
// uninitialised-use warnings then report.
#if !defined(__clang__)
#pragma GCC diagnostic ignored "-Wuninitialized"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

TY_TARGET_BEGIN("avx512bw,avx512vbmi2,popcnt")
#include "core/shuffle_lane_ops.h"
#include "core/shuffle_step.h"

namespace ty::shuffle {
namespace {

struct Lane64 {
  using Vec = __m512i;
  using Mask = uint64_t;
  static constexpr uint32_t kPixels = 64;

  TY_SHUFFLE_LANE_OPS(_mm512, si512)

  static uint32_t Total(Vec sums) { return static_cast<uint32_t>(_mm512_reduce_add_epi64(sums)); }

  static void Load(const uint32_t* pixels, Vec& red, Vec& green, Vec& blue) {
    const __m512i byPlane =
        _mm512_broadcast_i32x4(_mm_setr_epi8(0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15));
    const __m512i a = _mm512_shuffle_epi8(_mm512_loadu_si512(pixels), byPlane);
    const __m512i b = _mm512_shuffle_epi8(_mm512_loadu_si512(pixels + 16), byPlane);
    const __m512i c = _mm512_shuffle_epi8(_mm512_loadu_si512(pixels + 32), byPlane);
    const __m512i d = _mm512_shuffle_epi8(_mm512_loadu_si512(pixels + 48), byPlane);
    ToPlanes(a, b, c, d, red, green, blue);
  }
  static Vec InOrder(Vec v) {
    return _mm512_permutexvar_epi32(_mm512_setr_epi32(0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15),
                                    v);
  }

  static Vec Lookup(const uint8_t (&table)[16], Vec index) {
    return _mm512_shuffle_epi8(
        _mm512_broadcast_i32x4(_mm_load_si128(reinterpret_cast<const __m128i*>(table))), index);
  }

  static Mask TopBits(Vec v) { return _mm512_movepi8_mask(v); }
  static void Store(uint8_t* bytes, Vec v) { _mm512_storeu_si512(bytes, v); }

  static char* Pack(char* out, Vec symbols, Mask kept) {
    _mm512_storeu_si512(out, _mm512_maskz_compress_epi8(kept, symbols));
    return out + __builtin_popcountll(kept);
  }
};

}  // namespace

const Steps kSteps64 = StepsOf<Lane64>();

}  // namespace ty::shuffle
TY_TARGET_END
#endif
