#include "core/picture_colors.h"

#include <algorithm>

namespace ty {

int MatchingEntry(uint32_t color, const ConversionSettings& settings) {
  const int count = ColorCount(settings);
  for (int i = 0; i < count; ++i) {
    if (settings.palette[static_cast<size_t>(i)].Color == color) return i;
  }
  return -1;
}

std::vector<ColorUse> CountColors(const Image& picture) {
  std::vector<uint32_t> colors(picture.pixels.begin(), picture.pixels.end());
  std::sort(colors.begin(), colors.end());
  std::vector<ColorUse> uses;
  for (size_t i = 0; i < colors.size();) {
    size_t j = i;
    while (j < colors.size() && colors[j] == colors[i]) ++j;
    uses.push_back(ColorUse{colors[i], j - i});
    i = j;
  }
  std::stable_sort(uses.begin(), uses.end(), [](const ColorUse& a, const ColorUse& b) { return a.pixels > b.pixels; });
  return uses;
}

}  // namespace ty
