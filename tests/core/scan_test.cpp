#include "core/scan.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <optional>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "core/bmp_rows.h"
#include "core/cpu_features.h"
#include "core/image.h"
#include "core/reduce.h"
#include "core/settings_model.h"

namespace ty {
namespace {

constexpr uint32_t kBlack = Rgb(0, 0, 0);
constexpr uint32_t kWhite = Rgb(255, 255, 255);
constexpr uint32_t kRed = Rgb(255, 0, 0);
constexpr uint32_t kGreen = Rgb(0, 255, 0);
constexpr uint32_t kBlue = Rgb(0, 0, 255);

Image MakeImage(const std::vector<std::vector<uint32_t>>& rows) {
  Image img;
  img.height = static_cast<int32_t>(rows.size());
  img.width = rows.empty() ? 0 : static_cast<int32_t>(rows[0].size());
  for (const auto& row : rows) img.pixels.insert(img.pixels.end(), row.begin(), row.end());
  return img;
}

Palette MakePalette(const std::vector<ColorEntry>& entries) {
  Palette palette;
  for (size_t i = 0; i < entries.size(); ++i) palette[i] = entries[i];
  return palette;
}

// Writes "." for every ProcessMessages call and "R<y>" for every finished row; asks for a stop at
// the stopAtCall-th call (1-based, 0 = never).
class RecordingListener : public ScanListener {
 public:
  explicit RecordingListener(int stopAtCall = 0) : stopAtCall_(stopAtCall) {}
  bool ProcessMessages() override {
    ++calls;
    log += ".";
    return calls == stopAtCall_;
  }
  void RowFinished(int32_t y) override { log += "R" + std::to_string(y); }

  int calls = 0;
  std::string log;

