/*
 * Checks that matching pixels to palette entries gives the expected grid, whether MapToEntries
 * builds it whole or MapRows hands its rows one at a time to a sink of entries or a sink of words.
 * A table of small pictures pins down exact and nearest matching, the distance limit, horizontal
 * shrinking, top bytes and the colour count. A corpus of BMP files then checks the grid against
 * ConvertToSavedText, both for the text it spells and for the pixels of no entry it lists. Each
 * pass builds its settings first and then runs the mapping calls; in the corpus test each call
 * reads its own opened BmpSource over the same bytes.
 */
#include "core/entry_grid.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <tuple>
#include <vector>

#include "core/conversion.h"
#include "core/text_output.h"
#include "tests/support/bmp_corpus.h"

namespace ty {
namespace {

constexpr uint32_t kRed = Rgb(255, 0, 0);
constexpr uint32_t kGreen = Rgb(0, 255, 0);
constexpr uint32_t kBlue = Rgb(0, 0, 255);
constexpr uint32_t kNearRed = Rgb(250, 3, 0);  // 5.8 from red in rgb
constexpr uint32_t kFarRed = Rgb(200, 0, 40);  // 68 from red in rgb
constexpr uint32_t kWhite = Rgb(255, 255, 255);
constexpr uint32_t kSkyBlue = Rgb(0, 100, 255);  // nearer green than red
// Marks a pixel that matched no entry, both in the expected entries and in grid cells.
constexpr int8_t kNone = EntryGrid::kNone;

// One table row: the picture and how to map it, then the grid expected, with its size, each cell's
// entry and each cell's colour with the pixel's top byte dropped.
struct GridCase {
  const char* name;
  Image picture;
  std::vector<uint32_t> entryColors;  // the palette's first entries
  int colorCount;
  Compression compression;
  ColorMatchRule rule;
  // Size of the grid after compression, not of the picture: a shrink by two halves the width.
  int32_t width, height;
  std::vector<int8_t> entries;
  std::vector<uint32_t> colors;
};

// A nearest-colour rule by RGB distance; with no maxDistance every pixel takes its nearest entry,
// otherwise only pixels within that distance do.
ColorMatchRule Nearest(std::optional<double> maxDistance) {
  ColorMatchRule rule;
  rule.nearest = true;
  rule.metric = ColorMetric::kRgb;
  rule.maxDistance = maxDistance;
  return rule;
}

Compression ShrinkHorizontally() {
  Compression compression;
  compression.shrink = true;
  compression.horizontal = true;
  compression.horizontalFactorIndex = 0;  // x2
  return compression;
}

// The shrinking case traced: its 4x2 picture pairs columns, so row 0 gives red AND red = red
// (entry 0) and (red|green) AND green = green (entry 1), and row 1 gives green AND blue = 0, which
// no entry holds, then blue (entry 2). In the top-byte entry case neither red nor near red finds
// an entry: entry 0 never matches, and green lies about 355 from near red, beyond the 100 allowed.
std::vector<GridCase> Cases() {
  // In the white case 0xFFFFFFFF loses its top byte and is white, entry 0, while 0 and 0x7F000000
  // are both black, which no palette entry matches. In the colour count case blue sits at entry 2
  // but the count is 2, so blue finds nothing even at distance 0. The last case's grid has no
  // columns, since one column cannot fill a cell two wide.
  return {
      {"exact: the first entry of the colour, none for another colour",
       Image{3, 2, {kRed, kGreen, kBlue, kBlue, kRed, kRed}},
       {kRed, kGreen, kRed},
       3,
       {},
       {},
       3,
       2,
       {0, 1, kNone, kNone, 0, 0},
       {kRed, kGreen, kBlue, kBlue, kRed, kRed}},
      {"nearest within the distance, none beyond it",
       Image{3, 1, {kNearRed, kFarRed, kGreen}},
       {kRed, kGreen},
       2,
       {},
       Nearest(10.0),
       3,
       1,
       {0, kNone, 1},
       {kNearRed, kFarRed, kGreen}},
      {"nearest without a limit",
       Image{2, 1, {kFarRed, kSkyBlue}},
       {kRed, kGreen},
       2,
       {},
       Nearest(std::nullopt),
       2,
       1,
       {0, 1},
       {kFarRed, kSkyBlue}},
      {"shrinking: each cell the AND of its pixels",
       Image{4, 2, {kRed, kRed, kRed | kGreen, kGreen, kGreen, kBlue, kBlue, kBlue}},
       {kRed, kGreen, kBlue},
       3,
       ShrinkHorizontally(),
       {},
       2,
       2,
       {0, 1, kNone, 2},
       {kRed, kGreen, 0, kBlue}},
      {"an entry with a top byte never matches, by colour or as the nearest",
       Image{2, 1, {kRed, kNearRed}},
       {0x01000000 | kRed, kGreen},
       2,
       {},
       Nearest(100.0),
       2,
       1,
       {kNone, kNone},
       {kRed, kNearRed}},
      {"a pixel's top byte is no part of its colour",
       Image{2, 1, {0xFF000000 | kRed, kGreen}},
       {kRed, kGreen},
       2,
       {},
       {},
       2,
       1,
       {0, 1},
       {kRed, kGreen}},
      {"white with a full top byte is white; black is no entry unless the palette has it",
       Image{4, 1, {0xFFFFFFFF, 0, kWhite, 0x7F000000}},
       {kWhite, kRed},
       2,
       {},
       {},
       4,
       1,
       {0, kNone, 0, kNone},
       {kWhite, 0, kWhite, 0}},
      {"entries beyond the colour count never match",
       Image{3, 1, {kRed, kGreen, kBlue}},
       {kRed, kGreen, kBlue},
       2,
       {},
       Nearest(1.0),
       3,
       1,
       {0, 1, kNone},
       {kRed, kGreen, kBlue}},
      {"a picture narrower than its factor",
       Image{1, 2, {kRed, kGreen}},
       {kRed, kGreen},
       2,
       ShrinkHorizontally(),
       {},
       0,
       2,
       {},
       {}},
  };
}

// Default settings with the given colours laid over the first palette entries. colorCountIndex
// counts from kMinColorCount, so a count equal to kMinColorCount gives index 0.
ConversionSettings SettingsOf(const std::vector<uint32_t>& colors, int colorCount,
                              const Compression& compression) {
  ConversionSettings settings = DefaultSettings();
  for (ColorEntry& entry : settings.palette) entry.Color = 0x01000000;  // matches nothing
  for (size_t i = 0; i < colors.size(); ++i) settings.palette[i].Color = colors[i];
  settings.colorCountIndex = colorCount - kMinColorCount;
  settings.compression = compression;
  return settings;
}

// MapRows's rows, gathered; the size it gave checked against the grid's.
class Gathered final : public EntryRowSink {
 public:
  // Records the size MapRows announces before it gives any row.
  void Start(int32_t width, int32_t height) override {
    width_ = width;
    height_ = height;
  }
  // Rows must arrive in order from 0, and each holds width_ entries, so Start has to come first.
  void Row(int32_t y, const int8_t* entries) override {
    EXPECT_EQ(y, nextRow_++);
    entries_.insert(entries_.end(), entries, entries + width_);
  }
  // Checks the announced size against the grid MapRows filled and checks that every row arrived,
  // then returns the entries in row order.
  std::vector<int8_t> Entries(const EntryGrid& grid) const {
    EXPECT_EQ(width_, grid.width);
    EXPECT_EQ(height_, grid.height);
    EXPECT_EQ(nextRow_, grid.height);
    return entries_;
  }

