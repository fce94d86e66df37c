// TY.ini made from pictures' colours, and text between code page 1251 and UTF-8.

#include "core/make_settings.h"

#include <gtest/gtest.h>

#include "core/code_page.h"
#include "core/picture_colors.h"
#include "tests/support/ini_settings.h"

namespace ty {
namespace {

Image Picture(const std::vector<uint32_t>& pixels, int width) {
  Image image;
  image.width = width;
  image.height = static_cast<int32_t>(pixels.size()) / width;
  image.pixels = pixels;
  return image;
}

TEST(MakeSettings, GivesEveryColourOfThePicturesASymbolMostFrequentFirstAndMatchesEveryPixel) {
  const uint32_t red = Rgb(255, 0, 0), green = Rgb(0, 255, 0), blue = Rgb(0, 0, 255);
  const Image one = Picture({red, red, green, red, blue, red}, 3);
  const Image two = Picture({blue, blue, blue, green}, 2);
  const std::vector<ColorUse> colours = MergeColorCounts({CountColors(one), CountColors(two)});
  ASSERT_EQ(colours.size(), 3u);
  EXPECT_EQ(colours[0].color, red);  // 4 pixels
  EXPECT_EQ(colours[1].color, blue);  // 4 pixels: equal counts in ascending colour order
  EXPECT_EQ(colours[2].color, green);

  const MadeSettings made = MakeSettings(colours, nullptr, "");
  ASSERT_TRUE(made.error.empty()) << made.error;
  const ConversionSettings settings = testing::SettingsOfIni(made.iniText);
  EXPECT_EQ(ColorCount(settings), 3);
  EXPECT_EQ(settings.palette[0].Color, red);
  EXPECT_EQ(settings.palette[0].Symbol, "#");
  EXPECT_EQ(settings.palette[1].Symbol, ".");
  EXPECT_EQ(settings.palette[2].Symbol, "@");
  for (const Image* picture : {&one, &two}) {
    for (uint32_t pixel : picture->pixels) EXPECT_GE(MatchingEntry(pixel, settings), 0);
  }
  // A new file: every key of TY.ini in the program's order, as the program writes it at first.
  EXPECT_EQ(made.iniText.rfind("[WINDOWS]\r\nStayOnTop=0\r\n", 0), 0u) << made.iniText.substr(0, 80);
}

TEST(MakeSettings, AStartFileKeepsItsOtherKeysAndTheSymbolsOfItsColours) {
  const std::string start =
      "; my maps\r\n[QUESTIONS]\r\nShowFullExit=1\r\n[COLORS]\r\nColors_Numb=0\r\n"
      "Color[1].Color=255\r\nColor[1].Symbol=R\r\nColor[2].Color=0\r\nColor[2].Symbol=.\r\n[MINE]\r\nx=1\r\n";
  const std::vector<ColorUse> colours = {{Rgb(0, 255, 0), 9}, {Rgb(255, 0, 0), 5}, {Rgb(0, 0, 255), 2}};
  const MadeSettings made = MakeSettings(colours, &start, "");
  ASSERT_TRUE(made.error.empty()) << made.error;
  const ConversionSettings settings = testing::SettingsOfIni(made.iniText);
  EXPECT_EQ(ColorCount(settings), 3);
  EXPECT_EQ(settings.palette[0].Symbol, "#");  // green: new
  EXPECT_EQ(settings.palette[1].Symbol, "R");  // red: kept
  EXPECT_EQ(settings.palette[2].Symbol, "@");  // blue: new, "." is taken by black in the start file
  EXPECT_NE(made.iniText.find("; my maps\r\n"), std::string::npos);
  EXPECT_NE(made.iniText.find("ShowFullExit=1\r\n"), std::string::npos);
  EXPECT_NE(made.iniText.find("[MINE]\r\nx=1\r\n"), std::string::npos);
}

TEST(MakeSettings, RefusesMoreThanFiftyColoursAndTooFewSymbols) {
  std::vector<ColorUse> many;
  for (uint32_t i = 0; i < 51; ++i) many.push_back(ColorUse{i, 51 - i});
  const MadeSettings tooMany = MakeSettings(many, nullptr, "");
  EXPECT_TRUE(tooMany.iniText.empty());
  EXPECT_EQ(tooMany.error.rfind("51 colours found", 0), 0u) << tooMany.error;
  EXPECT_NE(tooMany.error.find("#000000  51 pixels"), std::string::npos);

  const std::vector<ColorUse> three = {{1, 3}, {2, 2}, {3, 1}};
  const MadeSettings tooFew = MakeSettings(three, nullptr, "ab");
  EXPECT_TRUE(tooFew.iniText.empty());
  EXPECT_NE(tooFew.error.find("only 2"), std::string::npos) << tooFew.error;
  const MadeSettings given = MakeSettings(three, nullptr, "\xA7\xE6z");
  ASSERT_TRUE(given.error.empty());
  EXPECT_EQ(testing::SettingsOfIni(given.iniText).palette[1].Symbol, "\xE6");
}

TEST(MakeSettings, OneColourStillMakesTheSmallestPalette) {
  const MadeSettings made = MakeSettings({{Rgb(1, 2, 3), 4}}, nullptr, "");
  ASSERT_TRUE(made.error.empty());
  const ConversionSettings settings = testing::SettingsOfIni(made.iniText);
  EXPECT_EQ(ColorCount(settings), 2);
  EXPECT_EQ(settings.palette[0].Color, Rgb(1, 2, 3));
}

TEST(CodePage, RoundTripsEveryByteAndRefusesWhatItCannotHold) {
  std::string all;
  for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
  const std::string utf8 = Cp1251ToUtf8(all);
  ASSERT_EQ(Utf8ToCp1251(utf8), all);
  EXPECT_EQ(Cp1251ToUtf8("\xA7\xE6\x88\r\n"), "\xC2\xA7\xD0\xB6\xE2\x82\xAC\r\n");  // "§ж€" CR LF
  EXPECT_EQ(Utf8ToCp1251("\xE4\xB8\xAD"), std::nullopt);   // a Chinese character
  EXPECT_EQ(Utf8ToCp1251("\xC3\x28"), std::nullopt);       // not UTF-8
  EXPECT_EQ(Utf8ToCp1251("\xC0\xAF"), std::nullopt);       // over-long
}

}  // namespace
}  // namespace ty
