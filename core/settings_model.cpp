#include "core/settings_model.h"

namespace ty {

void SetDefaults(ConversionSettings& settings) {
  settings.colorCountIndex = 0;
  for (ColorEntry& entry : settings.palette) entry = ColorEntry{};
  settings.palette[0] = ColorEntry{0x000000, "\xA7"};  // the section sign in code page 1251
  settings.palette[1] = ColorEntry{0xFFFFFF, "_"};
  settings.compression = Compression{};
}

ConversionSettings DefaultSettings() {
  ConversionSettings settings;
  SetDefaults(settings);
  return settings;
}

int ListIndexOrFirst(int index, int itemCount) { return index >= 0 && index < itemCount ? index : 0; }

void SelectFirstItemOutsideLists(ConversionSettings& settings) {
  settings.colorCountIndex = ListIndexOrFirst(settings.colorCountIndex, kColorCountItems);
  Compression& compression = settings.compression;
  compression.horizontalFactorIndex = ListIndexOrFirst(compression.horizontalFactorIndex, kFactorItems);
  compression.verticalFactorIndex = ListIndexOrFirst(compression.verticalFactorIndex, kFactorItems);
}

int ColorCountForIndex(int index) { return ListIndexOrFirst(index, kColorCountItems) + kMinColorCount; }

int FactorForIndex(int factorIndex) { return 2 * (ListIndexOrFirst(factorIndex, kFactorItems) + 1); }

int ColorCount(const ConversionSettings& settings) { return ColorCountForIndex(settings.colorCountIndex); }

int HorizontalFactor(const Compression& compression) { return FactorForIndex(compression.horizontalFactorIndex); }

int VerticalFactor(const Compression& compression) { return FactorForIndex(compression.verticalFactorIndex); }

bool CompressionMisconfigured(const Compression& compression) {
  return compression.shrink && !compression.horizontal && !compression.vertical;
}

}  // namespace ty