 private:
  int stopAtCall_;
};

// The conversion exactly as designed, one check and one message-processing point at a time, with a
// linear search through the palette: the yardstick for the real scan.
ScanOutcome ReferenceScan(const Image& img, const Palette& palette, int n, ScanListener& listener,
                          std::string& text, uint32_t pointsPerCall) {
  text.clear();
  bool stop = false;
  uint32_t countdown = pointsPerCall;
  auto point = [&] {
    if (--countdown == 0) {
      countdown = pointsPerCall;
      if (listener.ProcessMessages()) stop = true;
    }
  };
  for (int32_t y = 0; y < img.height; ++y) {
    if (stop) return text.clear(), ScanOutcome::kStopped;
    if (y > 0) text += "\r\n";
    for (int32_t x = 0; x < img.width; ++x) {
      if (stop) return text.clear(), ScanOutcome::kStopped;
      for (int i = 0; i < n; ++i) {
        if (stop) return text.clear(), ScanOutcome::kStopped;
        if (palette[static_cast<size_t>(i)].Color == img.At(x, y)) {
          text += palette[static_cast<size_t>(i)].Symbol;
          break;
        }
        point();
      }
      point();
    }
    point();
    listener.RowFinished(y);
  }
  return ScanOutcome::kFinished;
}

std::string ScanText(const Image& img, const Palette& palette, int n) {
  RecordingListener listener;
  std::string text = "left over from before";
  EXPECT_EQ(Scan(img, palette, n, listener, text), ScanOutcome::kFinished);
  return text;
}

TEST(ScanTest, TextOfSmallPictures) {
  struct Case {
    const char* name;
    std::vector<std::vector<uint32_t>> rows;
    std::vector<ColorEntry> entries;
    int n;
    std::string expected;
  };
  const Case cases[] = {
      {"unmatched red adds nothing",
       {{kBlack, kWhite}, {kWhite, kRed}},
       {{kBlack, "A"}, {kWhite, "B"}},
       2,
       "AB\r\nB"},
      {"one row, no line break", {{kWhite, kBlack, kWhite}}, {{kBlack, "A"}, {kWhite, "B"}}, 2, "BAB"},
      {"no match in three rows", {{kRed}, {kGreen}, {kBlue}}, {{kBlack, "A"}, {kWhite, "B"}}, 2, "\r\n\r\n"},
      {"lower index wins", {{kRed, kBlack}}, {{kBlack, "A"}, {kRed, "R"}, {kRed, "S"}}, 3, "RA"},
      {"empty symbol hides later entries",
       {{kRed, kWhite, kRed}},
       {{kRed, ""}, {kWhite, "W"}, {kRed, "X"}},
       3,
       "W"},
      {"N = 2 ignores entry 2", {{kRed, kWhite}}, {{kBlack, "A"}, {kWhite, "B"}, {kRed, "C"}}, 2, "B"},
      {"entry 2 counts with N = 3", {{kRed, kWhite}}, {{kBlack, "A"}, {kWhite, "B"}, {kRed, "C"}}, 3, "CB"},
      {"top byte never matches",
       {{kBlack, kRed}},
       {{0x01000000, "T"}, {0xFF0000FF, "U"}, {kBlack, "A"}},
       3,
       "A"},
      {"multi-byte symbols",
       {{kBlack, kWhite}, {kWhite, kBlack}},
       {{kBlack, "<#>"}, {kWhite, ".."}},
       2,
       "<#>..\r\n..<#>"},
      {"code page bytes pass through",
       {{kBlack, kWhite}},
       {{kBlack, "\xA7"}, {kWhite, "\xFF\x80"}},
       2,
       "\xA7\xFF\x80"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ScanText(MakeImage(c.rows), MakePalette(c.entries), c.n), c.expected) << c.name;
  }
}

TEST(ScanTest, LastEntryTakesPartAtTheHighestCount) {
  Palette palette = MakePalette({{kBlack, "A"}});
  palette[49] = ColorEntry{kGreen, "G"};
  const Image img = MakeImage({{kGreen, kBlack}});
  EXPECT_EQ(ScanText(img, palette, 50), "GA");
  EXPECT_EQ(ScanText(img, palette, 49), "A");
}

TEST(ScanTest, DefaultSettingsWriteSectionSignAndUnderscore) {
  const ConversionSettings settings = DefaultSettings();
  const Image img = MakeImage({{kBlack, kWhite, kRed}, {kWhite, kWhite, kBlack}});
  EXPECT_EQ(ScanText(img, settings.palette, ColorCount(settings)), "\xA7_\r\n__\xA7");
}

TEST(ScanTest, ColorCountOutsideTheListIsClamped) {
  Palette palette = MakePalette({{kBlack, "A"}, {kWhite, "B"}, {kRed, "C"}});
  palette[49] = ColorEntry{kGreen, "G"};
  const Image img = MakeImage({{kBlack, kWhite, kRed, kGreen}});
  struct Case {
    int n;
    std::string expected;
  };
  const Case cases[] = {{-5, "AB"}, {0, "AB"}, {1, "AB"}, {51, "ABCG"}, {256, "ABCG"}};
  for (const Case& c : cases) EXPECT_EQ(ScanText(img, palette, c.n), c.expected) << "N = " << c.n;
}

TEST(ScanTest, OnlyTheLowThreeBytesOfAPixelAreItsColour) {
  const Image img = MakeImage({{0xAB000000u | kWhite, 0x01000000u}});
  EXPECT_EQ(ScanText(img, MakePalette({{kBlack, "A"}, {kWhite, "B"}}), 2), "BA");
}

TEST(ScanTest, PicturesWithoutColumnsOrRows) {
  // A picture with no columns still has its rows, each ending where the next begins; one with no
  // rows has nothing to scan and must not ask for messages or report a row.
  struct Case {
    int32_t width;
    int32_t height;
    std::string expectedText;
    std::string expectedLog;
  };
  const Case cases[] = {{0, 3, "\r\n\r\n", ".R0.R1.R2"}, {4, 0, "", ""}};
  for (const Case& c : cases) {
    Image img;
    img.width = c.width;
    img.height = c.height;
    RecordingListener listener;
    std::string text = "old";
    EXPECT_EQ(Scan(img, DefaultSettings().palette, 2, listener, text), ScanOutcome::kFinished)
        << c.width << "x" << c.height;
    EXPECT_EQ(text, c.expectedText) << c.width << "x" << c.height;
    EXPECT_EQ(listener.log, c.expectedLog) << c.width << "x" << c.height;
  }
}

TEST(ScanTest, LongSymbolsAreWrittenWhole) {
  const std::string longSymbol(300000, 'L');
  const Image img = MakeImage({{kBlack, kWhite, kBlack, kBlack, kRed, kBlack, kWhite, kBlack}});
  const Palette palette = MakePalette({{kBlack, longSymbol}, {kWhite, "w"}});
  const std::string l = longSymbol;
  const std::string expected = l + "w" + l + l + l + "w" + l;
  for (uint32_t pointsPerCall : {1u, 1000u, 4000000000u}) {
    RecordingListener listener;
    std::string text;
    EXPECT_EQ(Scan(img, palette, 2, listener, text, pointsPerCall), ScanOutcome::kFinished);
    EXPECT_TRUE(text == expected) << "points per call " << pointsPerCall << ", length " << text.size();
  }
}

// The picture of the call-order tests, with N = 3 (black "A", white "B", red "C"):
//   row 0: black (entry 0: 1 point), green (no entry: 3 failed comparisons + 1)
//   row 1: red (entry 2: 2 failed + 1), white (entry 1: 1 failed + 1)
// and one point after each row.
Image CallOrderPicture() { return MakeImage({{kBlack, kGreen}, {kRed, kWhite}}); }
Palette CallOrderPalette() { return MakePalette({{kBlack, "A"}, {kWhite, "B"}, {kRed, "C"}}); }

TEST(ScanTest, ProcessesMessagesAtEveryDesignedPoint) {
  RecordingListener listener;
  std::string text;
  EXPECT_EQ(Scan(CallOrderPicture(), CallOrderPalette(), 3, listener, text), ScanOutcome::kFinished);
  EXPECT_EQ(text, "A\r\nCB");
  // black | green: 3 failed, then its own | row | red: 2 failed + own | white: 1 failed + own | row
  EXPECT_EQ(listener.log, std::string(".") + "...." + "." + "R0" + "..." + ".." + "." + "R1");
}

TEST(ScanTest, StopTakesEffectAtTheNextCheckPoint) {
  struct Case {
    const char* name;
    int stopAtCall;
    ScanOutcome outcome;
    std::string log;
  };
  const Case cases[] = {
      {"after the first pixel: its successor's check", 1, ScanOutcome::kStopped, "."},
      {"at the 2nd failed comparison: the 3rd comparison's check", 3, ScanOutcome::kStopped, "..."},
      {"at the last failed comparison: the pixel's point and the row's still pass", 4, ScanOutcome::kStopped,
       "......R0"},
      {"after the row's last pixel: the row still finishes", 5, ScanOutcome::kStopped, "......R0"},
      {"after row 0: the progress still advances, row 1 stops", 6, ScanOutcome::kStopped, "......R0"},
      {"at the last pixel's failed comparison: its match is checked", 10, ScanOutcome::kStopped,
       "......R0...."},
      {"after the last check: not seen", 11, ScanOutcome::kFinished, "......R0......R1"},
      {"during the last row's processing: not seen", 12, ScanOutcome::kFinished, "......R0......R1"},
  };
  for (const Case& c : cases) {
    RecordingListener listener(c.stopAtCall);
    std::string text;
    EXPECT_EQ(Scan(CallOrderPicture(), CallOrderPalette(), 3, listener, text), c.outcome) << c.name;
    EXPECT_EQ(listener.log, c.log) << c.name;
    EXPECT_EQ(text, c.outcome == ScanOutcome::kFinished ? "A\r\nCB" : "") << c.name;
  }
}

TEST(ScanTest, FewerCallsGiveTheSameTextAndOneCallPerBatchOfPoints) {
  std::mt19937 rng(7);
  const uint32_t colors[] = {kBlack, kWhite, kRed, kGreen, kBlue, Rgb(9, 9, 9)};
  Image img;
  img.width = 97;
  img.height = 31;
  for (int i = 0; i < img.width * img.height; ++i) img.pixels.push_back(colors[rng() % 6]);
  const Palette palette =
      MakePalette({{kBlack, "A"}, {kWhite, "B"}, {kRed, "C"}, {kGreen, "D"}, {kBlue, ""}});

  RecordingListener everyPoint;
  std::string fullText;
  ASSERT_EQ(Scan(img, palette, 5, everyPoint, fullText, 1), ScanOutcome::kFinished);
  std::string expectedText;
  RecordingListener referenceListener;
  ReferenceScan(img, palette, 5, referenceListener, expectedText, 1);
  ASSERT_EQ(fullText, expectedText);
  const int points = everyPoint.calls;
  EXPECT_EQ(points, referenceListener.calls);

  RecordingListener batched;
  std::string text;
  EXPECT_EQ(Scan(img, palette, 5, batched, text, 1000), ScanOutcome::kFinished);
  EXPECT_EQ(text, fullText);
  EXPECT_EQ(batched.calls, points / 1000);
  EXPECT_GT(batched.calls, 5);
}

TEST(ScanTest, ReducedPictureConvertsRowByRow) {
  // Horizontal x2 on 5 x 4: 2 x 4 working picture, so four rows of at most two symbols and four
  // progress steps.
  Compression compression;
  compression.shrink = true;
  compression.horizontal = true;
  Image source = MakeImage({{kBlack, kBlack, kBlack, kWhite, kWhite},
                            {kWhite, kWhite, kWhite, kBlack, kBlack},
                            {kBlack, kRed, kBlack, kWhite, kWhite},
                            {kRed, kRed, kRed, kRed, kWhite}});
  const PictureSize size = WorkingSize(compression, source.width, source.height);
  const Image working = Reduce(source, size.width, size.height);
  ASSERT_EQ(working.width, 2);
  ASSERT_EQ(working.height, 4);
  RecordingListener listener;
  std::string text;
  EXPECT_EQ(Scan(working, DefaultSettings().palette, 2, listener, text, 1000000), ScanOutcome::kFinished);
  // black & red is black; red & white is red, which matches nothing
  EXPECT_EQ(text, "\xA7_\r\n_\xA7\r\n\xA7_\r\n");
  EXPECT_EQ(listener.log, "R0R1R2R3");
}

// Runs the scan and the designed conversion with a stop at call stopSeed % (number of calls) + 1
// (no stop for stopSeed 0) and expects the same outcome, text and listener calls.
void ExpectDesignedConversion(const Image& img, const Palette& palette, int n, uint32_t spacing, int stopSeed,
                              ScanMatcher matcher = ScanMatcher::kShuffle64) {
  RecordingListener countOnly;
  std::string expected;
  ReferenceScan(img, palette, n, countOnly, expected, spacing);
  const int stopAtCall = stopSeed != 0 && countOnly.calls > 0 ? 1 + stopSeed % countOnly.calls : 0;

  RecordingListener referenceListener(stopAtCall);
  const ScanOutcome expectedOutcome = ReferenceScan(img, palette, n, referenceListener, expected, spacing);
  RecordingListener listener(stopAtCall);
  std::string text = "stale";
  const ScanOutcome outcome = Scan(img, palette, n, listener, text, spacing, matcher);

  SCOPED_TRACE(testing::Message() << img.width << "x" << img.height << ", N " << n << ", spacing " << spacing
                                  << ", stop at call " << stopAtCall << " of " << countOnly.calls
                                  << ", matcher " << static_cast<int>(matcher));
  EXPECT_EQ(outcome, expectedOutcome);
  EXPECT_EQ(text, expected);
  EXPECT_EQ(listener.log, referenceListener.log);
}

// Random pictures and palettes (duplicate colours, empty and multi-byte symbols, top-byte colours),
// several colour counts, call spacings and stop moments: text, outcome and every listener call must
// be those of the designed conversion.
TEST(ScanTest, MatchesTheDesignedConversionOnRandomInput) {
  std::mt19937 rng(12345);
  const uint32_t pool[] = {kBlack,     kWhite,     kRed,       kGreen,     kBlue,      0x00ABCDEF,
                           0x00000001, 0x00100000, 0x01000000, 0xFF00FF00, 0x00FFF000, 0x00000FFF};
  const uint32_t spacings[] = {1, 2, 3, 7, 51, 52, 1000, 4294967295u};
  for (int round = 0; round < 400; ++round) {
    const bool singleBytes = round % 2 == 0;
    Palette palette;
    for (ColorEntry& entry : palette) {
      entry.Color = pool[rng() % 12];
      const size_t length = singleBytes ? rng() % 2 : rng() % 4;
      for (size_t k = 0; k < length; ++k) entry.Symbol += static_cast<char>('!' + rng() % 200);
    }
    // Mostly tiny pictures; some rows long enough for whole runs of quiet pixels, a few longer
    // than one run.
    const int kind = round % 20;
    Image img;
    img.width = static_cast<int32_t>(kind == 0 ? 1000 + rng() % 1500 : rng() % (kind < 5 ? 300 : 9));
    img.height = static_cast<int32_t>(kind == 0 ? 1 + rng() % 2 : rng() % 7);
    for (int32_t i = 0; i < img.width * img.height; ++i) {
      const uint32_t color = pool[rng() % 12] & 0x00FFFFFF;  // a decoded pixel has no top byte
      img.pixels.push_back(rng() % 10 == 0 ? color ^ 0x000100 : color);
    }
    const int n = 2 + static_cast<int>(rng() % 49);
    const uint32_t spacing = spacings[rng() % 8];

    const int stopSeed = rng() % 3 == 0 ? 0 : 1 + static_cast<int>(rng() % 1000000);
    SCOPED_TRACE(testing::Message() << "round " << round);
    ExpectDesignedConversion(img, palette, n, spacing, stopSeed);
  }
}

// Calls that fall exactly on the last point of a whole run of pixels: only pixels without an entry
// (the same points each) add up to the spacing exactly.
TEST(ScanTest, CallsOnTheLastPointOfARun) {
  Image img;
  img.width = 2100;
  img.height = 2;
  img.pixels.assign(static_cast<size_t>(img.width) * 2, kRed);
  img.pixels[1500] = kBlack;
  const Palette palette = MakePalette({{kBlack, "A"}, {kWhite, "B"}});
  for (int n : {2, 50}) {
    const uint32_t pixelPoints = static_cast<uint32_t>(n) + 1;
    for (uint32_t spacing : {8 * pixelPoints, 16 * pixelPoints, 1024 * pixelPoints, 1025 * pixelPoints}) {
      SCOPED_TRACE(testing::Message() << "N " << n << ", spacing " << spacing);
      ExpectDesignedConversion(img, palette, n, spacing, 0);
      ExpectDesignedConversion(img, palette, n, spacing, 2);
    }
  }
}

// Every way of matching, not only the fastest this processor has: each width of the byte shuffles
// is proven against the designed conversion where the processor runs it, and reported as skipped
// (with the instructions it lacks) where it does not.
// The BMP reader's 24- and 32-bit rows take the same widths where they have a step of them.
struct MatcherCase {
  ScanMatcher matcher;
  std::optional<bmp::RowShuffle> bmpRows;
  const char* name;
  const char* needs;
};

const MatcherCase kMatcherCases[] = {
    {ScanMatcher::kTable, bmp::RowShuffle::kPlain, "Table", "nothing"},
    {ScanMatcher::kShuffle16, bmp::RowShuffle::kShuffle16, "Shuffle16", "SSSE3"},
    {ScanMatcher::kShuffle32, std::nullopt, "Shuffle32", "AVX2 in a 64-bit build"},
    {ScanMatcher::kShuffle64, std::nullopt, "Shuffle64", "AVX-512 BW and VBMI2 in a 64-bit build"}};

const char* NameOf(ScanMatcher matcher) {
  for (const MatcherCase& c : kMatcherCases) {
    if (c.matcher == matcher) return c.name;
  }
  return "?";
}

void PrintTo(const MatcherCase& c, std::ostream* os) { *os << c.name; }

class EveryMatcher : public testing::TestWithParam<MatcherCase> {
 protected:
  void SetUp() override {
    if (!ScanMatcherAvailable(GetParam().matcher)) {
      GTEST_SKIP() << GetParam().name << " skipped: it needs " << GetParam().needs
                   << ", which this processor or build lacks";
    }
  }
};

INSTANTIATE_TEST_SUITE_P(ScanTest, EveryMatcher, testing::ValuesIn(kMatcherCases),
                         [](const testing::TestParamInfo<MatcherCase>& info) { return info.param.name; });

// On its own the scan takes the widest shuffles the processor runs, in every 64-bit build (the Windows
// ones too) up to 64 pixels at a time; the log says which one that is.
TEST(ScanTest, TakesTheWidestMatcherTheProcessorRuns) {
  ScanMatcher expected = ScanMatcher::kTable;
#if defined(__x86_64__) || defined(__i386__)
  const CpuFeatures& cpu = ProcessorFeatures();
  const bool bits64 = sizeof(void*) == 8;
  if (bits64 && cpu.avx512bw && cpu.avx512vbmi2 && cpu.popcnt) {
    expected = ScanMatcher::kShuffle64;
  } else if (bits64 && cpu.avx2) {
    expected = ScanMatcher::kShuffle32;
  } else if (cpu.ssse3) {
    expected = ScanMatcher::kShuffle16;
  }
#endif
  EXPECT_STREQ(NameOf(FastestScanMatcher()), NameOf(expected));
  std::printf("The scan's fastest matcher here: %s\n", NameOf(FastestScanMatcher()));
}

// Random pictures with rows long enough for whole groups of 16, 32 and 64 pixels and their
// remainders, palettes of up to 8, up to 16 and more distinct colours (repeated colours, empty
// symbols, some longer symbols), pixels that match nothing, and spacings that put calls anywhere in
// a group.
TEST_P(EveryMatcher, GivesTheDesignedConversion) {
  std::mt19937 rng(2718);
  std::vector<uint32_t> pool;
  for (uint32_t i = 0; i < 24; ++i) pool.push_back(Rgb(i * 10 % 256, 255 - i * 7, (i * 97) % 256));
  const uint32_t spacings[] = {1, 3, 17, 64, 65, 700, 4096, 4294967295u};
  for (int round = 0; round < 60; ++round) {
    const size_t distinct = round % 3 == 0 ? 1 + rng() % 8 : round % 3 == 1 ? 9 + rng() % 8 : 17 + rng() % 8;
    std::shuffle(pool.begin(), pool.end(), rng);
    const bool longSymbols = round % 10 == 9;
    Palette palette;
    for (ColorEntry& entry : palette) {
      entry.Color = rng() % 20 == 0 ? 0x01000000u | pool[0] : pool[rng() % distinct];
      const size_t length = longSymbols ? rng() % 3 : (rng() % 6 == 0 ? 0 : 1);
      for (size_t k = 0; k < length; ++k) entry.Symbol += static_cast<char>('!' + rng() % 200);
    }
    Image img;
    img.width = static_cast<int32_t>(round % 4 == 0 ? 300 + rng() % 900 : 1 + rng() % 200);
    img.height = static_cast<int32_t>(1 + rng() % 3);
    for (int32_t i = 0; i < img.width * img.height; ++i) {
      const uint32_t color = pool[rng() % distinct];
      img.pixels.push_back(rng() % 8 == 0 ? color ^ 0x000001 : color);
    }
    const int n = 2 + static_cast<int>(rng() % 49);
    const uint32_t spacing = spacings[rng() % 8];
    const int stopSeed = rng() % 3 == 0 ? 0 : 1 + static_cast<int>(rng() % 1000000);
    SCOPED_TRACE(testing::Message() << "round " << round << ", distinct colours " << distinct);
    ExpectDesignedConversion(img, palette, n, spacing, stopSeed, GetParam().matcher);
  }
}

// BMP rows of blue, green, red bytes (and a fourth byte at 32 bits) of every length up to several
// whole steps and their remainders, written at each alignment of the destination, through the caches
// and past them: exactly the pixels the bytes give, nothing written around them. The source holds
// the row's bytes and no more, so that the sanitizers catch a load past them.
TEST_P(EveryMatcher, DecodesBmpRowsAsTheirBytesSay) {
  if (!GetParam().bmpRows) GTEST_SKIP() << "the BMP reader has no row step of this width";
  const bmp::RowShuffle way = *GetParam().bmpRows;
  ASSERT_LE(static_cast<int>(way), static_cast<int>(bmp::FastestRowShuffle()));
  constexpr uint32_t kGuard = 0xDEADBEEF;
  std::mt19937 rng(1729);
  for (const uint32_t bits : {24u, 32u}) {
    for (const bool stream : {false, true}) {
      for (uint32_t count = 0; count <= 70; ++count) {
        std::vector<uint8_t> src(size_t{count} * bits / 8);
        for (uint8_t& byte : src) byte = static_cast<uint8_t>(rng());
        for (uint32_t shift = 0; shift < 4; ++shift) {
          SCOPED_TRACE(testing::Message() << bits << " bits, " << count << " pixels at +" << shift
                                          << (stream ? ", streamed" : ""));
          alignas(16) uint32_t expected[80];
          alignas(16) uint32_t got[80];
          std::fill(std::begin(expected), std::end(expected), kGuard);
          std::fill(std::begin(got), std::end(got), kGuard);
          for (uint32_t x = 0; x < count; ++x) {
            const uint8_t* px = src.data() + size_t{x} * bits / 8;
            expected[shift + x] = Rgb(px[2], px[1], px[0]);
          }
          bmp::DecodeRgbRow(way, bits, stream, src.data(), got + shift, count);
          ASSERT_TRUE(std::equal(std::begin(expected), std::end(expected), std::begin(got)))
              << testing::PrintToString(std::vector<uint32_t>(got, got + shift + count + 1));
        }
      }
    }
  }
}

// Keeps the chunks a scan gives; refuses the refuseAt-th (1-based, 0 = none).
class ChunkSink : public TextSink {
 public:
  explicit ChunkSink(size_t refuseAt = 0) : refuseAt_(refuseAt) {}
  bool Take(std::string_view chunk) override {
    chunks.emplace_back(chunk);
    return chunks.size() != refuseAt_;
  }
  std::vector<std::string> chunks;

