// ty-convert --make-settings --palette: a TY.ini from the palette files paint programs and palette
// sites write, run as a user runs it.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/make_settings.h"
#include "core/settings_model.h"
#include "tests/support/ini_settings.h"
#include "tests/support/whole_files.h"
#include "tests/tools/tool_run.h"

namespace fs = std::filesystem;

namespace ty::testing {
namespace {

class TyConvertPaletteFile : public ToolTest {
 public:
  using ToolTest::Run;  // the sweep over a folder of palettes runs the tool from a helper

 protected:
  TyConvertPaletteFile() : ToolTest("ty-convert-palette-file-test-") {}

  fs::path File(const std::string& name, const std::string& bytes) {
    WriteAll(dir_ / name, bytes);
    return dir_ / name;
  }
};

// Equality needs both the colour and the symbol to match, so a right colour with the wrong symbol
// still fails a test.
struct Entry {
  uint32_t rgb;  // 0xRRGGBB, as palette files write it
  std::string symbol;
  bool operator==(const Entry& other) const { return rgb == other.rgb && symbol == other.symbol; }
};

// Lets gtest print an Entry in failure messages as six hex digits and the symbol, e.g. {00FF00
// 'b'}; hex[8] holds the six digits and the terminating NUL.
std::ostream& operator<<(std::ostream& out, const Entry& entry) {
  char hex[8];
  std::snprintf(hex, sizeof hex, "%06X", entry.rgb);
  return out << "{" << hex << " '" << entry.symbol << "'}";
}

// The active entries of a TY.ini's text.
std::vector<Entry> Entries(const std::string& ini) {
  const ConversionSettings settings = SettingsOfIni(ini);
  std::vector<Entry> entries;
  // Only the first ColorCount entries are read, in the order the INI lists them.
  for (int i = 0; i < ColorCount(settings); ++i) {
    const ColorEntry& e = settings.palette[static_cast<size_t>(i)];
    // The settings keep colours as 0x00BBGGRR, so the low and high bytes are swapped to compare
    // with palette files: Color 0xFF0000 gives (0)<<16 | 0 | 0xFF = 0x0000FF, blue.
    entries.push_back(Entry{(e.Color & 0xFF) << 16 | (e.Color & 0xFF00) | e.Color >> 16, e.Symbol});
  }
  return entries;
}

std::vector<Entry> WithBuiltInSymbols(const std::vector<uint32_t>& colours) {
  std::vector<Entry> entries;
  // The i-th distinct colour gets the i-th character of kBuiltInSymbols, the symbols expected when
  // no symbol option is given.
  for (size_t i = 0; i < colours.size(); ++i)
    entries.push_back(Entry{colours[i], std::string(1, kBuiltInSymbols[i])});
  return entries;
}

// The JASC file a paint program writes: CR LF, header, version, count, then the rows.
std::string Jasc(const std::vector<uint32_t>& colours) {
  // The count line counts every row, duplicates included; a row such as 0x102030 is written "16 32
  // 48".
  std::string text = "JASC-PAL\r\n0100\r\n" + std::to_string(colours.size()) + "\r\n";
  for (uint32_t c : colours)
    text += std::to_string(c >> 16) + " " + std::to_string(c >> 8 & 0xFF) + " " + std::to_string(c & 0xFF) +
            "\r\n";
  return text;
}

// A Paint.NET palette: its comment header, then AARRGGBB rows.
std::string PaintNet(const std::vector<uint32_t>& colours) {
  // Each row is "FF" (opaque alpha) then RRGGBB, e.g. 0x102030 becomes "FF102030"; row[16] fits
  // those eight digits, CR LF and NUL.
  std::string text =
      ";paint.net Palette File\r\n;Downloaded from somewhere\r\n;Colors: " + std::to_string(colours.size()) +
      "\r\n";
  char row[16];
  for (uint32_t c : colours) {
    std::snprintf(row, sizeof row, "FF%06X\r\n", c);
    text += row;
  }
  return text;
}

// A RIFF palette: "RIFF" size "PAL ", a "data" chunk holding a LOGPALETTE (0x300, count, R G B flags).
std::string Riff(const std::vector<uint32_t>& colours) {
  // Writes the low `bytes` bytes of value, least significant first: le(0x300, 2) gives 0x00 then
  // 0x03.
  const auto le = [](uint32_t value, int bytes) {
    std::string out;
    for (int i = 0; i < bytes; ++i) out += static_cast<char>(value >> (8 * i) & 0xFF);
    return out;
  };
  std::string data = le(0x300, 2) + le(static_cast<uint32_t>(colours.size()), 2);
  // Each palette entry is R, G, B and a zero flags byte.
  for (uint32_t c : colours) data += std::string{char(c >> 16), char(c >> 8 & 0xFF), char(c & 0xFF), '\0'};
  const std::string chunk = "data" + le(static_cast<uint32_t>(data.size()), 4) + data;
  // The RIFF size covers "PAL " and the chunk but not "RIFF" or the size field itself: with five
  // colours data is 4 + 20 = 24 bytes, the chunk 8 + 24 = 32, so the size is 36.
  return "RIFF" + le(static_cast<uint32_t>(4 + chunk.size()), 4) + "PAL " + chunk;
}

// Red appears twice in every file, so each format must drop the later duplicate and keep
// first-seen order. The GIMP text mixes tabs and spaces, named and unnamed rows, a comment and
// Name/Columns headers. The hex file mixes case and a leading '#'.
TEST_F(TyConvertPaletteFile, EachFormatGivesItsColoursInOrderEachOnceWithTheBuiltInSymbols) {
  const std::vector<uint32_t> colours = {0xFF0000, 0x00FF00, 0xFF0000, 0x0000FF, 0x102030};
  const std::vector<uint32_t> distinct = {0xFF0000, 0x00FF00, 0x0000FF, 0x102030};
  const struct {
    const char* name;
    std::string bytes;
  } files[] = {
      {"a.gpl",
       "GIMP Palette\nName: t\nColumns: 2\n# c\n255 0 0\tRed\n  0 255 0 Green\n255\t0\t0 Red\n0 0 255\n16 32 "
       "48 x\n"},
      {"a.hex", "ff0000\n#00FF00\nFF0000\n0000ff\n102030\n"},
      {"a.pal", Jasc(colours)},
      {"a.txt", PaintNet(colours)},
      {"riff.pal", Riff(colours)},
  };
  for (const auto& file : files) {
    SCOPED_TRACE(file.name);
    const Outcome o = Run({"--make-settings", "--palette", File(file.name, file.bytes).string()});
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(Entries(o.out), WithBuiltInSymbols(distinct));
  }
}

// The sixth GIMP row repeats red and is dropped, leaving five entries. From names: quotes are
// removed but inner spaces kept, an empty quoted name gives an empty symbol, the UTF-8 Ж becomes
// the single byte 0xC6, and a name with spaces is kept whole.
TEST_F(TyConvertPaletteFile, SymbolsComeFromTheOptionTheNamesOrTheStartFile) {
  const fs::path gpl = File("n.gpl",
                            "GIMP Palette\n255 0 0 R\n0 255 0 \" g \"\n0 0 255 \"\"\n255 255 255 Ж\n"
                            "1 1 1 long name\n255 0 0 ignored\n");
  const fs::path start = File("start.ini",
                              "[OTHER]\r\nSetFocAftConv=1\r\n[COLORS]\r\nColors_Numb=0\r\n"
                              "Color[1].Color=16711680\r\nColor[1].Symbol=B\r\nColor[2].Color=65793\r\n"
                              "Color[2].Symbol=q\r\n");
  const struct {
    std::vector<std::string> args;
    std::vector<Entry> entries;
  } cases[] = {
      {{"--symbols", "abcde"},
       {{0xFF0000, "a"}, {0x00FF00, "b"}, {0x0000FF, "c"}, {0xFFFFFF, "d"}, {0x010101, "e"}}},
      {{"--symbols-from-names"},
       {{0xFF0000, "R"}, {0x00FF00, " g "}, {0x0000FF, ""}, {0xFFFFFF, "\xC6"}, {0x010101, "long name"}}},
      {{"--max-colors", "2", "--symbols", "xy"}, {{0xFF0000, "x"}, {0x00FF00, "y"}}},
      // The start file's blue (0x0000FF, written 0x00BBGGRR) keeps B; new colours skip B.
      {{"-s", start.string(), "--symbols", "ABCD"},
       {{0xFF0000, "A"}, {0x00FF00, "C"}, {0x0000FF, "B"}, {0xFFFFFF, "D"}, {0x010101, "q"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args[0]);
    std::vector<std::string> args = {"--make-settings", "--palette", gpl.string()};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const Outcome o = Run(args);
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(Entries(o.out), c.entries);
    // Only the start-file case checks that the start file's other sections are carried into the
    // output.
    if (c.args[0] == "-s") {
      EXPECT_NE(o.out.find("SetFocAftConv=1"), std::string::npos) << o.out;
    }
  }
}

TEST_F(TyConvertPaletteFile, RefusesABadPaletteNamingTheFileAndWritesNothing) {
  std::string big = "GIMP Palette\n";
  // Rows "0 0 0" to "50 0 0" give 51 distinct reds, one more than the limit.
  for (int i = 0; i < 51; ++i) big += std::to_string(i) + " 0 0 c\n";
  const struct {
    const char* name;
    std::string bytes;
    std::vector<std::string> extra;
    std::string reason;
  } cases[] = {
      {"big.gpl", big, {}, "big.gpl: 51 distinct colours, more than 50"},
      {"row.gpl", "GIMP Palette\n1 2 3\n4 5\n", {}, "row.gpl: line 3: expected three numbers R G B"},
      {"range.pal", "JASC-PAL\n0100\n1\n1 2 256\n", {}, "range.pal: line 4: 256 is outside 0-255"},
      {"empty.hex", "\n\n", {}, "empty.hex: the palette holds no colour"},
      {"name.gpl",
       "GIMP Palette\n1 2 3 ok\n4 5 6 \xE4\xB8\xAD\n",
       {"--symbols-from-names"},
       "name.gpl: line 3 (\xE4\xB8\xAD): its name holds a character the ANSI code page (1251) cannot hold"},
      {"missing.gpl", "", {}, "missing.gpl: cannot read the palette"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path path = dir_ / c.name;
    // missing.gpl is never written, so the tool must fail to read it; the other cases write their
    // bytes first.
    if (std::string(c.name) != "missing.gpl") File(c.name, c.bytes);
    std::vector<std::string> args = {"--make-settings", "--palette", path.string(), "-o",
                                     (dir_ / "out.ini").string()};
    args.insert(args.end(), c.extra.begin(), c.extra.end());
    const Outcome o = Run(args);
    EXPECT_EQ(o.status, 1);
    EXPECT_NE(o.err.find(c.reason), std::string::npos) << o.err;
    EXPECT_NE(o.err.find("nothing written"), std::string::npos) << o.err;
    // Every refusal must leave the -o file uncreated, not merely empty.
    EXPECT_FALSE(fs::exists(dir_ / "out.ini"));
  }
}

// Each of these must be a usage error (status 2) with nothing on standard output. A palette is
// given together with a picture; --palette is used without --make-settings; --symbols-from-names
// is used without a palette; and both symbol options are given at once.
TEST_F(TyConvertPaletteFile, MisusedOptionsAreUsageErrors) {
  const fs::path gpl = File("a.gpl", "GIMP Palette\n1 2 3 a\n");
  const fs::path picture = Picture("p.bmp", MakeImage(1, 1, {0}));
  const std::vector<std::vector<std::string>> cases = {
      {"--make-settings", "--palette", gpl.string(), picture.string()},
      {"--palette", gpl.string()},
      {"--make-settings", "--symbols-from-names", picture.string()},
      {"--make-settings", "--palette", gpl.string(), "--symbols-from-names", "--symbols", "a"},
  };
  for (const auto& args : cases) {
    const Outcome o = Run(args);
    EXPECT_EQ(o.status, 2) << args.back();
    EXPECT_EQ(o.out, "");
  }
}

// The rows of a GIMP palette as numbers, read without the program's reader.
std::vector<uint32_t> DistinctGimpColours(const fs::path& path) {
  std::ifstream in(path);
  std::string line;
  std::vector<uint32_t> colours;
  while (std::getline(in, line)) {
    std::istringstream row(line);
    int r, g, b;
    if (!(row >> r >> g >> b)) continue;
    const uint32_t rgb = static_cast<uint32_t>(r << 16 | g << 8 | b);
    if (std::find(colours.begin(), colours.end(), rgb) == colours.end()) colours.push_back(rgb);
  }
  return colours;
}

// A palette of at most 50 distinct colours must load exactly as read here. A larger one must be
// refused with its distinct count in the message, then load with --max-colors 50 as its first 50
// colours. The counters are by reference so the caller can check both outcomes; an ASSERT failure
// returns only from this function.
void CheckGimpPalette(TyConvertPaletteFile& test, const fs::path& path, int& loaded, int& refused) {
  SCOPED_TRACE(path.string());
  const std::vector<uint32_t> colours = DistinctGimpColours(path);
  ASSERT_FALSE(colours.empty());
  const auto colourList = [](const std::string& ini) {
    std::vector<uint32_t> list;
    for (const Entry& e : Entries(ini)) list.push_back(e.rgb);
    return list;
  };
  const Outcome whole = test.Run({"--make-settings", "--palette", path.string()});
  if (colours.size() <= 50) {
    EXPECT_EQ(whole.status, 0) << whole.err;
    EXPECT_EQ(colourList(whole.out), colours);
    ++loaded;
    return;
  }
  EXPECT_EQ(whole.status, 1);
  EXPECT_NE(whole.err.find(std::to_string(colours.size()) + " distinct colours, more than 50"),
            std::string::npos)
      << whole.err;
  const Outcome first = test.Run({"--make-settings", "--palette", path.string(), "--max-colors", "50"});
  EXPECT_EQ(first.status, 0) << first.err;
  EXPECT_EQ(colourList(first.out), std::vector<uint32_t>(colours.begin(), colours.begin() + 50));
  ++refused;
}

TEST_F(TyConvertPaletteFile, TheGimpPalettesKeptHereLoadOrAreRefusedForTheirSize) {
  int loaded = 0, refused = 0;
  for (const char* name : {"Warm_Colors.gpl", "Tango.gpl", "Web.gpl"}) {
    CheckGimpPalette(*this, fs::path(TY_TEST_DATA_DIR) / "palettes" / name, loaded, refused);
  }
  // Of the three files kept with the tests, two must fit the limit and one must exceed it.
  EXPECT_EQ(loaded, 2);
  EXPECT_EQ(refused, 1);
  // Tango's names carry spaces: with --symbols-from-names each becomes its symbol.
  const Outcome named =
      Run({"--make-settings", "--palette", (fs::path(TY_TEST_DATA_DIR) / "palettes" / "Tango.gpl").string(),
           "--symbols-from-names"});
  ASSERT_EQ(named.status, 0) << named.err;
  const std::vector<Entry> entries = Entries(named.out);
  ASSERT_FALSE(entries.empty());
  // Tango's first entry is yellow 0xFCE94F named "Butter 1", and the whole name, space included,
  // becomes its symbol.
  EXPECT_EQ(entries[0], (Entry{0xFCE94F, "Butter 1"}));
}

// Every palette of the installed GIMP package, when it is installed.
TEST_F(TyConvertPaletteFile, EveryPaletteGimpShipsLoadsOrIsRefusedForItsSize) {
  const fs::path folder = "/usr/share/gimp/2.0/palettes";
  // The test is skipped rather than failed on machines without the GIMP palettes.
  if (!fs::is_directory(folder)) GTEST_SKIP() << folder << " is not installed (package gimp-data)";
  int loaded = 0, refused = 0;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
    if (entry.path().extension() == ".gpl") CheckGimpPalette(*this, entry.path(), loaded, refused);
  }
  // Both counts above zero require the installed set to hold at least one palette of more than 50
  // colours.
  EXPECT_GT(loaded, 0);
  EXPECT_GT(refused, 0);
  std::printf("GIMP palettes: %d loaded, %d refused for more than 50 colours\n", loaded, refused);
}

}  // namespace
}  // namespace ty::testing
