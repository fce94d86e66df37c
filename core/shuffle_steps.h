#pragma once
// The scan's shuffle steps, one for each vector width, as the scan sees them: the tables it builds
// from the palette and the step it runs over them. core/shuffle_step.h has the step itself.

#include <cstdint>

// The steps need SSSE3's byte shuffle or its wider forms: x86 with GCC or Clang. The table lookups
// remain the way everywhere else.
#if (defined(__x86_64__) || defined(__i386__)) && (defined(__GNUC__) || defined(__clang__))
#define TY_SHUFFLE_STEPS 1
#else
#define TY_SHUFFLE_STEPS 0
#endif
// 256 and 512 bits on 64-bit x86 only: 32-bit code has half the vector registers, and its Windows
// build is built but never run.
#if TY_SHUFFLE_STEPS && defined(__x86_64__)
#define TY_SHUFFLE_WIDE 1
#else
#define TY_SHUFFLE_WIDE 0
#endif

#if TY_SHUFFLE_STEPS
// Everything between the two is compiled for the instruction set isa ("avx2", ...), whatever the
// build's flags. Each width's file opens the region after its other includes, so that no inline
// function of a library header is compiled there for a wider set than its other copies.
#define TY_PRAGMA(text) _Pragma(#text)
#if defined(__clang__)
#define TY_TARGET_BEGIN(isa) \
  TY_PRAGMA(clang attribute push(__attribute__((target(isa))), apply_to = function))
#define TY_TARGET_END TY_PRAGMA(clang attribute pop)
#else
#define TY_TARGET_BEGIN(isa) TY_PRAGMA(GCC push_options) TY_PRAGMA(GCC target(isa))
#define TY_TARGET_END TY_PRAGMA(GCC pop_options)
#endif
#endif

namespace ty::shuffle {

constexpr int kMaxSlices = 2;       // of 8 distinct colours each; more go through the scan's table alone
constexpr uint8_t kWritten = 0x80;  // in a point byte: the pixel writes its symbol
constexpr uint8_t kPointBits = 0x7F;

// The palette as the steps look it up, 16 bytes a table.
struct Tables {
  alignas(16) uint8_t color[kMaxSlices][6][16];   // [slice][plane * 2 + half][half's value]
  alignas(16) uint8_t symbol[kMaxSlices][2][16];  // [slice][half of the bit][the bit in it]
  alignas(16) uint8_t points[kMaxSlices][2][16];  // added up modulo 256
  uint32_t maxPixelPoints;                        // the points of a pixel without an entry
};

// Where the writing and the points stand; atCall: the next pixel reaches the listener call.
struct Progress {
  char* out;
  uint32_t points;
  bool atCall;
};

// Converts the pixels of the whole groups in count as long as their points stay below pointsLeft,
// writing their symbols at progress.out (which has room for a byte a pixel) and adding their points.
// Returns how many pixels it converted.
using Step = uint32_t (*)(const Tables& tables, const uint32_t* pixels, uint32_t count, uint32_t pointsLeft,
                          Progress& progress);

// A width's step for palettes of one and of two slices. Only the data is shared: none of the
// width's code runs before the scan has asked whether the processor has its instructions.
struct Steps {
  Step bySlices[kMaxSlices];  // [slices - 1]
};

#if TY_SHUFFLE_STEPS
extern const Steps kSteps16;  // SSSE3
#endif
#if TY_SHUFFLE_WIDE
extern const Steps kSteps32;  // AVX2
extern const Steps kSteps64;  // AVX-512 BW and VBMI2, POPCNT
#endif

}  // namespace ty::shuffle
