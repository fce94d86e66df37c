#include "core/settings_model.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

namespace ty {
namespace {

TEST(SettingsModelTest, DefaultsAreTwoColoursWithoutCompression) {
  const ConversionSettings settings = DefaultSettings();
  EXPECT_EQ(settings.colorCountIndex, 0);
  EXPECT_EQ(ColorCount(settings), 2);
  EXPECT_EQ(settings.palette[0].Color, 0x000000u);
  EXPECT_EQ(settings.palette[0].Symbol, std::string(1, '\xA7'));
  EXPECT_EQ(settings.palette[1].Color, 0xFFFFFFu);
  EXPECT_EQ(settings.palette[1].Symbol, "_");
  for (size_t i = 2; i < settings.palette.size(); ++i) {
    EXPECT_EQ(settings.palette[i].Color, 0u) << "entry " << i;
    EXPECT_EQ(settings.palette[i].Symbol, "") << "entry " << i;
  }
  const Compression& c = settings.compression;
  EXPECT_FALSE(c.shrink);
  EXPECT_FALSE(c.horizontal);
  EXPECT_FALSE(c.vertical);
  EXPECT_EQ(c.horizontalFactorIndex, 0);
  EXPECT_EQ(c.verticalFactorIndex, 0);
  EXPECT_EQ(HorizontalFactor(c), 2);
  EXPECT_EQ(VerticalFactor(c), 2);
}

TEST(SettingsModelTest, SetDefaultsOverwritesEveryItem) {
  ConversionSettings settings;
  settings.colorCountIndex = 17;
  for (ColorEntry& entry : settings.palette) entry = ColorEntry{0x123456, "xyz"};
  settings.compression = Compression{true, true, 5, true, 6};

  SetDefaults(settings);

  const ConversionSettings defaults = DefaultSettings();
  EXPECT_EQ(settings.colorCountIndex, defaults.colorCountIndex);
  for (size_t i = 0; i < settings.palette.size(); ++i) {
    EXPECT_EQ(settings.palette[i].Color, defaults.palette[i].Color) << "entry " << i;
    EXPECT_EQ(settings.palette[i].Symbol, defaults.palette[i].Symbol) << "entry " << i;
  }
  EXPECT_FALSE(settings.compression.shrink);
  EXPECT_FALSE(settings.compression.horizontal);
  EXPECT_FALSE(settings.compression.vertical);
  EXPECT_EQ(settings.compression.horizontalFactorIndex, 0);
  EXPECT_EQ(settings.compression.verticalFactorIndex, 0);
}

TEST(SettingsModelTest, ColorCountIsIndexPlusTwoAndFallsBackToTwo) {
  struct Case {
    int colorsNumb;
    int expected;
  };
  const Case cases[] = {{0, 2},  {1, 3},    {23, 25},     {48, 50},    {49, 2},
                        {-1, 2}, {1000, 2}, {INT_MIN, 2}, {INT_MAX, 2}};
  for (const Case& c : cases) {
    EXPECT_EQ(ColorCountForIndex(c.colorsNumb), c.expected) << "index " << c.colorsNumb;
    ConversionSettings settings = DefaultSettings();
    settings.colorCountIndex = c.colorsNumb;
    EXPECT_EQ(ColorCount(settings), c.expected) << "index " << c.colorsNumb;
  }
}

TEST(SettingsModelTest, FactorIsTheNumberInTheListText) {
  ASSERT_EQ(FactorList.size(), 8u);
  for (int i = 0; i < kFactorItems; ++i) {
    const std::string text(FactorList[static_cast<size_t>(i)]);
    ASSERT_EQ(text[0], 'x');
    EXPECT_EQ(FactorForIndex(i), std::stoi(text.substr(1))) << text;
  }
  EXPECT_EQ(FactorList.front(), "x2");
  EXPECT_EQ(FactorList.back(), "x16");
}

TEST(SettingsModelTest, FactorIndexOutsideTheListReadsAsX2) {
  for (int index : {-1, 8, 9, 100, INT_MIN, INT_MAX}) {
    EXPECT_EQ(FactorForIndex(index), 2) << "index " << index;
  }
}

TEST(SettingsModelTest, EachDirectionReadsItsOwnFactor) {
  Compression c;
  c.horizontalFactorIndex = 3;
  c.verticalFactorIndex = 7;
  EXPECT_EQ(HorizontalFactor(c), 8);
  EXPECT_EQ(VerticalFactor(c), 16);
  c.horizontalFactorIndex = 12;
  EXPECT_EQ(HorizontalFactor(c), 2);
  EXPECT_EQ(VerticalFactor(c), 16);
}

TEST(SettingsModelTest, OnlyCompressionWithoutDirectionIsMisconfigured) {
  for (int bits = 0; bits < 8; ++bits) {
    Compression c;
    c.shrink = (bits & 1) != 0;
    c.horizontal = (bits & 2) != 0;
    c.vertical = (bits & 4) != 0;
    EXPECT_EQ(CompressionMisconfigured(c), bits == 1)
        << "Rar " << c.shrink << " Hor " << c.horizontal << " Ver " << c.vertical;
  }
}

}  // namespace
}  // namespace ty
