#pragma once
// A picture's colours: each with its number of pixels, and the palette entry each one maps to
// (ty-convert's listing, the palette --make-settings makes, and the conversion's matching by the
// nearest colour).

#include <cstdint>
#include <optional>
#include <vector>

#include "core/color_distance.h"
#include "core/image.h"
#include "core/settings_model.h"

namespace ty {

// The first palette entry (0-based) among the first ColorCount() that a colour maps to, or -1.
int MatchingEntry(uint32_t color, const ConversionSettings& settings);

struct ColorUse {
  uint32_t color = 0;  // 0x00BBGGRR
  uint64_t pixels = 0;
};

// Every distinct colour of the picture with its number of pixels, most frequent first (equal
// counts in ascending colour order).
std::vector<ColorUse> CountColors(const Image& picture);

// The same counted as the pixels come, a row at a time: it holds a count for each distinct colour,
// never the pixels.
class ColorCounter {
 public:
  ColorCounter();
  void Add(const uint32_t* pixels, size_t count) {
    size_t i = 0;
    while (i < count) {
      const uint32_t color = pixels[i];
      size_t end = i + 1;
      while (end < count && pixels[end] == color) ++end;
      AddRun(color, end - i);
      i = end;
    }
  }
  // Every colour counted, ordered as CountColors orders them.
  std::vector<ColorUse> Uses() const;

 private:
  void AddRun(uint32_t color, uint64_t pixels);
  size_t Hash(uint32_t color) const { return static_cast<size_t>((color * 0x9E3779B1u) >> shift_); }

  static constexpr uint32_t kEmpty = 0xFFFFFFFF;  // a slot of no colour; that value is counted apart
  std::vector<uint32_t> keys_;
  std::vector<uint64_t> counts_;
  size_t used_ = 0;
  int shift_ = 32;
  uint64_t emptyValuePixels_ = 0;
};

// How a pixel finds its palette entry.
//   exact: the first entry of its very colour (the program's only way, and its saved bytes);
//   nearest: that one too when there is one, else the entry at the smallest distance in the
//     metric, the earlier one of equal distances; none when it is farther than maxDistance.
// Either way only the first ColorCount() entries take part, and of them only those whose colour
// has no top byte: such an entry never matches a pixel, so it is nobody's nearest either.
struct ColorMatchRule {
  bool nearest = false;
  ColorMetric metric = ColorMetric::kOklab;
  std::optional<double> maxDistance;  // nearest only
};

// A colour of a picture as a rule matches it.
struct ResolvedColor {
  int entry = -1;       // the entry (0-based) its pixels map to, -1: none
  int nearest = -1;     // the nearest entry that takes part (the exact one if any), -1: none takes part
  double distance = 0;  // to the nearest entry, in the metric's units
};

// 0x00BBGGRR (a pixel, a palette colour) as 0xRRGGBB (as #RRGGBB writes it, and as the metrics take it).
constexpr uint32_t RgbOrder(uint32_t color) {
  return (color & 0xFF) << 16 | (color & 0xFF00) | (color >> 16 & 0xFF);
}

// The palette resolved per distinct colour: a colour's entry and nearest entry are found once, the
// first time it is asked for, and kept; a picture of millions of pixels has a few thousand colours.
class ResolvedPalette {
 public:
  // The settings must stay, unchanged, while the resolved palette is used.
  ResolvedPalette(const ConversionSettings& settings, const ColorMatchRule& rule);
  ResolvedPalette(const ResolvedPalette&) = delete;
  ResolvedPalette& operator=(const ResolvedPalette&) = delete;

  const ColorMatchRule& Rule() const { return rule_; }

  // A pixel's colour (its top byte is no part of it) by its number among the colours resolved so far.
  uint32_t Index(uint32_t pixel) {
    const uint32_t color = pixel & 0xFFFFFF;
    for (size_t slot = Hash(color);; slot = (slot + 1) & mask_) {
      if (keys_[slot] == color) return values_[slot];
      if (keys_[slot] == kEmpty) return Add(slot, color);
    }
  }
  const ResolvedColor& At(uint32_t index) const { return colors_[index]; }
  uint32_t ColorAt(uint32_t index) const { return colorOf_[index]; }
  // The colour a pixel of the colour is given so that the first entry of its colour is the entry it
  // maps to: that entry's colour, or its own when it maps to none (no entry then has its colour).
  uint32_t MappedAt(uint32_t index) const { return mapped_[index]; }

  const ResolvedColor& Resolve(uint32_t pixel) { return At(Index(pixel)); }

 private:
  struct Candidate {
    int entry;
    uint32_t color;
    ColorPoint point;
  };

  size_t Hash(uint32_t color) const { return static_cast<size_t>((color * 0x9E3779B1u) >> shift_); }
  uint32_t Add(size_t slot, uint32_t color);
  ResolvedColor Find(uint32_t color) const;

  static constexpr uint32_t kEmpty = 0xFFFFFFFF;  // no 24-bit colour
  const ConversionSettings& settings_;
  const ColorMatchRule rule_;
  std::vector<Candidate> candidates_;  // the entries that take part, in palette order
  std::vector<uint32_t> keys_;         // open addressing, a power of two slots, at most half full
  std::vector<uint32_t> values_;       // the colour's index in colors_ and mapped_
  size_t mask_ = 0;
  int shift_ = 32;                     // 32 - log2 of the slots
  std::vector<ResolvedColor> colors_;  // by index, in the order they were first asked for
  std::vector<uint32_t> colorOf_;
  std::vector<uint32_t> mapped_;
};

}  // namespace ty