 private:
  // The -1 values stay until Start runs, so a missing Start fails the size checks.
  int32_t width_ = -1, height_ = -1, nextRow_ = 0;
  std::vector<int8_t> entries_;
};

// MapRows's rows taken as words: entry e as the letter 'A' + e and a pixel of no entry as '?', each
// followed by a '.' on every other entry (words of one and two bytes).
class GatheredWords final : public EntryRowSink {
 public:
  // Cell 0 of the table, a pixel of no entry, is '?', and cell k is entry k-1 written as 'A' + k -
  // 1. Odd cells are two bytes long, taking the '.', and even cells one byte, so entry 0 (cell 1)
  // writes A. and entry 1 (cell 2) writes B. With counted set, MapRows also tallies the entries as
  // it writes the words.
  explicit GatheredWords(bool counted) {
    words_.counted = counted;
    for (size_t cell = 0; cell <= kPaletteSize; ++cell) {
      const char word[2] = {cell == 0 ? '?' : static_cast<char>('A' + cell - 1), '.'};
      words_.length[cell] = static_cast<uint8_t>(1 + cell % 2);
      std::memcpy(&words_.word[cell], word, sizeof word);
    }
  }
  // Room for two bytes per pixel, the longest word here, plus eight more; the one buffer serves
  // every row.
  void Start(int32_t width, int32_t) override { row_.resize(static_cast<size_t>(width) * 2 + 8); }
  // A sink that gives Words is written to through RowBytes, so any call here fails the test.
  void Row(int32_t, const int8_t*) override { ADD_FAILURE() << "rows of entries given to a sink of words"; }
  const CellWords* Words() const override { return &words_; }
  // Hands out the row buffer for row y; rows must be asked for in order, and nextRow_ moves on
  // only in RowBytesEnd.
  char* RowBytes(int32_t y) override {
    EXPECT_EQ(y, nextRow_);
    return row_.data();
  }
  // end marks where the written words stop inside row_, and only the bytes before it are kept.
  void RowBytesEnd(int32_t y, char* end) override {
    EXPECT_EQ(y, nextRow_++);
    bytes_.append(row_.data(), end);
  }
  // What the grid's entries give as words.
  static std::string Expected(const EntryGrid& grid) {
    std::string bytes;
    for (const int8_t entry : grid.entries) {
      bytes += entry == kNone ? '?' : static_cast<char>('A' + entry);
      // Entry e sits in cell e+1 of the table, so it carries a '.' just when e+1 is odd, matching
      // the lengths set in the constructor.
      if ((entry + 1) % 2 == 1) bytes += '.';
    }
    return bytes;
  }
  const std::string& Bytes() const { return bytes_; }

