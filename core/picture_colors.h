#pragma once
// A picture's colours: each with its number of pixels, and the palette entry each one maps to
// (ty-convert's listing, and the palette --make-settings makes).

#include <cstdint>
#include <vector>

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

}  // namespace ty
