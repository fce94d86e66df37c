#pragma once
// The shuffle step, written once over a lane type of 16, 32 or 64 pixels. Each width's file includes
// it inside its target region (TY_TARGET_BEGIN) and so compiles it for its instruction set; it has
// internal linkage there, so that no copy compiled for a wider set can stand in for a narrower one
// when the program is linked.
//
// The step finds each pixel's entry whatever the colours: each of a pixel's three colour bytes is
// split into its two halves, and a 16-entry table per half says which of 8 distinct palette colours
// (one "slice") have that half there. The colours that have all six halves of the pixel are its
// colour, so at most one bit stays set; that bit's half then picks the symbol and the pixel's points
// (with the top bit set when the symbol is written) from two more 16-entry tables. The symbols that
// are written are then packed together.
//
// The points of a group are added up exactly only when the group could reach the listener call;
// before that, the sums of the groups are gathered in a vector and added up once.
//
// A lane type Lane offers, for its vector type Vec of Lane::kPixels bytes:
//   Zero(), Fill(byte), ShiftRight4(v) (each 16-bit part), AddBytes(a, b), AddSums(a, b) (64-bit
//   parts), SumBytes(v) (of each 8 bytes, into their 64-bit part), Total(sums);
//   Load(pixels, red, green, blue): the pixels' colour bytes by plane, in the lanes' pixel order, and
//   InOrder(v): from that order to the pixels' own;
//   Lookup(table, index): the byte of a 16-byte table at each index (0-15);
//   TopBits(v): each byte's top bit as a Mask bit; Store(bytes, v); Pack(out, symbols, kept): writes
//   the symbols whose bits are set in kept, in order, and returns the end of what it wrote (it may
//   write up to kPixels bytes).

#include <cstdint>

#include "core/shuffle_steps.h"

namespace ty::shuffle {
namespace {

// The pixels of a group before the one that reaches the call, from the group's point bytes; adds
// their points.
inline uint32_t BeforeCall(const uint8_t* pointBytes, uint32_t pointsLeft, uint32_t& points) {
  uint32_t converted = 0;
  while (points + (pointBytes[converted] & kPointBits) < pointsLeft)
    points += pointBytes[converted++] & kPointBits;
  return converted;
}

template <class Lane, int kSlices>
uint32_t ShuffleStep(const Tables& tables, const uint32_t* pixels, uint32_t count, uint32_t pointsLeft,
                     Progress& progress) {
  using Vec = typename Lane::Vec;
  using Mask = typename Lane::Mask;
  constexpr uint32_t kGroup = Lane::kPixels;
  const Vec halfMask = Lane::Fill(0x0F);
  const Vec pointMask = Lane::Fill(kPointBits);
  const uint32_t groupMaxPoints = kGroup * tables.maxPixelPoints;
  char* out = progress.out;
  uint32_t points = progress.points;
  bool atCall = false;
  Vec pending = Lane::Zero();  // point sums of the groups not yet added to points
  uint32_t slack = 0;          // what the groups gathered in pending may still use without reaching the call
  uint32_t i = 0;
  for (; i + kGroup <= count; i += kGroup) {
    Vec red, green, blue;
    Lane::Load(pixels + i, red, green, blue);
    const Vec redLow = red & halfMask;
    const Vec redHigh = Lane::ShiftRight4(red) & halfMask;
    const Vec greenLow = green & halfMask;
    const Vec greenHigh = Lane::ShiftRight4(green) & halfMask;
    const Vec blueLow = blue & halfMask;
    const Vec blueHigh = Lane::ShiftRight4(blue) & halfMask;
    Vec symbol = Lane::Zero();
    Vec pointBytes = Lane::Zero();
#pragma GCC unroll 2
    for (int s = 0; s < kSlices; ++s) {
      const auto& color = tables.color[s];
      const Vec bits = Lane::Lookup(color[0], redLow) & Lane::Lookup(color[1], redHigh) &
                       Lane::Lookup(color[2], greenLow) & Lane::Lookup(color[3], greenHigh) &
                       Lane::Lookup(color[4], blueLow) & Lane::Lookup(color[5], blueHigh);
      const Vec low = bits & halfMask;
      const Vec high = Lane::ShiftRight4(bits) & halfMask;
      symbol = symbol | Lane::Lookup(tables.symbol[s][0], low) | Lane::Lookup(tables.symbol[s][1], high);
      pointBytes = Lane::AddBytes(pointBytes, Lane::AddBytes(Lane::Lookup(tables.points[s][0], low),
                                                             Lane::Lookup(tables.points[s][1], high)));
    }
    symbol = Lane::InOrder(symbol);
    pointBytes = Lane::InOrder(pointBytes);
    const Mask kept = Lane::TopBits(pointBytes);
    const Vec sums = Lane::SumBytes(pointBytes & pointMask);
    if (slack >= groupMaxPoints) {
      slack -= groupMaxPoints;
      pending = Lane::AddSums(pending, sums);
    } else {
      points += Lane::Total(pending);
      pending = Lane::Zero();
      const uint32_t groupPoints = Lane::Total(sums);
      if (groupPoints >= pointsLeft - points) {
        // The call falls in this group: the pixels before the one that reaches it.
        uint8_t bytes[kGroup];
        Lane::Store(bytes, pointBytes);
        const uint32_t converted = BeforeCall(bytes, pointsLeft, points);  // under kGroup
        out = Lane::Pack(out, symbol, kept & ((Mask{1} << converted) - 1));
        i += converted;
        atCall = true;
        break;
      }
      points += groupPoints;
      slack = pointsLeft - points - 1;
    }
    out = Lane::Pack(out, symbol, kept);
  }
  points += Lane::Total(pending);
  progress.out = out;
  progress.points = points;
  progress.atCall = atCall;
  return i;
}

// The steps of a lane type for one and two slices.
template <class Lane>
constexpr Steps StepsOf() {
  return Steps{{&ShuffleStep<Lane, 1>, &ShuffleStep<Lane, 2>}};
}

}  // namespace
}  // namespace ty::shuffle
