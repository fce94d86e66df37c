// ty-convert's matching of stray pixels, run as a user runs it: the nearest palette colour
// (--match, --metric, --max-distance), the report of pixels of no entry (--unmatched), the refusal of
// pictures that have them (--strict) and the listing's nearest entries (--list-colors).

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/color_distance.h"
#include "core/image.h"
#include "core/picture_colors.h"
#include "tests/support/bmp_writer.h"
#include "tests/support/whole_files.h"
#include "tests/tools/tool_run.h"

namespace fs = std::filesystem;

namespace ty::testing {
namespace {

std::string Hex(uint32_t color) {
  char text[8];
  std::snprintf(text, sizeof text, "#%06X", static_cast<unsigned>(RgbOrder(color)));
  return text;
}

// A distance as the tool writes it, from the colour science itself.
std::string DistanceOf(ColorMetric metric, uint32_t a, uint32_t b) {
  char text[32];
  std::snprintf(text, sizeof text, "%.4f", ColorDistance(metric, RgbOrder(a), RgbOrder(b)));
  return text;
}

class TyConvertMatching : public ToolTest {
 protected:
  TyConvertMatching() : ToolTest("ty-convert-matching-") {}

  std::string Settings(const std::vector<Entry>& entries, bool shrink = false) {
    const fs::path path = dir_ / (shrink ? "shrink.ini" : "TY.ini");
    WriteAll(path, Ini(entries, shrink));
    return path.string();
  }
};

constexpr uint32_t kBlack = 0x000000, kWhite = 0xFFFFFF, kRed = 0x0000FF;

// One CSV file for every picture, in picture order whatever -j does, with RFC 4180 quoting of a
// name and a symbol that need it, UTF-8 without a byte-order mark and CR LF rows; the texts are
// written as without the option.
TEST_F(TyConvertMatching, UnmatchedFileHoldsEveryStrayPixelInPictureOrder) {
  const std::vector<Entry> entries = {{kBlack, ","}, {kWhite, "\""}, {kRed, "\xC6"}};
  const std::string ini = Settings(entries);
  const uint32_t nearRed = Rgb(254, 0, 0), grey = Rgb(40, 40, 40), nearWhite = Rgb(250, 250, 250);
  const std::string odd = Picture("a,\"b.bmp", MakeImage(2, 2, {kBlack, nearRed, grey, kWhite}));
  const std::string clean = Picture("clean.bmp", MakeImage(1, 1, {kWhite}));
  const std::string plain = Picture("plain.bmp", MakeImage(3, 1, {nearWhite, kRed, nearRed}));
  const std::string oddName = "\"" + (dir_ / "a,\"\"b.bmp").string() + "\"";
  auto row = [&](const std::string& name, int x, int y, uint32_t color, int entry) {
    const Entry& nearest = entries[static_cast<size_t>(entry - 1)];
    const std::string symbol = nearest.symbol == ","    ? "\",\""
                               : nearest.symbol == "\"" ? "\"\"\"\""
                                                        : "\xD0\x96";
    return name + "," + std::to_string(x) + "," + std::to_string(y) + "," + Hex(color) + "," +
           std::to_string(entry) + "," + symbol + "," + Hex(nearest.color) + "," +
           DistanceOf(ColorMetric::kOklab, color, nearest.color) + "\r\n";
  };
  const std::string expected = "picture,x,y,color,nearest_entry,nearest_symbol,nearest_color,distance\r\n" +
                               row(oddName, 1, 0, nearRed, 3) + row(oddName, 0, 1, grey, 1) +
                               row(plain, 0, 0, nearWhite, 2) + row(plain, 2, 0, nearRed, 3);
  fs::create_directories(dir_ / "out");
  for (const char* jobs : {"1", "3"}) {
    SCOPED_TRACE(jobs);
    const std::string csv = (dir_ / ("stray" + std::string(jobs) + ".csv")).string();
    const Outcome o =
        Run({"-s", ini, "-j", jobs, "--unmatched", csv, "-o", (dir_ / "out").string(), odd, clean, plain});
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(o.err, "");
    EXPECT_EQ(ReadAll(csv), expected);
    EXPECT_EQ(ReadAll(dir_ / "out" / "a,\"b.txt"), ",\r\n\"\r\n");
    EXPECT_EQ(ReadAll(dir_ / "out" / "plain.txt"), "\xC6\r\n");
  }
  // A picture from standard input is named "-"; with shrinking, x and y are of the working picture.
  const std::string shrinking = Settings(entries, true);
  const std::string wide = Picture("wide.bmp", MakeImage(6, 1, {kWhite, kWhite, kWhite, kWhite, grey, grey}));
  const std::string csv = (dir_ / "piped.csv").string();
  const Outcome piped = Run({"-s", shrinking, "--unmatched", csv, "-"}, wide);
  EXPECT_EQ(piped.status, 0) << piped.err;
  EXPECT_EQ(piped.out, "\"\"\r\n");
  EXPECT_EQ(ReadAll(csv), "picture,x,y,color,nearest_entry,nearest_symbol,nearest_color,distance\r\n" +
                              row("-", 2, 0, grey, 1));
}

// A picture with a stray pixel is named on standard error with the count and the first ones, and its
// text is not written, to a file or to standard output; the others are converted; the exit status is 1.
TEST_F(TyConvertMatching, StrictRefusesPicturesWithStrayPixelsAndConvertsTheOthers) {
  const std::string ini = Settings({{kBlack, "#"}, {kWhite, "_"}, {kRed, "r"}});
  const uint32_t nearRed = Rgb(254, 0, 0), grey = Rgb(230, 230, 230);
  const std::string one = Picture("one.bmp", MakeImage(2, 2, {kBlack, kWhite, kBlack, nearRed}));
  const std::string clean = Picture("clean.bmp", MakeImage(1, 1, {kRed}));
  const std::string many =
      Picture("many.bmp", MakeImage(3, 2, {grey, kBlack, nearRed, nearRed, grey, kWhite}));
  const std::string oneSays =
      "ty-convert: " + one +
      ": 1 pixel matches no palette colour, at 1,1 #FE0000 (nearest: entry 3 #FF0000)\n";
  const std::string manySays =
      "ty-convert: " + many +
      ": 4 pixels match no palette colour, first at 0,0 #E6E6E6 (nearest: entry 2 "
      "#FFFFFF), 2,0 #FE0000 (nearest: entry 3 #FF0000), 0,1 #FE0000 (nearest: entry 3 "
      "#FF0000)\n";
  const struct {
    const char* name;
    std::vector<std::string> options;
    int status;
    std::string err;
    bool oneWritten, manyWritten;
  } kCases[] = {
      {"exact", {"--strict"}, 1, oneSays + manySays, false, false},
      {"nearest, no limit", {"--strict", "--match", "nearest"}, 0, "", true, true},
      {"nearest within 1",
       {"--strict", "--match", "nearest", "--max-distance", "1"},
       1,
       "ty-convert: " + many +
           ": 2 pixels match no palette colour, first at 0,0 #E6E6E6 (nearest: entry 2 #FFFFFF), "
           "1,1 #E6E6E6 (nearest: entry 2 #FFFFFF)\n",
       true,
       false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    const fs::path out = dir_ / c.name;
    fs::create_directories(out);
    std::vector<std::string> args = {"-s", ini, "-o", out.string(), "-j", "2"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    args.insert(args.end(), {one, clean, many});
    const Outcome o = Run(args);
    EXPECT_EQ(o.status, c.status);
    EXPECT_EQ(o.err, c.err);
    EXPECT_EQ(ReadAll(out / "clean.txt"), "r\r\n");
    EXPECT_EQ(fs::exists(out / "one.txt"), c.oneWritten);
    EXPECT_EQ(fs::exists(out / "many.txt"), c.manyWritten);
  }
  const Outcome toStandardOutput = Run({"-s", ini, "--strict", one});
  EXPECT_EQ(toStandardOutput.status, 1);
  EXPECT_EQ(toStandardOutput.out, "");
  EXPECT_EQ(toStandardOutput.err, oneSays);
}

// --max-distance in the metric's units: a pixel at exactly D matches, one farther does not (its
// symbol is missing from the row, as in exact matching); ties go to the earlier entry.
TEST_F(TyConvertMatching, MaxDistanceAndTiesInPlainRgb) {
  const std::string ini = Settings({{kBlack, "#"}, {Rgb(20, 0, 0), "d"}, {kWhite, "_"}});
  const std::string reversed = (dir_ / "reversed.ini").string();
  WriteAll(reversed, Ini({{Rgb(20, 0, 0), "d"}, {kBlack, "#"}, {kWhite, "_"}}));
  // Distances to the nearest entry: 0, 10 (to both dark entries), 15, 30 (from white).
  const std::string picture =
      Picture("p.bmp", MakeImage(4, 1, {kBlack, Rgb(10, 0, 0), Rgb(35, 0, 0), Rgb(255, 255, 225)}));
  const struct {
    const char* settings;
    std::vector<std::string> options;
    const char* text;
  } kCases[] = {
      {"ini", {}, "#\r\n"},
      {"ini", {"--match", "exact"}, "#\r\n"},
      {"ini", {"--match", "nearest"}, "##d_\r\n"},
      {"reversed", {"--match", "nearest"}, "#dd_\r\n"},
      {"ini", {"--match", "nearest", "--max-distance", "30"}, "##d_\r\n"},
      {"ini", {"--match", "nearest", "--max-distance", "29.99"}, "##d\r\n"},
      {"ini", {"--match", "nearest", "--max-distance", "10"}, "##\r\n"},
      {"ini", {"--match", "nearest", "--max-distance", "0"}, "#\r\n"},
  };
  for (const auto& c : kCases) {
    std::vector<std::string> args = {"-s", std::string(c.settings) == "ini" ? ini : reversed, "--metric",
                                     "rgb"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    args.push_back(picture);
    SCOPED_TRACE(args[1] + " " + (c.options.empty() ? "" : c.options.back()));
    const Outcome o = Run(args);
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(o.out, c.text);
  }
}

// Each metric finds the entry a search with that metric's own distance finds; an entry whose colour
// has a top byte takes no part even where its low bytes are the pixel's; an entry with an empty
// symbol takes part, its pixels becoming nothing without being stray.
TEST_F(TyConvertMatching, MetricsTopByteEntriesAndEmptySymbols) {
  const std::vector<Entry> entries = {{0x01000000 | kRed, "R"}, {Rgb(200, 30, 30), "r"},
                                      {Rgb(30, 30, 200), "b"},  {Rgb(120, 120, 120), "g"},
                                      {Rgb(240, 240, 240), ""}, {Rgb(60, 160, 60), "G"}};
  const std::string ini = Settings(entries);
  const std::vector<uint32_t> pixels = {kRed,
                                        Rgb(255, 255, 255),
                                        Rgb(100, 60, 140),
                                        Rgb(90, 140, 120),
                                        Rgb(170, 80, 60),
                                        Rgb(60, 60, 60),
                                        Rgb(180, 180, 250),
                                        Rgb(30, 90, 30)};
  const std::string picture = Picture("p.bmp", MakeImage(static_cast<int>(pixels.size()), 1, pixels));
  for (const ColorMetric metric : {ColorMetric::kOklab, ColorMetric::kCiede2000, ColorMetric::kRgb}) {
    const std::string name(ColorMetricName(metric));
    SCOPED_TRACE(name);
    std::string expected;
    for (const uint32_t pixel : pixels) {
      size_t best = 1;
      for (size_t i = 2; i < entries.size(); ++i) {
        if (ColorDistance(metric, RgbOrder(pixel), RgbOrder(entries[i].color)) <
            ColorDistance(metric, RgbOrder(pixel), RgbOrder(entries[best].color))) {
          best = i;
        }
      }
      expected += entries[best].symbol;
    }
    EXPECT_EQ(expected.substr(0, 1), "r");  // the red pixel is the top-byte entry's own colour
    const std::string csv = (dir_ / (name + ".csv")).string();
    const Outcome o =
        Run({"-s", ini, "--match", "nearest", "--metric", name, "--strict", "--unmatched", csv, picture});
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(o.out, expected + "\r\n");
    EXPECT_EQ(ReadAll(csv), "picture,x,y,color,nearest_entry,nearest_symbol,nearest_color,distance\r\n");
  }
  // White is nearest to the entry of no symbol under every metric: the row is one symbol short.
  const Outcome exact = Run({"-s", ini, "--strict", picture});
  EXPECT_EQ(exact.status, 1);
  EXPECT_NE(
      exact.err.find(": 8 pixels match no palette colour, first at 0,0 #FF0000 (nearest: entry 2 #C81E1E)"),
      std::string::npos)
      << exact.err;
}

// The listing names the nearest entry and the distance of each colour that matches none, and with
// --match nearest the entry a colour maps to by being nearest.
TEST_F(TyConvertMatching, ListColorsGivesTheNearestEntryOfEveryStrayColour) {
  const std::string ini = Settings({{kBlack, "#"}, {kWhite, "_"}, {kRed, "r"}});
  const uint32_t nearRed = Rgb(254, 0, 0), grey = Rgb(30, 30, 30);
  const std::string picture = Picture("p.bmp", MakeImage(3, 1, {kBlack, nearRed, grey}));
  const struct {
    std::vector<std::string> options;
    std::string nearRedLine, greyLine;
  } kCases[] = {
      {{},
       "unmatched (nearest: entry 3 \"r\" #FF0000, distance " +
           DistanceOf(ColorMetric::kOklab, nearRed, kRed) + ")",
       "unmatched (nearest: entry 1 \"#\" #000000, distance " +
           DistanceOf(ColorMetric::kOklab, grey, kBlack) + ")"},
      {{"--metric", "rgb"},
       "unmatched (nearest: entry 3 \"r\" #FF0000, distance 1.0000)",
       "unmatched (nearest: entry 1 \"#\" #000000, distance " + DistanceOf(ColorMetric::kRgb, grey, kBlack) +
           ")"},
      {{"--match", "nearest", "--metric", "ciede2000"},
       "entry 3 \"r\" (nearest, distance " + DistanceOf(ColorMetric::kCiede2000, nearRed, kRed) + ")",
       "entry 1 \"#\" (nearest, distance " + DistanceOf(ColorMetric::kCiede2000, grey, kBlack) + ")"},
  };
  for (const auto& c : kCases) {
    std::vector<std::string> args = {"-s", ini, "--list-colors"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    args.push_back(picture);
    SCOPED_TRACE(args.back());
    const Outcome o = Run(args);
    ASSERT_EQ(o.status, 0) << o.err;
    EXPECT_NE(o.out.find("254,0,0      254        " + c.nearRedLine + "\n"), std::string::npos) << o.out;
    EXPECT_NE(o.out.find("30,30,30     1973790    " + c.greyLine + "\n"), std::string::npos) << o.out;
    EXPECT_NE(o.out.find("0,0,0        0          entry 1 \"#\"\n"), std::string::npos) << o.out;
  }
}

TEST_F(TyConvertMatching, OptionsRefusedWithTheReason) {
  const std::string picture = Picture("p.bmp", MakeImage(1, 1, {kBlack}));
  const struct {
    std::vector<std::string> args;
    const char* says;
  } kCases[] = {
      {{"--match", "closest"}, "option '--match' needs exact or nearest, not 'closest'"},
      {{"--metric", "cie76"}, "option '--metric' needs oklab, ciede2000 or rgb, not 'cie76'"},
      {{"--match", "nearest", "--max-distance", "-1"}, "option '--max-distance' needs a distance"},
      {{"--match", "nearest", "--max-distance=ten"},
       "option '--max-distance=ten' needs a distance of 0 or more"},
      {{"--max-distance", "5"}, "--max-distance goes with --match nearest"},
      {{"--strict", "--list-colors"}, "--strict goes with converting pictures"},
      {{"--unmatched", "u.csv", "--make-settings"}, "--unmatched goes with converting pictures"},
  };
  for (const auto& c : kCases) {
    std::vector<std::string> args = c.args;
    args.push_back(picture);
    SCOPED_TRACE(args[0] + " " + args[1]);
    const Outcome o = Run(args);
    EXPECT_EQ(o.status, 2);
    EXPECT_EQ(o.out, "");
    EXPECT_NE(o.err.find(c.says), std::string::npos) << o.err;
  }
  // --help tells the metrics' units, the working picture's coordinates and what gives TY.exe's bytes.
  const std::string flowed = Flowed(Run({"--help"}).out);
  for (const char* says : {"up to 441.7", "lightness runs from 0 to 100", "working picture",
                           "the only way that gives the bytes the program saves"}) {
    EXPECT_NE(flowed.find(says), std::string::npos) << says;
  }
}

}  // namespace
}  // namespace ty::testing
