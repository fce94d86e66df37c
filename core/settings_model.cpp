#include "core/settings_model.h"

namespace ty {

namespace {

int IndexOrFirst(int index, int itemCount) { return index >= 0 && index < itemCount ? index : 0; }

}  // namespace

void SetDefaults(ConversionSettings& settings) {
  settings.Colors_Numb = 0;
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

int ColorCountForIndex(int colorsNumb) { return IndexOrFirst(colorsNumb, kColorCountItems) + kMinColorCount; }

int FactorForIndex(int factorIndex) { return 2 * (IndexOrFirst(factorIndex, kFactorItems) + 1); }

int ColorCount(const ConversionSettings& settings) { return ColorCountForIndex(settings.Colors_Numb); }

int HorizontalFactor(const Compression& compression) { return FactorForIndex(compression.Hor_Numb); }

int VerticalFactor(const Compression& compression) { return FactorForIndex(compression.Ver_Numb); }

bool CompressionMisconfigured(const Compression& compression) {
  return compression.Rar && !compression.Hor && !compression.Ver;
}

PictureSize WorkingSize(const Compression& compression, int32_t width, int32_t height) {
  PictureSize size{width, height};
  if (compression.Rar && compression.Hor) size.width = width / HorizontalFactor(compression);
  if (compression.Rar && compression.Ver) size.height = height / VerticalFactor(compression);
  return size;
}

}  // namespace ty
