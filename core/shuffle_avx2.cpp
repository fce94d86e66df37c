// The shuffle step 32 pixels at a time, for processors with AVX2: each half of a 256-bit vector holds
// 16 pixels as in the 16-pixel step.

#include "core/shuffle_steps.h"

#if TY_SHUFFLE_WIDE
#include <immintrin.h>

#include <cstdint>

TY_TARGET_BEGIN("avx2")
#include "core/shuffle_lane16.h"
#include "core/shuffle_step.h"

namespace ty::shuffle {
namespace {

struct Lane32 {
  using Vec = __m256i;
  using Mask = uint32_t;
  static constexpr uint32_t kPixels = 32;

  TY_SHUFFLE_LANE_OPS(_mm256, si256)

  static uint32_t Total(Vec sums) { return Lane16::Total(_mm_add_epi64(Low(sums), High(sums))); }

  // Pixels 4k ... 4k + 3 and the four 16 pixels later in each load, so that after the unpacking the
  // lower half holds pixels 0-15 and the upper half 16-31.
  static void Load(const uint32_t* pixels, Vec& red, Vec& green, Vec& blue) {
    const __m256i byPlane = _mm256_setr_epi8(0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15, 0, 4, 8,
                                             12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15);
    const __m128i* p = reinterpret_cast<const __m128i*>(pixels);
    const __m256i a = LoadApart(p, byPlane);
    const __m256i b = LoadApart(p + 1, byPlane);
    const __m256i c = LoadApart(p + 2, byPlane);
    const __m256i d = LoadApart(p + 3, byPlane);
    ToPlanes(a, b, c, d, red, green, blue);
  }
  static Vec InOrder(Vec v) { return v; }

  static Vec Lookup(const uint8_t (&table)[16], Vec index) {
    return _mm256_shuffle_epi8(
        _mm256_broadcastsi128_si256(_mm_load_si128(reinterpret_cast<const __m128i*>(table))), index);
  }

  static Mask TopBits(Vec v) { return static_cast<uint32_t>(_mm256_movemask_epi8(v)); }
  static void Store(uint8_t* bytes, Vec v) { _mm256_storeu_si256(reinterpret_cast<__m256i*>(bytes), v); }

  static char* Pack(char* out, Vec symbols, Mask kept) {
    out = Lane16::Pack(out, Low(symbols), kept & 0xFFFF);
    return Lane16::Pack(out, High(symbols), kept >> 16);
  }

 private:
  static __m128i Low(Vec v) { return _mm256_castsi256_si128(v); }
  static __m128i High(Vec v) { return _mm256_extracti128_si256(v, 1); }

  static Vec LoadApart(const __m128i* p, Vec byPlane) {
    return _mm256_shuffle_epi8(
        _mm256_inserti128_si256(_mm256_castsi128_si256(_mm_loadu_si128(p)), _mm_loadu_si128(p + 4), 1),
        byPlane);
  }
};

}  // namespace

const Steps kSteps32 = StepsOf<Lane32>();

}  // namespace ty::shuffle
TY_TARGET_END
#endif
