// The palette files written from the settings, read back by the palette reader.

#include "core/palette_writer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/code_page.h"
#include "core/palette_file.h"
#include "core/settings_model.h"

namespace ty {
namespace {

std::string ToUtf8(const std::string& bytes) { return Cp1251ToUtf8(bytes); }

// Settings whose active entries have the given colours (0x00BBGGRR) and symbols "1", "2", ...
ConversionSettings WithColors(const std::vector<uint32_t>& colors) {
  ConversionSettings settings = DefaultSettings();
  settings.colorCountIndex = static_cast<int>(colors.size()) - kMinColorCount;
  for (size_t i = 0; i < colors.size(); ++i) settings.palette[i] = {colors[i], std::to_string(i + 1)};
  return settings;
}

TEST(PaletteWriter, GimpNamesAreQuotedOnlyWhereAReaderWouldLoseSomething) {
  const struct {
    std::string symbol;
    std::string name;
  } kCases[] = {
      {"#", "#"},
      {"ab", "ab"},
      {"a b", "a b"},
      {"a\"b", "a\"b"},
      {"", "\"\""},
      {" ", "\" \""},
      {"x\t", "\"x\t\""},
      {" x", "\" x\""},
      {"\"", "\"\"\""},
      {"\"a\"", "\"\"a\"\""},
      {"a\"", "\"a\"\""},
      {"\xC2\xA0x", "\"\xC2\xA0x\""},
      {"x\xC2\xA0", "\"x\xC2\xA0\""},
  };
  for (const auto& c : kCases) EXPECT_EQ(GimpEntryName(c.symbol), c.name) << "symbol [" << c.symbol << "]";
}

TEST(PaletteWriter, EveryFormatReadsBackAsTheActiveColoursInOrder) {
  // Two entries of one colour stay two rows: the files list entries, not distinct colours.
  const std::vector<uint32_t> colors = {0x302010, 0x0000FF, 0x80FF00, 0x302010, 0xFFFFFF, 0};
  ConversionSettings settings = WithColors(colors);
  settings.palette[colors.size()] = {0x123456, "unused"};  // past the colour count: not written
  const std::vector<uint32_t> rgb = {0x102030, 0xFF0000, 0x00FF80, 0x102030, 0xFFFFFF, 0};
  const struct {
    const char* fileName;
    PaletteText written;
    PaletteFormat format;
  } kCases[] = {
      {"a.gpl", GimpPaletteText(settings, "a", ToUtf8), PaletteFormat::kGimp},
      {"a.hex", HexPaletteText(settings), PaletteFormat::kHex},
      {"a.pal", JascPaletteText(settings), PaletteFormat::kJasc},
      {"a.txt", PaintNetPaletteText(settings), PaletteFormat::kPaintNet},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.fileName);
    ASSERT_EQ(c.written.error, "");
    EXPECT_EQ(DetectPaletteFormat(c.written.text, c.fileName), c.format);
    const PaletteReadResult read = ReadPalette(c.written.text, c.fileName);
    ASSERT_EQ(read.error, "");
    std::vector<uint32_t> back;
    for (const PaletteColor& color : read.colors) back.push_back(color.rgb);
    EXPECT_EQ(back, rgb);
  }
}

TEST(PaletteWriter, AnEntryNoPixelCanMatchIsRefusedInEveryFormat) {
  ConversionSettings settings = WithColors({0x000000, 0x01FFFFFF, 0xFFFFFF});
  settings.palette[3] = {0xFF000000, "x"};  // past the colour count: no matter
  for (const PaletteText& written : {GimpPaletteText(settings, "a", ToUtf8), HexPaletteText(settings),
                                     JascPaletteText(settings), PaintNetPaletteText(settings)}) {
    EXPECT_EQ(written.text, "");
    EXPECT_NE(written.error.find("entry 2 "), std::string::npos) << written.error;
  }
  settings.palette[1].Color = 0xFFFFFF;
  EXPECT_EQ(HexPaletteText(settings).error, "");
}

// What --export-palette takes: the names of the formats written here, and no other.
TEST(IsPaletteExportFormat, TakesTheFormatsWrittenAndNoOther) {
  for (const char* written : {"gpl", "hex", "pal", "paintnet"})
    EXPECT_TRUE(IsPaletteExportFormat(written)) << written;
  for (const char* other : {"riff", "", "GPL", "jasc", "txt", "hex "})
    EXPECT_FALSE(IsPaletteExportFormat(other)) << other;
}

}  // namespace
}  // namespace ty
