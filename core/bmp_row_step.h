#pragma once
// The BMP row steps, written once over a lane type of the scan's (core/shuffle_step.h describes the
// lane types). Each width's file includes this inside its target region, and it has internal
// linkage there for the same reason as the scan's step.
//
// A step reorders blue, green, red bytes into pixels (red in the lowest byte, a zero top byte) 16
// bytes of a vector at a time, so it takes the lanes of 16 pixel bytes (Lane::kPixels) and of the
// lane type:
//   Reorder(bytes, order): the 16 bytes at `bytes` (anywhere) in the order of the 16-byte table
//   `order` (0x80: a zero byte); Store(bytes, v); Stream(aligned, v): a store past the caches, to an
//   address aligned to 16 bytes; Fence(): streamed stores made visible as ordinary ones.

#include <cstdint>

#include "core/bmp_rows.h"

namespace ty::bmp {
namespace {

constexpr uint8_t kZero = 0x80;
// 4 pixels of 3 bytes from the first 12 of 16 bytes, and from the last 12.
alignas(16) constexpr uint8_t kFirstFour24[16] = {2, 1, 0, kZero, 5,  4,  3, kZero,
                                                  8, 7, 6, kZero, 11, 10, 9, kZero};
alignas(16) constexpr uint8_t kLastFour24[16] = {6,  5,  4,  kZero, 9,  8,  7,  kZero,
                                                 12, 11, 10, kZero, 15, 14, 13, kZero};
// 4 pixels of 4 bytes, the fourth dropped.
alignas(16) constexpr uint8_t kFour32[16] = {2,  1, 0, kZero, 6,  5,  4,  kZero,
                                             10, 9, 8, kZero, 14, 13, 12, kZero};

// Stores 4 decoded pixels. A large picture is written past the caches (kStream): it would not stay
// in them anyway, and the processor then neither reads each line of the picture before writing it
// nor pushes other data out.
template <class Lane, bool kStream>
inline void Put4(uint32_t* dst, typename Lane::Vec pixels) {
  if constexpr (kStream) {
    Lane::Stream(dst, pixels);
  } else {
    Lane::Store(reinterpret_cast<uint8_t*>(dst), pixels);
  }
}

// 16 pixels (48 bytes) a step, 4 at a time. The last four are taken from a load 4 bytes earlier, so
// no load reaches past the 48 bytes.
template <class Lane, bool kStream>
uint32_t Rgb24Step(const uint8_t* src, uint32_t* dst, uint32_t count) {
  static_assert(Lane::kPixels == 16, "the orders are of 16 bytes");
  uint32_t x = 0;
  for (; x + 16 <= count; x += 16, src += 48) {
    Put4<Lane, kStream>(dst + x, Lane::Reorder(src, kFirstFour24));
    Put4<Lane, kStream>(dst + x + 4, Lane::Reorder(src + 12, kFirstFour24));
    Put4<Lane, kStream>(dst + x + 8, Lane::Reorder(src + 24, kFirstFour24));
    Put4<Lane, kStream>(dst + x + 12, Lane::Reorder(src + 32, kLastFour24));
  }
  return x;
}

// 4 pixels (16 bytes) a step.
template <class Lane, bool kStream>
uint32_t Rgb32Step(const uint8_t* src, uint32_t* dst, uint32_t count) {
  static_assert(Lane::kPixels == 16, "the order is of 16 bytes");
  uint32_t x = 0;
  for (; x + 4 <= count; x += 4, src += 16) Put4<Lane, kStream>(dst + x, Lane::Reorder(src, kFour32));
  return x;
}

template <class Lane>
void EndStreaming() {
  Lane::Fence();
}

// The row steps of a lane type.
template <class Lane>
constexpr RowSteps RowStepsOf() {
  return RowSteps{{&Rgb24Step<Lane, false>, &Rgb24Step<Lane, true>},
                  {&Rgb32Step<Lane, false>, &Rgb32Step<Lane, true>},
                  &EndStreaming<Lane>};
}

}  // namespace
}  // namespace ty::bmp
