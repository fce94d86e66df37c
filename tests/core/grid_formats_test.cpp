/*
 * Checks the CSV and JSON files made from a grid of palette entries, both from a whole grid by
 * GridAsCsv and GridAsJson and from a picture as it is read by ConvertToGrid. Hand-built grids pin
 * down quoting, escaping, empty symbols, pixels of no entry, and grids of no rows or no columns.
 * Made-up pictures and a BMP corpus then show that the row-by-row output equals the whole-grid
 * output, and that pixels of no entry are found as ConvertToSavedText finds them. A sink of chunks
 * checks that a large file arrives in pieces of whole rows and that refusing a piece stops the
 * reading, and the format names and extensions come last.
 */
#include "core/grid_formats.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <tuple>
#include <vector>

#include "core/picture_colors.h"
#include "tests/support/bmp_corpus.h"
#include "tests/support/bmp_writer.h"

namespace ty {
namespace {

constexpr int8_t kNone = EntryGrid::kNone;

// A grid built by hand, with counts tallied per entry over kPaletteSize slots and pixels of no
// entry counted as unmatched. Every cell colour is left 0, since the key's colours come from the
// settings.
EntryGrid GridOf(int32_t width, int32_t height, std::vector<int8_t> entries) {
  EntryGrid grid;
  grid.width = width;
  grid.height = height;
  grid.counts.assign(kPaletteSize, 0);
  for (const int8_t entry : entries) {
    if (entry == kNone) {
      ++grid.unmatched;
    } else {
      ++grid.counts[static_cast<size_t>(entry)];
    }
  }
  grid.entries = std::move(entries);
  grid.colors.assign(grid.entries.size(), 0);
  return grid;
}

// Symbols as the settings hold them, in code page 1251.
ConversionSettings SettingsWithSymbols(const std::vector<std::string>& symbols) {
  ConversionSettings settings = DefaultSettings();
  for (size_t i = 0; i < symbols.size(); ++i) {
    settings.palette[i].Symbol = symbols[i];
    // Entry i gets colour Rgb(i * 16, 0x80, 0xFF), so entry 2 is written as #2080FF and entry 8 as
    // #8080FF in the JSON key.
    settings.palette[i].Color = Rgb(static_cast<uint32_t>(i * 16), 0x80, 0xFF);
  }
  return settings;
}

const std::vector<std::string> kSymbols = {
    "#",       // 0
    "ab",      // 1: more than one character
    "",        // 2: empty
    ",",       // 3: a comma
    "\"",      // 4: a double quote
    "\xC6",    // 5: Ж in code page 1251
    "a\r\nb",  // 6: a line break
    " \\",     // 7: a blank and a backslash
    "\x01\t",  // 8: control characters
};

struct CsvCase {
  const char* name;
  EntryGrid grid;
  std::string csv;
};

// Every record ends in CR LF, the last one too. A field holding a comma, a quote or a line break
// is quoted, with its quotes doubled. A lone empty field is quoted as well, so a one-column record
// of nothing differs from a record of no fields, while empty fields among others stay bare. Code
// page 1251 bytes come out as UTF-8, and blanks, backslashes and control characters stay as they
// are.
TEST(GridFormats, CsvHoldsEverySymbolExactly) {
  const CsvCase cases[] = {
      {"plain, long and empty symbols, a pixel of no entry", GridOf(3, 2, {0, 1, 2, 2, kNone, 0}),
       "#,ab,\r\n,,#\r\n"},
      {"a comma, a quote, a line break: quoted", GridOf(3, 1, {3, 4, 6}), "\",\",\"\"\"\",\"a\r\nb\"\r\n"},
      {"Cyrillic as UTF-8, blanks and backslash as they are", GridOf(3, 1, {5, 7, 8}),
       "\xD0\x96, \\,\x01\t\r\n"},
      {"a column of empty fields: each one quoted", GridOf(1, 3, {2, 0, kNone}), "\"\"\r\n#\r\n\"\"\r\n"},
      {"rows of no pixels: empty records", GridOf(0, 2, {}), "\r\n\r\n"},
      {"no rows: nothing", GridOf(4, 0, {}), ""},
  };
  const ConversionSettings settings = SettingsWithSymbols(kSymbols);
  for (const CsvCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(GridAsCsv(c.grid, settings), c.csv);
  }
}

// Rows are arrays of JSON strings, with null for a pixel of no entry. The key lists only the
// entries used, in entry order, each with its colour and count. Here entries 0, 1 and 3 are unused
// and left out, and entry 4, met twice, has count 2.
TEST(GridFormats, JsonEscapesSymbolsAndKeysTheEntriesUsed) {
  const ConversionSettings settings = SettingsWithSymbols(kSymbols);
  const EntryGrid grid = GridOf(4, 2, {4, 7, kNone, 8, 5, 6, 2, 4});
  EXPECT_EQ(GridAsJson(grid, settings),
            "{\n"
            "  \"width\": 4,\n"
            "  \"height\": 2,\n"
            "  \"rows\": [\n"
            "    [\"\\\"\", \" \\\\\", null, \"\\u0001\\t\"],\n"
            "    [\"\xD0\x96\", \"a\\r\\nb\", \"\", \"\\\"\"]\n"
            "  ],\n"
            "  \"key\": [\n"
            "    {\"symbol\": \"\", \"color\": \"#2080FF\", \"count\": 1},\n"
            "    {\"symbol\": \"\\\"\", \"color\": \"#4080FF\", \"count\": 2},\n"
            "    {\"symbol\": \"\xD0\x96\", \"color\": \"#5080FF\", \"count\": 1},\n"
            "    {\"symbol\": \"a\\r\\nb\", \"color\": \"#6080FF\", \"count\": 1},\n"
            "    {\"symbol\": \" \\\\\", \"color\": \"#7080FF\", \"count\": 1},\n"
            "    {\"symbol\": \"\\u0001\\t\", \"color\": \"#8080FF\", \"count\": 1}\n"
            "  ]\n"
            "}\n");
}

// No rows give an empty rows array, rows of no pixels give empty arrays, and a grid whose only
// pixel has no entry gives an empty key.
TEST(GridFormats, JsonOfNoPixels) {
  const ConversionSettings settings = SettingsWithSymbols(kSymbols);
  EXPECT_EQ(GridAsJson(GridOf(3, 0, {}), settings),
            "{\n  \"width\": 3,\n  \"height\": 0,\n  \"rows\": [],\n  \"key\": []\n}\n");
  EXPECT_EQ(GridAsJson(GridOf(0, 2, {}), settings),
            "{\n  \"width\": 0,\n  \"height\": 2,\n  \"rows\": [\n    [],\n    []\n  ],\n  \"key\": []\n}\n");
  EXPECT_EQ(GridAsJson(GridOf(1, 1, {kNone}), settings),
            "{\n  \"width\": 1,\n  \"height\": 1,\n  \"rows\": [\n    [null]\n  ],\n  \"key\": []\n}\n");
}

// A picture large enough that the room for its rows is grown as they are written, whose last rows
// take far more bytes than its first: the file is whole, for symbols written as words and longer.
TEST(GridFormats, RowsThatTakeMoreAsTheyGo) {
  // The second symbol is tried at two lengths, six and twelve bytes.
  for (const std::string longSymbol : {"bbbbbb", "cccccccccccc"}) {
    SCOPED_TRACE(longSymbol);
    ConversionSettings settings = SettingsWithSymbols({"a", longSymbol});
    Image picture;
    picture.width = 700;
    picture.height = 500;
    std::string csv;
    for (int32_t y = 0; y < picture.height; ++y) {
      for (int32_t x = 0; x < picture.width; ++x) {
        // The first 100 rows are all entry 0; after them every pixel is entry 1 except where (x +
        // y) % 7 is 0, so later rows take far more bytes.
        const size_t entry = y >= 100 && (x + y) % 7 != 0 ? 1 : 0;
        picture.pixels.push_back(settings.palette[entry].Color);
        csv += (x > 0 ? "," : "") + settings.palette[entry].Symbol;
      }
      csv += "\r\n";
    }
    ImageSource source(picture);
    std::string written, json;
    // The CSV is checked against the text built above, and the JSON against GridAsJson of the
    // whole grid mapped from the same source.
    ASSERT_EQ(ConvertToGrid(settings, ColorMatchRule(), source, GridFormat::kCsv, written, nullptr),
              PictureError::kNone);
    EXPECT_EQ(written, csv);
    EntryGrid grid;
    ASSERT_EQ(MapToEntries(settings, ColorMatchRule(), source, grid), PictureError::kNone);
    ASSERT_EQ(ConvertToGrid(settings, ColorMatchRule(), source, GridFormat::kJson, json, nullptr),
              PictureError::kNone);
    EXPECT_EQ(json, GridAsJson(grid, settings));
  }
}

// Written as the picture is read, a row at a time, the files are those of the whole grid: for BMP
// files read in bands, read whole and cut short, with symbols short and long, one column wide after
// shrinking, and with pixels of no entry found (and listed) as the conversion finds them.
TEST(GridFormats, WrittenAsThePictureIsReadAsFromTheWholeGrid) {
  size_t compared = 0;
  for (const testing::ReadableBmp& bmp :
       testing::ReadableBmpsBelow(std::filesystem::path(TY_TEST_DATA_DIR) / "bmpsuite")) {
    SCOPED_TRACE(bmp.name);
    for (const bool longSymbols : {false, true}) {
      // Seven entries take the picture's used colours in turn; with longSymbols each symbol
      // becomes i + 3 copies of a letter, 3 to 9 bytes, in place of kSymbols.
      ConversionSettings settings = SettingsWithSymbols(kSymbols);
      settings.colorCountIndex = 7 - kMinColorCount;
      for (size_t i = 0; i < 7; ++i) {
        settings.palette[i].Color = bmp.uses[i % bmp.uses.size()].color;
        if (longSymbols) settings.palette[i].Symbol = std::string(i + 3, static_cast<char>('a' + i));
      }
      // Factor 0 means no shrinking; otherwise horizontalFactorIndex is factor / 2 - 1, so 2 gives
      // index 0 and 16 gives index 7.
      for (const int32_t factor : {0, 2, 16}) {
        settings.compression = Compression();
        if (factor > 0) {
          settings.compression.shrink = settings.compression.horizontal = true;
          settings.compression.horizontalFactorIndex = factor / 2 - 1;
        }
        BmpSource whole, csvSource, jsonSource, textSource;
        ASSERT_EQ(whole.Open(bmp.bytes.data(), bmp.bytes.size()), PictureError::kNone);
        ASSERT_EQ(textSource.Open(bmp.bytes.data(), bmp.bytes.size()), PictureError::kNone);
        ASSERT_EQ(csvSource.Open(bmp.bytes.data(), bmp.bytes.size()), PictureError::kNone);
        ASSERT_EQ(jsonSource.Open(bmp.bytes.data(), bmp.bytes.size()), PictureError::kNone);
        EntryGrid grid;
        ASSERT_EQ(MapToEntries(settings, ColorMatchRule(), whole, grid), PictureError::kNone);
        // csv starts with text in it, so the check against GridAsCsv shows that ConvertToGrid
        // replaces that text rather than appending to it.
        std::string csv = "left over", json;
        UnmatchedPixels unmatched, foundByConversion;
        unmatched.listLimit = foundByConversion.listLimit = 5;
        ASSERT_EQ(ConvertToGrid(settings, ColorMatchRule(), csvSource, GridFormat::kCsv, csv, &unmatched),
                  PictureError::kNone);
        std::string text;
        ASSERT_EQ(ConvertToSavedText(settings, ColorMatchRule(), textSource, text, &foundByConversion),
                  PictureError::kNone);
        ASSERT_EQ(ConvertToGrid(settings, ColorMatchRule(), jsonSource, GridFormat::kJson, json, nullptr),
                  PictureError::kNone);
        EXPECT_EQ(csv, GridAsCsv(grid, settings));
        EXPECT_EQ(json, GridAsJson(grid, settings));
        EXPECT_EQ(unmatched.count, grid.unmatched);
        EXPECT_EQ(unmatched.count, foundByConversion.count);
        ASSERT_EQ(unmatched.listed.size(), foundByConversion.listed.size());
        for (size_t i = 0; i < unmatched.listed.size(); ++i) {
          const UnmatchedPixel& a = unmatched.listed[i];
          const UnmatchedPixel& b = foundByConversion.listed[i];
          // These pixels are compared by position, colour and nearest entry, without distance.
          EXPECT_EQ(std::tie(a.x, a.y, a.color, a.nearest), std::tie(b.x, b.y, b.color, b.nearest));
        }
        ++compared;
      }
    }
  }
  // More than 100 passes, six per file, show that the corpus was read.
  EXPECT_GT(compared, 100u);
}

// Chunks as a file takes them, the first `refuseAt` of them at most.
class Chunks final : public TextSink {
 public:
  // The default SIZE_MAX refuses nothing, while refuseAt 1 takes one chunk and refuses the second.
  explicit Chunks(size_t refuseAt = SIZE_MAX) : refuseAt_(refuseAt) {}
  bool Take(std::string_view chunk) override {
    // Refuses once refuseAt_ chunks are held, leaving taken as it was.
    if (taken.size() == refuseAt_) return false;
    taken.emplace_back(chunk);
    return true;
  }
  std::vector<std::string> taken;