 private:
  size_t refuseAt_;
};

// A text of several megabytes goes to a sink in chunks of about a megabyte that together are the text
// the scan holds whole, each ending between two symbols (of one and of three bytes) or line breaks.
// A sink that refuses a chunk stops the scan and gets nothing more.
TEST_P(EveryMatcher, ASinkGetsTheTextInChunksBetweenSymbols) {
  for (const size_t symbolBytes : {size_t{1}, size_t{3}}) {
    SCOPED_TRACE(testing::Message() << symbolBytes << "-byte symbols");
    const Palette palette = MakePalette(
        {{kBlack, std::string(symbolBytes, 'b')}, {kWhite, std::string(symbolBytes, 'w')}, {kRed, ""}});
    std::mt19937 rng(31);
    Image img;
    img.width = 1999;
    img.height = 1500;
    for (int32_t i = 0; i < img.width * img.height; ++i) img.pixels.push_back(rng() % 2 ? kBlack : kWhite);
    RecordingListener wholeListener;
    std::string whole;
    RowsOfImage wholeRows(img);
    ASSERT_EQ(Scan(img.width, img.height, wholeRows, palette, 3, wholeListener, whole, UINT32_MAX,
                   GetParam().matcher),
              ScanOutcome::kFinished);
    RecordingListener listener;
    ChunkSink sink;
    RowsOfImage rows(img);
    ASSERT_EQ(Scan(img.width, img.height, rows, palette, 3, listener, sink, UINT32_MAX, GetParam().matcher),
              ScanOutcome::kFinished);
    EXPECT_EQ(listener.log, wholeListener.log);
    ASSERT_GT(sink.chunks.size(), 2u);
    std::string joined;
    const size_t rowBytes = symbolBytes * size_t(img.width) + 2;
    for (const std::string& chunk : sink.chunks) {
      EXPECT_LE(chunk.size(), size_t{3} << 20);
      joined += chunk;
      const size_t inRow = joined.size() % rowBytes;
      EXPECT_TRUE(inRow % symbolBytes == 0 && inRow != rowBytes - 1) << "a chunk ends at " << joined.size();
    }
    EXPECT_TRUE(joined == whole);

    ChunkSink refusing(2);
    RowsOfImage again(img);
    RecordingListener stopped;
    EXPECT_EQ(
        Scan(img.width, img.height, again, palette, 3, stopped, refusing, UINT32_MAX, GetParam().matcher),
        ScanOutcome::kStopped);
    EXPECT_EQ(refusing.chunks.size(), 2u);
  }
}

// Calls on the last point of whole groups of 16, 32 and 64 pixels without an entry.
TEST_P(EveryMatcher, CallsOnTheLastPointOfAGroup) {
  Image img;
  img.width = 2100;
  img.height = 2;
  img.pixels.assign(static_cast<size_t>(img.width) * 2, kRed);
  img.pixels[1500] = kBlack;
  const Palette palette = MakePalette({{kBlack, "A"}, {kWhite, "B"}});
  for (int n : {2, 50}) {
    const uint32_t pixelPoints = static_cast<uint32_t>(n) + 1;
    for (uint32_t pixels : {16u, 32u, 64u, 96u, 1024u}) {
      SCOPED_TRACE(testing::Message() << "N " << n << ", spacing of " << pixels << " pixels");
      ExpectDesignedConversion(img, palette, n, pixels * pixelPoints, 0, GetParam().matcher);
      ExpectDesignedConversion(img, palette, n, pixels * pixelPoints, 2, GetParam().matcher);
    }
  }
}

// The top byte of a pixel is no part of its colour, whichever way the pixels are matched.
TEST_P(EveryMatcher, IgnoresTheTopByteOfPixels) {
  std::mt19937 rng(31);
  const uint32_t colors[] = {kBlack, kWhite, kRed, kGreen};
  Image plain;
  plain.width = 150;
  plain.height = 2;
  for (int i = 0; i < plain.width * plain.height; ++i) plain.pixels.push_back(colors[rng() % 4]);
  Image withTopBytes = plain;
  for (uint32_t& pixel : withTopBytes.pixels) pixel |= (rng() % 256) << 24;
  const Palette palette = MakePalette({{kBlack, "A"}, {kWhite, "B"}, {kRed, ""}});
  std::string expected;
  RecordingListener referenceListener;
  ReferenceScan(plain, palette, 3, referenceListener, expected, 1);
  RecordingListener listener;
  std::string text;
  EXPECT_EQ(Scan(withTopBytes, palette, 3, listener, text, 1, GetParam().matcher), ScanOutcome::kFinished);
  EXPECT_EQ(text, expected);
  EXPECT_EQ(listener.log, referenceListener.log);
}

TEST(ScanTest, ZeroSpacingMeansEveryPoint) {
  RecordingListener listener;
  std::string text;
  EXPECT_EQ(Scan(CallOrderPicture(), CallOrderPalette(), 3, listener, text, 0), ScanOutcome::kFinished);
  EXPECT_EQ(listener.calls, 12);
}

}  // namespace
}  // namespace ty
