// Palette files of every format read into colours, told apart by content first and name second.

#include "core/palette_file.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace ty {
namespace {

struct ReadCase {
  const char* label;
  std::string bytes;
  const char* fileName;
  PaletteFormat format;
  std::vector<uint32_t> colours;
  std::vector<std::string> names;  // empty: not checked
};

// A RIFF palette as Windows writes it: "RIFF" size "PAL " then a "data" chunk holding a LOGPALETTE.
std::string RiffPalette(const std::vector<uint32_t>& colours) {
  const auto le = [](uint32_t value, int bytes) {
    std::string out;
    for (int i = 0; i < bytes; ++i) out += static_cast<char>(value >> (8 * i) & 0xFF);
    return out;
  };
  std::string data = le(0x300, 2) + le(static_cast<uint32_t>(colours.size()), 2);
  for (uint32_t rgb : colours)
    data += std::string{char(rgb >> 16), char(rgb >> 8 & 0xFF), char(rgb & 0xFF), '\0'};
  const std::string chunk = "data" + le(static_cast<uint32_t>(data.size()), 4) + data;
  return "RIFF" + le(static_cast<uint32_t>(4 + chunk.size()), 4) + "PAL " + chunk;
}

TEST(ReadPalette, ReadsEachFormatInTheFilesOrderKeepingRepeats) {
  const std::vector<ReadCase> cases = {
      {"gimp, tabs and spaces, comments, UTF-8 names",
       "GIMP Palette\nName: Test\nColumns: 4\n#\n# a comment\n255   0   0\tRed\n  0 128 255 Небо синее\n"
       "\t1\t2\t3 \"a b\" \n255 0 0\tRed again\n",
       "x.gpl",
       PaletteFormat::kGimp,
       {0xFF0000, 0x0080FF, 0x010203, 0xFF0000},
       {"Red", "Небо синее", "\"a b\"", "Red again"}},
      {"gimp, CR LF, no names",
       "GIMP Palette\r\nName: x\r\n10 20 30\r\n40 50 60\r\n",
       "whatever.txt",
       PaletteFormat::kGimp,
       {0x0A141E, 0x28323C},
       {"", ""}},
      {"lospec hex, with and without #",
       "ff0000\n#00FF00\r\n\n0000fF\n",
       "p.hex",
       PaletteFormat::kHex,
       {0xFF0000, 0x00FF00, 0x0000FF},
       {}},
      {"hex by content despite the extension",
       "123456\nabcdef\n",
       "colours.gpl",
       PaletteFormat::kHex,
       {0x123456, 0xABCDEF},
       {}},
      {"jasc, CR LF",
       "JASC-PAL\r\n0100\r\n3\r\n255 0 0\r\n0 255 0\r\n0 0 255\r\n",
       "p.pal",
       PaletteFormat::kJasc,
       {0xFF0000, 0x00FF00, 0x0000FF},
       {}},
      {"jasc, LF, repeat",
       "JASC-PAL\n0100\n2\n1 2 3\n1 2 3\n",
       "p.pal",
       PaletteFormat::kJasc,
       {0x010203, 0x010203},
       {}},
      {"paint.net, comments, alpha ignored",
       ";paint.net Palette File\n;Colors: 2\n;\nFFFF0000\n80112233\n",
       "p.txt",
       PaletteFormat::kPaintNet,
       {0xFF0000, 0x112233},
       {}},
      {"riff",
       RiffPalette({0xFF0000, 0x00FF00, 0x123456}),
       "p.pal",
       PaletteFormat::kRiff,
       {0xFF0000, 0x00FF00, 0x123456},
       {}},
      {"UTF-8 mark before the header",
       "\xEF\xBB\xBFGIMP Palette\n1 2 3 x\n",
       "a",
       PaletteFormat::kGimp,
       {0x010203},
       {"x"}},
  };
  for (const ReadCase& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(DetectPaletteFormat(c.bytes, c.fileName), c.format);
    const PaletteReadResult read = ReadPalette(c.bytes, c.fileName);
    EXPECT_EQ(read.error, "");
    std::vector<uint32_t> colours;
    std::vector<std::string> names;
    for (const PaletteColor& colour : read.colors) {
      colours.push_back(colour.rgb);
      names.push_back(colour.name);
    }
    EXPECT_EQ(colours, c.colours);
    if (!c.names.empty()) {
      EXPECT_EQ(names, c.names);
    }
  }
}

TEST(ReadPalette, ToldByExtensionOnlyWhenTheContentDoesNotTell) {
  // A file with no colour row says nothing by its content: its name decides which reader refuses it.
  EXPECT_EQ(DetectPaletteFormat("", "a.gpl"), PaletteFormat::kGimp);
  EXPECT_EQ(DetectPaletteFormat("", "a.PAL"), PaletteFormat::kJasc);
  EXPECT_EQ(DetectPaletteFormat("", "a.txt"), PaletteFormat::kPaintNet);
  EXPECT_EQ(DetectPaletteFormat("", "a.hex"), PaletteFormat::kHex);
  EXPECT_EQ(DetectPaletteFormat("GIMP Palette\n", "a.hex"), PaletteFormat::kGimp);
  EXPECT_EQ(DetectPaletteFormat("JASC-PAL\n", "a.gpl"), PaletteFormat::kJasc);
  EXPECT_EQ(DetectPaletteFormat(RiffPalette({1}), "a.hex"), PaletteFormat::kRiff);
}

TEST(ReadPalette, RefusesMalformedFilesNamingTheLineAndWhatIsWrong) {
  const struct {
    std::string bytes;
    const char* fileName;
    std::string error;
  } cases[] = {
      {"GIMP Palette\n1 2 3 a\n1 2\n", "a.gpl", "line 3: expected three numbers R G B"},
      {"GIMP Palette\n1 2 3 a\n1 256 3 b\n", "a.gpl", "line 3: 256 is outside 0-255"},
      {"GIMP Palette\n-1 2 3 a\n", "a.gpl", "line 2: -1 is outside 0-255"},
      {"GIMP Palette\n1 x 3 a\n", "a.gpl", "line 2: 'x' is not a number (expected R G B)"},
      {"GIMP Palette\nName: empty\n# nothing\n", "a.gpl", "the palette holds no colour"},
      {"GIMP Palettes\n1 2 3\n", "a.gpl", "line 1: expected the header 'GIMP Palette'"},
      {"ff0000\nff00\n", "a.hex", "line 2: expected a colour RRGGBB or #RRGGBB, not 'ff00'"},
      {"", "a.hex", "the palette holds no colour"},
      {"JASC-PAL\n0200\n1\n1 2 3\n", "a.pal", "line 2: expected the version '0100'"},
      {"JASC-PAL\n0100\n3\n1 2 3\n4 5 6\n", "a.pal", "line 3: the file says 3 colours but holds 2"},
      {"JASC-PAL\n0100\n1\n1 2 300\n", "a.pal", "line 4: 300 is outside 0-255"},
      {"JASC-PAL\n0100\n0\n", "a.pal", "the palette holds no colour"},
      {";c\nFF112233\nGG112233\n", "a.txt", "line 3: expected a colour AARRGGBB, not 'GG112233'"},
      {RiffPalette({1, 2}).substr(0, 28), "a.pal", "the RIFF palette has no complete data chunk"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bytes);
    const PaletteReadResult read = ReadPalette(c.bytes, c.fileName);
    EXPECT_EQ(read.error, c.error);
    EXPECT_TRUE(read.colors.empty());
  }
}

TEST(PaletteFormatName, NamesEachFormatAsTheCommandLineDoesBothWays) {
  const std::pair<PaletteFormat, const char*> names[] = {{PaletteFormat::kGimp, "gpl"},
                                                         {PaletteFormat::kHex, "hex"},
                                                         {PaletteFormat::kJasc, "pal"},
                                                         {PaletteFormat::kPaintNet, "paintnet"},
                                                         {PaletteFormat::kRiff, "riff"}};
  for (const auto& [format, name] : names) {
    EXPECT_EQ(PaletteFormatName(format), name);
    EXPECT_EQ(PaletteFormatNamed(name), format) << name;
  }
  for (const char* unknown : {"", "GPL", "jasc", "gimp", "pal ", "paint.net"}) {
    EXPECT_FALSE(PaletteFormatNamed(unknown)) << unknown;
  }
}

}  // namespace
}  // namespace ty
