#pragma once
// What a conversion reads: the palette (which colour becomes which symbol), how many of its
// entries take part, and whether and how the picture is shrunk first.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace ty {

inline constexpr int kPaletteSize = 50;
inline constexpr int kMinColorCount = 2;
inline constexpr int kMaxColorCount = kPaletteSize;
inline constexpr int kColorCountItems = kMaxColorCount - kMinColorCount + 1;  // the list "2" ... "50"

struct ColorEntry {
  uint32_t Color = 0;  // 0x00BBGGRR; an entry with a non-zero top byte never matches a pixel
  std::string Symbol;  // bytes of the ANSI code page (1251); any length, may be empty
};

using Palette = std::array<ColorEntry, kPaletteSize>;

struct Compression {
  bool shrink = false;  // shrink the picture before converting it
  bool horizontal = false;
  int horizontalFactorIndex = 0;  // index into FactorList
  bool vertical = false;
  int verticalFactorIndex = 0;  // index into FactorList
};

// The texts of both factor lists; index k stands for the factor 2 * (k + 1).
inline constexpr std::array<std::string_view, 8> FactorList = {"x2",  "x4",  "x6",  "x8",
                                                               "x10", "x12", "x14", "x16"};
inline constexpr int kFactorItems = static_cast<int>(FactorList.size());

struct ConversionSettings {
  int colorCountIndex = 0;  // index into the colour-count list "2" ... "50"
  Palette palette;
  Compression compression;
};

// The state before any settings file is read: two colours (black "§", white "_"), no compression.
void SetDefaults(ConversionSettings& settings);
ConversionSettings DefaultSettings();

// An index outside its list (a hand-edited settings file can hold one) reads as index 0, the
// list's first item: a list always shows a selected item, and a reader never sees a colour count
// below 2 or a factor of 0. Every reader of an index goes through this one rule.
int ListIndexOrFirst(int index, int itemCount);
// The settings with each of their list indexes read by that rule, as the lists show them.
void SelectFirstItemOutsideLists(ConversionSettings& settings);

int ColorCountForIndex(int index);
int FactorForIndex(int factorIndex);

int ColorCount(const ConversionSettings& settings);    // 2 ... 50
int HorizontalFactor(const Compression& compression);  // 2 ... 16, whether or not that direction is on
int VerticalFactor(const Compression& compression);

// Compression switched on without a direction: a conversion refuses to run.
bool CompressionMisconfigured(const Compression& compression);

}  // namespace ty
