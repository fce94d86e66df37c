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
    int index;
    int expected;
  };
  const Case cases[] = {{0, 2},  {1, 3},    {23, 25},     {48, 50},    {49, 2},
                        {-1, 2}, {1000, 2}, {INT_MIN, 2}, {INT_MAX, 2}};
  for (const Case& c : cases) {
    EXPECT_EQ(ColorCountForIndex(c.index), c.expected) << "index " << c.index;
    ConversionSettings settings = DefaultSettings();
    settings.colorCountIndex = c.index;
    EXPECT_EQ(ColorCount(settings), c.expected) << "index " << c.index;
  }
}

TEST(SettingsModelTest, AnIndexOutsideItsListReadsAsTheFirstItem) {
  struct Case {
    int index;
    int itemCount;
    int expected;
  };
  const Case cases[] = {{0, 8, 0},   {7, 8, 7},        {8, 8, 0},        {-1, 8, 0}, {48, 49, 48},
                        {49, 49, 0}, {INT_MIN, 49, 0}, {INT_MAX, 49, 0}, {0, 1, 0},  {1, 1, 0}};
  for (const Case& c : cases) {
    EXPECT_EQ(ListIndexOrFirst(c.index, c.itemCount), c.expected) << c.index << " of " << c.itemCount;
  }
}

TEST(SettingsModelTest, SelectingTheFirstItemOutsideTheListsTouchesOnlyTheIndexesOutside) {
  struct Case {
    const char* what;
    int count, horizontal, vertical;
    int expectedCount, expectedHorizontal, expectedVertical;
  };
  const Case cases[] = {
      {"all inside", 48, 7, 3, 48, 7, 3},
      {"colour count above its list", 49, 7, 3, 0, 7, 3},
      {"horizontal factor below its list", 5, -1, 3, 5, 0, 3},
      {"vertical factor above its list", 5, 2, 8, 5, 2, 0},
      {"all outside", INT_MIN, INT_MAX, -3, 0, 0, 0},
  };
  for (const Case& c : cases) {
    ConversionSettings settings = DefaultSettings();
    settings.colorCountIndex = c.count;
    settings.palette[3] = ColorEntry{0x123456, "p"};
    settings.compression = Compression{true, true, c.horizontal, false, c.vertical};
    SelectFirstItemOutsideLists(settings);
    EXPECT_EQ(settings.colorCountIndex, c.expectedCount) << c.what;
    EXPECT_EQ(settings.compression.horizontalFactorIndex, c.expectedHorizontal) << c.what;
    EXPECT_EQ(settings.compression.verticalFactorIndex, c.expectedVertical) << c.what;
    EXPECT_TRUE(settings.compression.shrink && settings.compression.horizontal &&
                !settings.compression.vertical)
        << c.what;
    EXPECT_EQ(settings.palette[3].Color, 0x123456u) << c.what;
    EXPECT_EQ(settings.palette[3].Symbol, "p") << c.what;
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
        << "shrink " << c.shrink << " horizontal " << c.horizontal << " vertical " << c.vertical;
  }
}

}  // namespace
}  // namespace ty
