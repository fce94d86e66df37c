// ty-convert --export-palette: the palette of TY.ini as a pixel editor's palette file, and that
// file brought back with --make-settings --palette, run as a user runs it.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "core/image.h"
#include "tests/support/whole_files.h"
#include "tests/tools/tool_run.h"

namespace fs = std::filesystem;

namespace ty::testing {
namespace {

class TyConvertExportPalette : public ToolTest {
 protected:
  TyConvertExportPalette() : ToolTest("ty-convert-export-palette-test-") {}

  // A TY.ini in the folder `name` (so that GIMP's palette name is "TY" for every one of them)
  // whose palette is the picture's colours, most frequent first, with the given symbols.
  fs::path Settings(const std::string& name, const Image& picture, const std::string& symbols) {
    fs::create_directories(dir_ / name);
    const fs::path ini = dir_ / name / "TY.ini";
    const Outcome made = Run({"--make-settings", "--symbols", symbols, "-o", ini.string(),
                              Picture(name + ".bmp", picture).string()});
    EXPECT_EQ(made.status, 0) << made.err;
    return ini;
  }

  std::string Export(const std::string& format, const fs::path& ini) {
    const Outcome exported = Run({"--export-palette", format, "-s", ini.string()});
    EXPECT_EQ(exported.status, 0) << exported.err;
    EXPECT_EQ(exported.err, "");
    return exported.out;
  }
};

// 0x00BBGGRR, as a picture holds it.
constexpr uint32_t Pixel(uint32_t r, uint32_t g, uint32_t b) { return r | g << 8 | b << 16; }

// A row of pixels: each colour as many times as given, so that the palette made of it lists
// them in this order.
Image Runs(const std::vector<std::pair<uint32_t, int>>& runs) {
  std::vector<uint32_t> pixels;
  for (const auto& [color, count] : runs) pixels.insert(pixels.end(), static_cast<size_t>(count), color);
  const int width = static_cast<int>(pixels.size());
  return MakeImage(width, 1, std::move(pixels));
}

// Four colours; the symbols "Ж" (written in code page 1251 in TY.ini, UTF-8 in a GIMP palette),
// a space and a double quote (both quoted in GIMP's names so that they read back) and "a".
const Image kFourColours =
    Runs({{Pixel(16, 32, 48), 4}, {Pixel(255, 0, 0), 3}, {Pixel(0, 255, 128), 2}, {Pixel(1, 2, 3), 1}});
const std::string kFourSymbols = "Ж \"a";

TEST_F(TyConvertExportPalette, WritesTheActiveEntriesInEachFormat) {
  const fs::path ini = Settings("four", kFourColours, kFourSymbols);
  const struct {
    const char* format;
    std::string text;
  } kCases[] = {
      {"gpl",
       "GIMP Palette\nName: TY\nColumns: 0\n#\n"
       " 16  32  48\tЖ\n"
       "255   0   0\t\" \"\n"
       "  0 255 128\t\"\"\"\n"
       "  1   2   3\ta\n"},
      {"hex", "102030\nff0000\n00ff80\n010203\n"},
      {"pal", "JASC-PAL\r\n0100\r\n4\r\n16 32 48\r\n255 0 0\r\n0 255 128\r\n1 2 3\r\n"},
      {"paintnet",
       "; paint.net Palette File\r\n; Colors: 4\r\nFF102030\r\nFFFF0000\r\nFF00FF80\r\nFF010203\r\n"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.format);
    EXPECT_EQ(Export(c.format, ini), c.text);
  }
}

TEST_F(TyConvertExportPalette, WritesOnlyTheEntriesTheColourCountTakes) {
  // A TY.ini without keys leaves the defaults: of the palette's 50 entries, two take part (black
  // "§", white "_"), and only they are written. The palette is named after the settings file.
  WriteAll(dir_ / "empty.ini", "");
  EXPECT_EQ(Export("gpl", dir_ / "empty.ini"),
            "GIMP Palette\nName: empty\nColumns: 0\n#\n  0   0   0\t§\n255 255 255\t_\n");
}

TEST_F(TyConvertExportPalette, SettingsThatCannotBeReadWriteNothing) {
  const Outcome missing = Run({"--export-palette", "hex", "-s", (dir_ / "none.ini").string()});
  EXPECT_EQ(missing.status, 1);
  EXPECT_EQ(missing.out, "");
  EXPECT_NE(missing.err.find("none.ini: cannot read the settings"), std::string::npos) << missing.err;
}

TEST_F(TyConvertExportPalette, WritesTheFileThatONames) {
  const fs::path ini = Settings("four", kFourColours, kFourSymbols);
  WriteAll(dir_ / "old.hex", "old");
  const Outcome written =
      Run({"--export-palette", "hex", "-s", ini.string(), "-o", (dir_ / "old.hex").string()});
  EXPECT_EQ(written.status, 0) << written.err;
  EXPECT_EQ(written.out, "");
  EXPECT_EQ(ReadAll(dir_ / "old.hex"), Export("hex", ini));

  const Outcome failed =
      Run({"--export-palette", "hex", "-s", ini.string(), "-o", (dir_ / "no-folder" / "x.hex").string()});
  EXPECT_EQ(failed.status, 1);
  EXPECT_NE(failed.err.find("x.hex: cannot write"), std::string::npos) << failed.err;
}

TEST_F(TyConvertExportPalette, RefusesWhatItCannotDo) {
  const fs::path picture = Picture("p.bmp", kFourColours);
  const struct {
    std::vector<std::string> args;
    const char* message;
  } kCases[] = {
      {{"--export-palette", "png"}, "option '--export-palette' needs gpl, hex, pal or paintnet, not 'png'"},
      {{"--export-palette"}, "option '--export-palette' needs a format"},
      {{"--export-palette", "gpl", picture.string()}, "--export-palette takes no picture"},
      {{"--export-palette", "gpl", "--make-settings"}, "--export-palette goes without --make-settings"},
      {{"--export-palette", "gpl", "--list-colors"}, "--export-palette goes without --make-settings"},
      {{"--export-palette", "gpl", "--strict"}, "--strict goes with converting pictures"},
      {{"--export-palette", "gpl", "--match", "nearest"}, "--match goes with converting or --list-colors"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.message);
    const Outcome refused = Run(c.args);
    EXPECT_EQ(refused.status, 2);
    EXPECT_EQ(refused.out, "");
    EXPECT_NE(refused.err.find(c.message), std::string::npos) << refused.err;
  }
}

// A palette exported and brought back with --make-settings --palette gives the same colours in
// the same order; GIMP's, read with --symbols-from-names, the same symbols too.
TEST_F(TyConvertExportPalette, ImportingAnExportGivesTheSameColoursBack) {
  const fs::path ini = Settings("four", kFourColours, kFourSymbols);
  const struct {
    const char* format;
    const char* file;
    bool names;
  } kCases[] = {
      {"gpl", "four.gpl", true},
      {"hex", "four.hex", false},
      {"pal", "four.pal", false},
      {"paintnet", "four.txt", false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.format);
    const fs::path palette = dir_ / c.file;
    ASSERT_EQ(Run({"--export-palette", c.format, "-s", ini.string(), "-o", palette.string()}).status, 0);
    fs::create_directories(dir_ / c.format);
    const fs::path back = dir_ / c.format / "TY.ini";
    std::vector<std::string> args = {"--make-settings", "--palette", palette.string(), "-o", back.string()};
    if (c.names) args.push_back("--symbols-from-names");
    const Outcome imported = Run(args);
    ASSERT_EQ(imported.status, 0) << imported.err;
    EXPECT_EQ(Export("hex", back), Export("hex", ini));
    if (c.names) {
      EXPECT_EQ(Export("gpl", back), Export("gpl", ini));
    }
  }
}

// Symbols that GIMP's names hold only in quotes, and ones of several characters, come back as
// they were: the palette exported from their import is the palette imported.
TEST_F(TyConvertExportPalette, GimpNamesThatNeedQuotesComeBackAsTheyWere) {
  const std::string rows =
      "  1   1   1\t\" \"\n"        // a space
      "  2   2   2\t\"\"\n"         // no symbol
      "  3   3   3\t\"\"\"\n"       // a double quote
      "  4   4   4\t\" x\"\n"       // a blank at the start
      "  5   5   5\t\"x \"y\"\"\n"  // a quote inside and one at the end: quoted
      "  6   6   6\ta\"b\n"         // a quote inside only
      "  7   7   7\t\"\"a\"\"\n"    // a symbol in quotes
      "  8   8   8\tЖук\n";
  fs::create_directories(dir_ / "names");
  WriteAll(dir_ / "names.gpl", "GIMP Palette\nName: TY\nColumns: 0\n#\n" + rows);
  const fs::path ini = dir_ / "names" / "TY.ini";
  const Outcome imported = Run({"--make-settings", "--palette", (dir_ / "names.gpl").string(),
                                "--symbols-from-names", "-o", ini.string()});
  ASSERT_EQ(imported.status, 0) << imported.err;
  EXPECT_EQ(Export("gpl", ini), "GIMP Palette\nName: TY\nColumns: 0\n#\n" + rows);
}

TEST_F(TyConvertExportPalette, HelpNamesTheFormats) {
  const Outcome help = Run({"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("ty-convert --export-palette FORMAT [-s TY.ini] [-o FILE]"), std::string::npos);
  EXPECT_NE(Flowed(help.out).find("FORMAT: gpl (GIMP"), std::string::npos);
}

}  // namespace
}  // namespace ty::testing
