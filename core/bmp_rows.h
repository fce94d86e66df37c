#pragma once
// The rows of a BMP picture that are stored as they are drawn (every format but run-length): decoded
// byte by byte, and the 24- and 32-bit ones with byte shuffles where the processor has them. The row
// step of the shuffles is written once over the scan's lane type (core/bmp_row_step.h) and compiled
// for its instruction set in its own file, as the scan's steps are (core/shuffle_steps.h).

#include <cstddef>
#include <cstdint>

#include "core/bmp_header.h"
#include "core/shuffle_steps.h"

namespace ty::bmp {

// From this size on a whole picture is written past the caches. Measured on a machine with 1 MB of
// level-2 cache per core: writing through the caches made reading and then converting a picture of
// 3 MB faster, of 4 MB and more slower.
constexpr size_t kStreamedPictureBytes = size_t{4} << 20;

// Decodes rows first ... first + count - 1 (top row 0) of a picture whose rows are not run-length
// compressed into dst, width pixels a row: every whole row the file holds, then the whole pixels of a
// cut-short row; the rest is black. `stream`: dst is a whole large picture, written past the caches
// (with the shuffles, the only stores that can bypass them).
void DecodeBand(const Parsed& p, uint32_t first, uint32_t count, uint32_t* dst, bool stream);

// How 24- and 32-bit rows of blue, green, red bytes are decoded: byte by byte, or with SSSE3's byte
// shuffle 16 bytes at a time. Both give the same pixels; DecodeBand takes the fastest the processor
// runs, and tests hold it to each in turn.
enum class RowShuffle { kPlain, kShuffle16 };

RowShuffle FastestRowShuffle();

// `count` pixels of a BI_RGB row of `bits` (24 or 32) at src into dst the given way, which must be at
// most FastestRowShuffle(). `stream`: written past the caches, fenced before it returns.
void DecodeRgbRow(RowShuffle way, uint32_t bits, bool stream, const uint8_t* src, uint32_t* dst,
                  uint32_t count);

// A width's row steps: each decodes the whole steps of a row that fit in count pixels and returns how
// many pixels that is (the rest to the plain decoder). Streamed steps need dst aligned to 16 bytes.
using RowStep = uint32_t (*)(const uint8_t* src, uint32_t* dst, uint32_t count);

struct RowSteps {
  RowStep rgb24[2];  // [streamed]
  RowStep rgb32[2];
  // Makes the streamed stores visible to other threads as ordinary stores are (a thread that takes
  // the picture after a lock sees it whole).
  void (*endStreaming)();
};

#if TY_SHUFFLE_STEPS
extern const RowSteps kRowSteps16;  // SSSE3
#endif

}  // namespace ty::bmp
