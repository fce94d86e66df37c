// ty-convert --make-settings bringing a picture's colours down to a palette (--merge, --max-colors,
// --metric), run as a user runs it.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "core/bmp_reader.h"
#include "core/image.h"
#include "core/make_settings.h"
#include "core/picture_colors.h"
#include "tests/support/bmp_writer.h"
#include "tests/support/whole_files.h"
#include "tests/tools/tool_run.h"

namespace fs = std::filesystem;

namespace ty::testing {
namespace {

class TyConvertPalette : public ToolTest {
 protected:
  TyConvertPalette() : ToolTest("ty-convert-palette-test-") {}
};

// A row of pixels: each colour as many times as given.
Image Row(const std::vector<std::pair<uint32_t, int>>& runs) {
  Image img;
  for (const auto& [color, count] : runs)
    img.pixels.insert(img.pixels.end(), static_cast<size_t>(count), color);
  img.width = static_cast<int32_t>(img.pixels.size());
  img.height = 1;
  return img;
}

std::string Hex(uint32_t color) {
  char text[8];
  std::snprintf(text, sizeof text, "#%02X%02X%02X", color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF);
  return text;
}

std::string HexList(const std::vector<uint32_t>& colors) {
  std::string text;
  for (uint32_t color : colors) text += Hex(color) + " ";
  return text;
}

constexpr uint32_t kBlack = Rgb(0, 0, 0), kWhite = Rgb(255, 255, 255), kRed = Rgb(255, 0, 0),
                   kAlmostRed = Rgb(254, 0, 0), kBlue = Rgb(0, 0, 255);

TEST_F(TyConvertPalette, MergeMaxColorsAndMetricChooseThePalette) {
  // #FE0000 and #FF0000 have 4 pixels each: #FE0000 comes first (ascending #RRGGBB) and is kept.
  const std::string picture =
      Picture("p.bmp", Row({{kBlack, 10}, {kWhite, 5}, {kRed, 4}, {kAlmostRed, 4}})).string();
  struct Case {
    std::vector<std::string> options;
    std::vector<uint32_t> palette;
  };
  const Case cases[] = {
      {{}, {kBlack, kWhite, kAlmostRed, kRed}},  // as before: every colour of the picture
      {{"--merge", "10"}, {kBlack, kAlmostRed, kWhite}},
      {{"--merge=10", "--max-colors=2"}, {kBlack, kAlmostRed}},
      {{"--max-colors", "2"}, {kBlack, kWhite}},
      {{"--max-colors", "50"}, {kBlack, kWhite, kAlmostRed, kRed}},
      {{"--merge", "0.99", "--metric", "rgb"}, {kBlack, kWhite, kAlmostRed, kRed}},
      {{"--merge", "1", "--metric", "rgb"}, {kBlack, kAlmostRed, kWhite}},
      {{"--merge", "0.5", "--metric", "ciede2000"}, {kBlack, kAlmostRed, kWhite}},
      {{"--merge", "0", "--metric", "oklab"}, {kBlack, kWhite, kAlmostRed, kRed}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {"--make-settings", "-o", (dir_ / "TY.ini").string()};
    args.insert(args.end(), c.options.begin(), c.options.end());
    args.push_back(picture);
    std::string said;
    for (const std::string& option : c.options) said += option + " ";
    SCOPED_TRACE(said);
    const Outcome o = Run(args);
    ASSERT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(HexList(ActiveColors(ReadAll(dir_ / "TY.ini"))), HexList(c.palette));
  }

  // Several pictures' colours are counted together before they merge: #FF0000 now has the most
  // pixels and #FE0000 joins it.
  const std::string second = Picture("q.bmp", Row({{kRed, 20}})).string();
  const Outcome both = Run({"--make-settings", "--merge", "10", picture, second});
  ASSERT_EQ(both.status, 0) << both.err;
  EXPECT_EQ(HexList(ActiveColors(both.out)), HexList({kRed, kBlack, kWhite}));
}

TEST_F(TyConvertPalette, AStartFilesColoursStayFirstKeepTheirSymbolsAndCountTowardTheLimit) {
  const std::string picture =
      Picture("p.bmp", Row({{kBlack, 10}, {Rgb(250, 250, 250), 6}, {kRed, 4}, {kAlmostRed, 3}})).string();
  // Blue and white, in that order, with their own symbols; a third entry is not in use.
  WriteAll(dir_ / "start.ini",
           "[QUESTIONS]\r\nShowFullExit=1\r\n[COLORS]\r\nColors_Numb=0\r\nColor[1].Color=16711680\r\n"
           "Color[1].Symbol=B\r\nColor[2].Color=16777215\r\nColor[2].Symbol=W\r\nColor[3].Color=0\r\n"
           "Color[3].Symbol=K\r\n");
  const std::string start = (dir_ / "start.ini").string();
  const Outcome three = Run({"--make-settings", "-s", start, "--merge", "10", "--max-colors", "3", picture});
  ASSERT_EQ(three.status, 0) << three.err;
  EXPECT_EQ(HexList(ActiveColors(three.out)), HexList({kBlue, kWhite, kBlack}));
  EXPECT_NE(three.out.find("Color[1].Color=16711680\r\nColor[1].Symbol=B\r\n"), std::string::npos)
      << three.out;
  EXPECT_NE(three.out.find("Color[2].Color=16777215\r\nColor[2].Symbol=W\r\n"), std::string::npos)
      << three.out;
  // Black is the start file's third entry, but not in use there: it is new and gets a new symbol.
  EXPECT_NE(three.out.find("Color[3].Color=0\r\nColor[3].Symbol=#\r\n"), std::string::npos) << three.out;
  EXPECT_NE(three.out.find("ShowFullExit=1\r\n"), std::string::npos);

  const Outcome four = Run({"--make-settings", "-s", start, "--merge", "10", "--max-colors", "4", picture});
  ASSERT_EQ(four.status, 0) << four.err;
  EXPECT_EQ(HexList(ActiveColors(four.out)), HexList({kBlue, kWhite, kBlack, kRed}));

  // With all three in use, two are too few.
  WriteAll(dir_ / "start3.ini",
           "[COLORS]\r\nColors_Numb=1\r\nColor[1].Color=16711680\r\nColor[1].Symbol=B\r\n"
           "Color[2].Color=16777215\r\nColor[2].Symbol=W\r\nColor[3].Color=0\r\nColor[3].Symbol=K\r\n");
  const Outcome tooMany = Run({"--make-settings", "-s", (dir_ / "start3.ini").string(), "--max-colors", "2",
                               "-o", (dir_ / "TY.ini").string(), picture});
  EXPECT_EQ(tooMany.status, 1);
  EXPECT_EQ(tooMany.err,
            "ty-convert: the start file has 3 colours, more than --max-colors 2: nothing written\n");
  EXPECT_FALSE(fs::exists(dir_ / "TY.ini"));
}

TEST_F(TyConvertPalette, MoreThanFiftyColoursAfterMergingAreRefusedWithTheMergedList) {
  // 110 greys, each 2 * sqrt(3) = 3.46 from the next in rgb, the darker the more frequent.
  std::vector<std::pair<uint32_t, int>> runs;
  for (int i = 0; i < 110; ++i) runs.push_back({Rgb(2 * i, 2 * i, 2 * i), 200 - i});
  const std::string picture = Picture("greys.bmp", Row(runs)).string();

  // At 3.5 each grey takes the next one: 55 colours, listed with what joined them.
  const Outcome pairs = Run({"--make-settings", "--merge", "3.5", "--metric", "rgb", picture});
  EXPECT_EQ(pairs.status, 1);
  EXPECT_EQ(pairs.err.rfind("ty-convert: 55 colours found, but TY.ini holds at most 50:\n"
                            "  #000000  399 pixels\n  #040404  395 pixels\n",
                            0),
            0u)
      << pairs.err;
  EXPECT_NE(pairs.err.find("  #D8D8D8  183 pixels\nnothing written\n"), std::string::npos) << pairs.err;
  EXPECT_EQ(pairs.out, "");

  const Outcome limited =
      Run({"--make-settings", "--merge", "3.5", "--metric", "rgb", "--max-colors", "50", picture});
  ASSERT_EQ(limited.status, 0) << limited.err;
  EXPECT_EQ(ActiveColors(limited.out).size(), 50u);

  // At 7 each grey takes the next two, and the one after that (10.4 from the kept one) is kept,
  // though it is within 7 of one that joined: 37 colours, not one long chain.
  const Outcome threes = Run({"--make-settings", "--merge", "7", "--metric", "rgb", picture});
  ASSERT_EQ(threes.status, 0) << threes.err;
  const std::vector<uint32_t> palette = ActiveColors(threes.out);
  ASSERT_EQ(palette.size(), 37u);
  EXPECT_EQ(Hex(palette[1]), "#060606");
  EXPECT_EQ(Hex(palette[36]), "#D8D8D8");
}

TEST_F(TyConvertPalette, OptionValuesAreCheckedAndGoWithMakeSettings) {
  const std::string picture = Picture("p.bmp", Row({{kBlack, 2}, {kWhite, 1}})).string();
  struct Case {
    std::vector<std::string> args;
    std::string message;
  };
  const Case cases[] = {
      {{"--merge", "10", picture}, "--merge goes with --make-settings"},
      {{"--max-colors", "4", picture}, "--max-colors goes with --make-settings"},
      {{"--make-settings", "--merge", "-1", picture},
       "option '--merge' needs a distance (a number, 0 or more), not '-1'"},
      {{"--make-settings", "--merge", "1e3", picture},
       "option '--merge' needs a distance (a number, 0 or more), not '1e3'"},
      {{"--make-settings", "--merge", "1.2.3", picture},
       "option '--merge' needs a distance (a number, 0 or more), not '1.2.3'"},
      {{"--make-settings", "--max-colors", "1", picture},
       "option '--max-colors' needs a number of colours from 2 to 50, not '1'"},
      {{"--make-settings", "--max-colors", "51", picture},
       "option '--max-colors' needs a number of colours from 2 to 50, not '51'"},
      {{"--make-settings", "--max-colors", "", picture},
       "option '--max-colors' needs a number of colours from 2 to 50, not ''"},
      {{"--make-settings", "--metric", "lab", picture},
       "option '--metric' needs oklab, ciede2000 or rgb, not 'lab'"},
      {{"--make-settings", "--merge"}, "option '--merge' needs a distance"},
  };
  for (const Case& c : cases) {
    const Outcome o = Run(c.args);
    EXPECT_EQ(o.status, 2) << c.message;
    EXPECT_EQ(o.err, "ty-convert: " + c.message + "\nTry 'ty-convert --help' for more information.\n");
    EXPECT_EQ(o.out, "");
  }
  const Outcome help = Run({"--help"});
  for (const char* said : {"--merge D", "(in the units of --metric)", "--max-colors N", "--metric"}) {
    EXPECT_NE(Flowed(help.out).find(said), std::string::npos) << said;
  }
}

// The ImageMagick command on this machine: "magick" (version 7) or "convert" (version 6).
std::string ImageMagick() {
  for (const char* command : {"magick", "convert"}) {
    if (std::system((std::string("command -v ") + command + " >/dev/null 2>&1").c_str()) == 0) return command;
  }
  return "";
}

// Text rows without their CR LF.
std::vector<std::string> Rows(const std::string& text) {
  std::vector<std::string> rows;
  size_t start = 0;
  for (size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2) {
    rows.push_back(text.substr(start, end - start));
  }
  return rows;
}

// Four colours drawn with ImageMagick's anti-aliasing: a background, a circle, a triangle and an
// ellipse over the triangle, so that edges blend every pair of them.
constexpr uint32_t kBackground = Rgb(0x1E, 0x3C, 0x8C), kCircle = Rgb(0xD2, 0x3C, 0x28),
                   kTriangle = Rgb(0xF0, 0xDC, 0x50), kEllipse = Rgb(0x3C, 0xA0, 0x50);
constexpr int kDrawnWidth = 160, kDrawnHeight = 120;

// The drawing as a 24-bit BMP; an empty path when ImageMagick could not draw it.
fs::path DrawAntiAliased(const fs::path& folder) {
  const std::string magick = ImageMagick();
  if (magick.empty()) return fs::path();
  const fs::path picture = folder / "drawn.bmp";
  const std::string draw =
      magick + " -size " + std::to_string(kDrawnWidth) + "x" + std::to_string(kDrawnHeight) + " xc:'" +
      Hex(kBackground) + "' -fill '" + Hex(kCircle) + "' -draw 'circle 50,60 50,20' -fill '" +
      Hex(kTriangle) + "' -draw 'polygon 90,15 150,40 120,105' -fill '" + Hex(kEllipse) +
      "' -draw 'ellipse 100,95 40,15 0,360' -type TrueColor BMP3:" + Quoted(picture.string());
  return std::system(draw.c_str()) == 0 ? picture : fs::path();
}

TEST_F(TyConvertPalette, AnAntiAliasedDrawingGivesTheColoursItWasDrawnWith) {
  const fs::path picture = DrawAntiAliased(dir_);
  ASSERT_FALSE(picture.empty()) << "ImageMagick (scripts/setup.sh installs it) draws the picture";

  // The edges hold many more colours than were drawn.
  const std::string bytes = ReadAll(picture);
  const PictureReadResult read = ReadBmp(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
  ASSERT_EQ(read.error, PictureError::kNone);
  const std::vector<ColorUse> found = CountColors(read.image);
  ASSERT_GT(found.size(), 50u) << "not anti-aliased?";
  const std::set<uint32_t> drawn = {kBackground, kCircle, kTriangle, kEllipse};
  for (uint32_t color : drawn) {
    EXPECT_TRUE(std::any_of(found.begin(), found.end(), [&](const ColorUse& use) {
      return use.color == color;
    })) << Hex(color);
  }

  const fs::path ini = dir_ / "TY.ini";
  const Outcome made =
      Run({"--make-settings", "--merge", "10", "--max-colors", "4", "-o", ini.string(), picture.string()});
  ASSERT_EQ(made.status, 0) << made.err;
  const std::vector<uint32_t> palette = ActiveColors(ReadAll(ini));
  EXPECT_EQ(std::set<uint32_t>(palette.begin(), palette.end()), drawn) << HexList(palette);
  EXPECT_EQ(palette.size(), 4u);

  // Merging alone already brings the shades down to a palette TY.ini can hold, the drawn colours first.
  const Outcome merged = Run({"--make-settings", "--merge", "10", picture.string()});
  ASSERT_EQ(merged.status, 0) << merged.err;
  const std::vector<uint32_t> mergedPalette = ActiveColors(merged.out);
  ASSERT_GE(mergedPalette.size(), 4u);
  EXPECT_EQ(std::set<uint32_t>(mergedPalette.begin(), mergedPalette.begin() + 4), drawn)
      << HexList(mergedPalette);
}

TEST_F(TyConvertPalette, AnAntiAliasedDrawingsPaletteConvertsItWithNoPixelLeftOutByTheNearestColour) {
  const fs::path picture = DrawAntiAliased(dir_);
  ASSERT_FALSE(picture.empty()) << "ImageMagick (scripts/setup.sh installs it) draws the picture";
  const fs::path ini = dir_ / "TY.ini";
  const Outcome made =
      Run({"--make-settings", "--merge", "10", "--max-colors", "4", "-o", ini.string(), picture.string()});
  ASSERT_EQ(made.status, 0) << made.err;

  // Exact matching leaves the edges' pixels out of the text; the nearest colour maps every one, so
  // each row is as long as a row of a picture of one palette colour.
  const fs::path solid = Picture("solid.bmp", [] {
    Image img;
    img.width = kDrawnWidth;
    img.height = kDrawnHeight;
    img.pixels.assign(kDrawnWidth * kDrawnHeight, kBackground);
    return img;
  }());
  const Outcome full = Run({"-s", ini.string(), solid.string()});
  ASSERT_EQ(full.status, 0) << full.err;
  const std::vector<std::string> fullRows = Rows(full.out);
  ASSERT_FALSE(fullRows.empty());
  const Outcome exact = Run({"-s", ini.string(), picture.string()});
  const Outcome nearest = Run({"-s", ini.string(), "--match", "nearest", picture.string()});
  ASSERT_EQ(nearest.status, 0) << nearest.err;
  const std::vector<std::string> nearestRows = Rows(nearest.out);
  ASSERT_EQ(nearestRows.size(), fullRows.size());
  for (size_t y = 0; y < nearestRows.size(); ++y) {
    EXPECT_EQ(nearestRows[y].size(), fullRows[y].size()) << "row " << y;
  }
  EXPECT_LT(exact.out.size(), nearest.out.size()) << "exact matching should have left the edges out";
}

}  // namespace
}  // namespace ty::testing