 private:
  CellWords words_;
  std::string row_, bytes_;
  int32_t nextRow_ = 0;
};

// Each case is mapped twice from one source: whole by MapToEntries, and row by row by MapRows. The
// grid that MapRows fills gets only its size, counts and unmatched tally, with entries and colours
// left empty, and its counts must equal the whole grid's.
TEST(EntryGrid, MapsEveryPixelOfTheWorkingPictureByTheRule) {
  for (const GridCase& c : Cases()) {
    SCOPED_TRACE(c.name);
    const ConversionSettings settings = SettingsOf(c.entryColors, c.colorCount, c.compression);
    ImageSource source(c.picture);
    EntryGrid grid;
    ASSERT_EQ(MapToEntries(settings, c.rule, source, grid), PictureError::kNone);
    EntryGrid only;
    Gathered rows;
    // nullptr keeps no list of the pixels of no entry.
    ASSERT_EQ(MapRows(settings, c.rule, source, rows, only, nullptr), PictureError::kNone);
    EXPECT_EQ(rows.Entries(only), c.entries);
    EXPECT_TRUE(only.entries.empty());
    EXPECT_EQ(only.counts, grid.counts);
    EXPECT_EQ(only.unmatched, grid.unmatched);
    EXPECT_TRUE(only.colors.empty());
    EXPECT_EQ(grid.width, c.width);
    EXPECT_EQ(grid.height, c.height);
    EXPECT_EQ(grid.entries, c.entries);
    EXPECT_EQ(grid.colors, c.colors);
    // The expected counts come from the expected entries, one slot per palette entry, with pixels
    // of no entry tallied apart.
    std::vector<uint64_t> counts(kPaletteSize, 0);
    uint64_t unmatched = 0;
    for (const int8_t entry : c.entries) {
      if (entry == kNone) {
        ++unmatched;
      } else {
        ++counts[static_cast<size_t>(entry)];
      }
    }
    EXPECT_EQ(grid.counts, counts);
    EXPECT_EQ(grid.unmatched, unmatched);
    // At and ColorAt read cells in row order, at index y * width + x.
    for (int32_t y = 0; y < grid.height; ++y) {
      for (int32_t x = 0; x < grid.width; ++x) {
        EXPECT_EQ(grid.At(x, y), c.entries[static_cast<size_t>(y * c.width + x)]);
        EXPECT_EQ(grid.ColorAt(x, y), c.colors[static_cast<size_t>(y * c.width + x)]);
      }
    }
  }
}

// The saved text spelled out from the grid: the symbols of the entries, CR LF between rows.
std::string TextOf(const EntryGrid& grid, const ConversionSettings& settings) {
  std::string text;
  for (int32_t y = 0; y < grid.height; ++y) {
    if (y > 0) text += "\r\n";
    for (int32_t x = 0; x < grid.width; ++x) {
      // A pixel of no entry adds nothing, and neither does an empty symbol, so the row only gets
      // shorter.
      if (grid.At(x, y) != kNone) text += settings.palette[static_cast<size_t>(grid.At(x, y))].Symbol;
    }
  }
  // SavedTextBytes turns the text into the bytes the conversion saves, so the two can be compared
  // byte for byte.
  return SavedTextBytes(text);
}

// For BMP files read in bands, read whole (run-length rows) and cut short, with and without
// shrinking, matched exactly and by the nearest colour: the grid spells the very text the
// conversion makes, whole or handed over a row at a time, and the pixels of no entry are the ones
// the conversion finds.
TEST(EntryGrid, SpellsTheTextTheConversionMakes) {
  size_t compared = 0;
  for (const testing::ReadableBmp& bmp :
       testing::ReadableBmpsBelow(std::filesystem::path(TY_TEST_DATA_DIR) / "bmpsuite")) {
    SCOPED_TRACE(bmp.name);
    ConversionSettings settings = DefaultSettings();
    // Six entries take the picture's used colours in turn, repeating when it uses fewer. Their
    // symbols are 0 to 2 copies of a letter ("", b, cc, "", e, ff), so entries 0 and 3 vanish from
    // the text.
    settings.colorCountIndex = 6 - kMinColorCount;
    for (size_t i = 0; i < 6; ++i) {
      settings.palette[i].Color = bmp.uses[i % bmp.uses.size()].color;
      settings.palette[i].Symbol = std::string(i % 3, static_cast<char>('a' + i));
    }
    for (const bool shrink : {false, true}) {
      settings.compression = shrink ? ShrinkHorizontally() : Compression();
      // The default rule matches only exact colours, while Nearest(40.0) takes the nearest entry
      // within 40.
      for (const ColorMatchRule& rule : {ColorMatchRule(), Nearest(40.0)}) {
        BmpSource gridSource, onlySource, textSource;
        ASSERT_EQ(gridSource.Open(bmp.bytes.data(), bmp.bytes.size()), PictureError::kNone);
        ASSERT_EQ(onlySource.Open(bmp.bytes.data(), bmp.bytes.size()), PictureError::kNone);
        ASSERT_EQ(textSource.Open(bmp.bytes.data(), bmp.bytes.size()), PictureError::kNone);
        EntryGrid grid, only;
        std::string text;
        UnmatchedPixels found, foundByConversion;
        // At most five pixels of no entry are listed, while count is compared with the grid's full
        // tally.
        found.listLimit = foundByConversion.listLimit = 5;
        ASSERT_EQ(MapToEntries(settings, rule, gridSource, grid), PictureError::kNone);
        Gathered rows;
        ASSERT_EQ(MapRows(settings, rule, onlySource, rows, only, &found), PictureError::kNone);
        ASSERT_EQ(ConvertToSavedText(settings, rule, textSource, text, &foundByConversion),
                  PictureError::kNone);
        EXPECT_EQ(TextOf(grid, settings), text);
        EXPECT_EQ(rows.Entries(only), grid.entries);
        EXPECT_EQ(only.counts, grid.counts);
        // Written as words as the pixels are matched, counted by entry or not.
        for (const bool counted : {true, false}) {
          BmpSource wordsSource;
          ASSERT_EQ(wordsSource.Open(bmp.bytes.data(), bmp.bytes.size()), PictureError::kNone);
          GatheredWords words(counted);
          EntryGrid wordsGrid;
          UnmatchedPixels wordsFound;
          wordsFound.listLimit = 5;
          ASSERT_EQ(MapRows(settings, rule, wordsSource, words, wordsGrid, &wordsFound), PictureError::kNone);
          EXPECT_EQ(words.Bytes(), GatheredWords::Expected(grid));
          // Without counting, the grid of the words pass keeps no counts at all, but it keeps the
          // unmatched tally either way.
          EXPECT_EQ(wordsGrid.counts, counted ? grid.counts : std::vector<uint64_t>());
          EXPECT_EQ(wordsGrid.unmatched, grid.unmatched);
          EXPECT_EQ(wordsFound.count, grid.unmatched);
          // Only positions are compared here; found gets the fuller check of colour, nearest entry
          // and distance below.
          ASSERT_EQ(wordsFound.listed.size(), foundByConversion.listed.size());
          for (size_t i = 0; i < wordsFound.listed.size(); ++i) {
            EXPECT_EQ(std::tie(wordsFound.listed[i].x, wordsFound.listed[i].y),
                      std::tie(foundByConversion.listed[i].x, foundByConversion.listed[i].y));
          }
        }
        EXPECT_EQ(found.count, foundByConversion.count);
        EXPECT_EQ(found.count, grid.unmatched);
        ASSERT_EQ(found.listed.size(), foundByConversion.listed.size());
        for (size_t i = 0; i < found.listed.size(); ++i) {
          const UnmatchedPixel& a = found.listed[i];
          const UnmatchedPixel& b = foundByConversion.listed[i];
          EXPECT_EQ(std::tie(a.x, a.y, a.color, a.nearest, a.distance),
                    std::tie(b.x, b.y, b.color, b.nearest, b.distance));
          // A listed pixel's colour is the grid's cell colour at that place.
          EXPECT_EQ(grid.ColorAt(a.x, a.y), a.color);
        }
        ++compared;
      }
    }
  }
  // More than 100 passes, four per file, show that the corpus was found and read.
  EXPECT_GT(compared, 100u);
}

}  // namespace
}  // namespace ty