 private:
  const size_t refuseAt_;
};

// A source that counts the rows it gave.
class Counted final : public PictureSource {
 public:
  // Forwards every call to source_ and counts the rows asked of Decode; rows read through
  // ReadWhole are not counted.
  explicit Counted(PictureSource& source) : source_(source) {}
  int32_t Width() const override { return source_.Width(); }
  int32_t Height() const override { return source_.Height(); }
  bool InBands() const override { return source_.InBands(); }
  void Decode(int32_t first, int32_t count, uint32_t* dst) override {
    rows += count;
    source_.Decode(first, count, dst);
  }
  PictureError ReadWhole(Image& picture) override { return source_.ReadWhole(picture); }
  int64_t rows = 0;

 private:
  // Held by reference, so the wrapped source must outlive this one.
  PictureSource& source_;
};

// A file of many megabytes goes to its sink in chunks of about a megabyte, each of whole rows, that
// make up the very file made whole; a sink that refuses a chunk stops the matching of the rows.
TEST(GridFormats, HandedOverInChunksOfWholeRows) {
  // 1500 x 800 pixels cycling through the colours of entries 0 to 6, and the colour count is set
  // to 7, so every pixel matches an entry.
  Image picture;
  picture.width = 1500;
  picture.height = 800;
  for (int32_t i = 0; i < picture.width * picture.height; ++i)
    picture.pixels.push_back(Rgb(static_cast<uint32_t>(i % 7 * 16), 0x80, 0xFF));
  const std::vector<uint8_t> file = testing::WriteBmp24(picture);
  ConversionSettings settings = SettingsWithSymbols(kSymbols);
  settings.colorCountIndex = 7 - kMinColorCount;
  for (const GridFormat format : {GridFormat::kCsv, GridFormat::kJson}) {
    SCOPED_TRACE(format == GridFormat::kCsv ? "csv" : "json");
    BmpSource wholeSource, chunkedSource;
    ASSERT_EQ(wholeSource.Open(file.data(), file.size()), PictureError::kNone);
    ASSERT_EQ(chunkedSource.Open(file.data(), file.size()), PictureError::kNone);
    std::string whole;
    ASSERT_EQ(ConvertToGrid(settings, ColorMatchRule(), wholeSource, format, whole, nullptr),
              PictureError::kNone);
    // The whole file must exceed 4 MiB so that it spans several chunks.
    ASSERT_GT(whole.size(), size_t{4} << 20);
    Chunks chunks;
    const SinkOutcome all = ConvertToGrid(settings, ColorMatchRule(), chunkedSource, format, chunks, nullptr);
    EXPECT_EQ(all.source, PictureError::kNone);
    EXPECT_FALSE(all.refused);
    std::string joined;
    for (size_t i = 0; i < chunks.taken.size(); ++i) {
      const std::string& chunk = chunks.taken[i];
      // Each chunk stays under 1 MiB plus 100000 bytes, and every chunk but the last ends at the
      // end of a row: CR LF in CSV, a row's closing "] in JSON.
      EXPECT_LT(chunk.size(), (size_t{1} << 20) + 100000);
      if (i + 1 < chunks.taken.size()) {
        EXPECT_EQ(chunk.substr(chunk.size() - 2), format == GridFormat::kCsv ? "\r\n" : "\"]");
      }
      joined += chunk;
    }
    EXPECT_GT(chunks.taken.size(), 3u);
    EXPECT_EQ(joined, whole);

    // Refusing the second chunk must end the run early: the outcome is refused with no source
    // error, and fewer rows than the picture's height were decoded.
    BmpSource refusedSource;
    ASSERT_EQ(refusedSource.Open(file.data(), file.size()), PictureError::kNone);
    Counted counted(refusedSource);
    Chunks refusing(1);
    const SinkOutcome refused = ConvertToGrid(settings, ColorMatchRule(), counted, format, refusing, nullptr);
    EXPECT_EQ(refused.source, PictureError::kNone);
    EXPECT_TRUE(refused.refused);
    EXPECT_EQ(refusing.taken.size(), 1u);
    EXPECT_LT(counted.rows, picture.height);
  }
}

// The names --format takes and the extensions of the files, for each format, both ways.
TEST(GridFormatNamed, NamesEachFormatAndItsExtension) {
  const std::tuple<GridFormat, const char*, const char*> formats[] = {{GridFormat::kText, "text", ".txt"},
                                                                      {GridFormat::kCsv, "csv", ".csv"},
                                                                      {GridFormat::kJson, "json", ".json"}};
  for (const auto& [format, name, extension] : formats) {
    EXPECT_EQ(GridFormatNamed(name), format) << name;
    EXPECT_EQ(GridFormatExtension(format), extension) << name;
  }
  // Names match exactly, so an extension, another case or a trailing blank is unknown, and so is
  // the empty name.
  for (const char* unknown : {"", "txt", "TEXT", "xml", "csv "})
    EXPECT_FALSE(GridFormatNamed(unknown)) << unknown;
}

}  // namespace
}  // namespace ty
