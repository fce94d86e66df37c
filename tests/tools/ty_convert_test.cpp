// ty-convert run as a user runs it: arguments, settings files, batches, output files.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/bmp_reader.h"
#include "core/image.h"
#include "tests/png/png_test_files.h"
#include "tests/support/bmp_writer.h"
#include "tests/support/whole_files.h"
#include "tests/tools/tool_run.h"

namespace fs = std::filesystem;

namespace ty::testing {
namespace {

class TyConvert : public ToolTest {
 protected:
  TyConvert() : ToolTest("ty-convert-test-") {}
};

constexpr uint32_t kBlack = 0x000000, kWhite = 0xFFFFFF, kRed = 0x0000FF;

std::vector<std::string> LinesOf(const std::string& text) {
  std::vector<std::string> lines;
  for (size_t start = 0; start < text.size();) {
    const size_t end = std::min(text.find('\n', start), text.size());
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

TEST_F(TyConvert, OnePictureGoesToStandardOutputAsTheSavedFileWithTheDefaults) {
  const fs::path pic = Picture("a.bmp", MakeImage(2, 2, {kBlack, kWhite, kWhite, kRed}));
  const Outcome o = Run({pic.string()});
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(o.out, "\xA7_\r\n_\r\n");  // the red pixel matches nothing; the file ends with CR LF
  EXPECT_EQ(o.err, "");
}

TEST_F(TyConvert, SettingsFileGivesPaletteCountAndCompression) {
  // Written the way the program writes TY.ini (sections and keys in any case, quotes kept for " ").
  WriteAll(
      dir_ / "TY.ini",
      "[windows]\r\nStayOnTop=0\r\n[COLORS]\r\nColors_Numb=1\r\ncolor[1].color=0\r\nColor[1].Symbol=\" \"\r\n"
      "Color[2].Color=16777215\r\nColor[2].Symbol=#\r\nColor[3].Color=255\r\nColor[3].Symbol=\xC0\xC1\r\n"
      "[IMAGERAR]\r\nRar=1\r\nHor=1\r\nHor_Numb=0\r\nVer=0\r\nVer_Numb=0\r\n");
  // 4 x 1: black black | red red, shrunk x2 horizontally: one black and one red pixel.
  const fs::path pic =
      Picture("b.bmp", MakeImage(4, 2, {kBlack, kBlack, kRed, kRed, kWhite, kWhite, kBlack, kWhite}));
  const Outcome o = Run({"--settings", (dir_ / "TY.ini").string(), pic.string()});
  EXPECT_EQ(o.status, 0) << o.err;
  // Row 2: white white -> "#", black AND white = black -> " ".
  EXPECT_EQ(o.out, " \xC0\xC1\r\n# \r\n");
}

TEST_F(TyConvert, BatchWithOneBadFileConvertsTheOthersAndFails) {
  const fs::path first = Picture("first.bmp", MakeImage(1, 1, {kBlack}));
  const fs::path bad = dir_ / "bad.bmp";
  WriteAll(bad, "\x89PNG\r\n\x1a\n not a bitmap at all");  // a PNG's signature: read as a PNG
  const fs::path junk = dir_ / "junk.bmp";
  WriteAll(junk, "BM not a bitmap at all");
  const fs::path last = Picture("last.bmp", MakeImage(1, 1, {kWhite}));
  const Outcome o =
      Run({first.string(), bad.string(), junk.string(), (dir_ / "missing.bmp").string(), last.string()});
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(ReadAll(dir_ / "first.txt"), "\xA7\r\n");
  EXPECT_EQ(ReadAll(dir_ / "last.txt"), "_\r\n");
  EXPECT_FALSE(fs::exists(dir_ / "bad.txt"));
  EXPECT_FALSE(fs::exists(dir_ / "junk.txt"));
  EXPECT_NE(o.err.find("bad.bmp: not a PNG picture"), std::string::npos) << o.err;
  EXPECT_NE(o.err.find("junk.bmp: not a BMP picture"), std::string::npos) << o.err;
  EXPECT_NE(o.err.find("missing.bmp: cannot open"), std::string::npos) << o.err;
  EXPECT_EQ(o.out, "");
}

TEST_F(TyConvert, OutputOptionNamesAFileOrAFolder) {
  const fs::path a = Picture("a.bmp", MakeImage(1, 1, {kBlack}));
  const fs::path b = Picture("b.bmp", MakeImage(1, 1, {kWhite}));
  EXPECT_EQ(Run({"-o", (dir_ / "one.txt").string(), a.string()}).status, 0);
  EXPECT_EQ(ReadAll(dir_ / "one.txt"), "\xA7\r\n");

  fs::create_directories(dir_ / "out");
  EXPECT_EQ(Run({"--output", (dir_ / "out").string(), a.string(), b.string()}).status, 0);
  EXPECT_EQ(ReadAll(dir_ / "out" / "a.txt"), "\xA7\r\n");
  EXPECT_EQ(ReadAll(dir_ / "out" / "b.txt"), "_\r\n");

  const Outcome notAFolder = Run({"-o", (dir_ / "one.txt").string(), a.string(), b.string()});
  EXPECT_EQ(notAFolder.status, 2);
  EXPECT_NE(notAFolder.err.find("folder"), std::string::npos);
}

TEST_F(TyConvert, AFileThatCannotBeWrittenStaysWhole) {
  const fs::path a = Picture("a.bmp", MakeImage(1, 1, {kBlack}));
  WriteAll(dir_ / "kept.txt", "old text\r\n");
  fs::permissions(dir_ / "kept.txt", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  const Outcome o = Run({"-o", (dir_ / "kept.txt").string(), a.string()});
  EXPECT_EQ(o.status, 1);
  EXPECT_NE(o.err.find("kept.txt: cannot write"), std::string::npos) << o.err;
  EXPECT_EQ(ReadAll(dir_ / "kept.txt"), "old text\r\n");
  const Outcome missing = Run({"-o", (dir_ / "no-such-folder" / "x.txt").string(), a.string()});
  EXPECT_EQ(missing.status, 1);
  EXPECT_NE(missing.err.find("cannot write"), std::string::npos);
  for (const auto& entry : fs::directory_iterator(dir_)) {
    EXPECT_NE(entry.path().extension(), ".tmp") << "temporary file left behind: " << entry.path();
  }
}

TEST_F(TyConvert, MisconfiguredCompressionIsRefusedLikeTheProgramRefusesIt) {
  WriteAll(dir_ / "TY.ini", "[IMAGERAR]\r\nRar=1\r\nHor=0\r\nVer=0\r\n");
  const fs::path a = Picture("a.bmp", MakeImage(1, 1, {kBlack}));
  const Outcome o = Run({"-s", (dir_ / "TY.ini").string(), a.string()});
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(o.out, "");
  // In words, not in TY.ini's keys.
  EXPECT_EQ(o.err,
            "ty-convert: the settings switch shrinking on without a direction "
            "(neither horizontal nor vertical): nothing converted\n");
}

// A value is read the same way whichever way it is written: after the short or the long option,
// attached to it or as the next argument.
TEST_F(TyConvert, OptionValuesAttachedOrSeparate) {
  WriteAll(dir_ / "TY.ini", "[COLORS]\r\nColor[1].Color=0\r\nColor[1].Symbol=B\r\n");
  const std::string ini = (dir_ / "TY.ini").string();
  const fs::path a = Picture("a.bmp", MakeImage(2, 1, {kBlack, kWhite}));
  const fs::path b = Picture("b.bmp", MakeImage(1, 1, {kWhite}));
  for (const std::vector<std::string>& settings :
       {std::vector<std::string>{"-s", ini}, {"-s" + ini}, {"--settings", ini}, {"--settings=" + ini}}) {
    SCOPED_TRACE(settings[0]);
    std::vector<std::string> args = settings;
    args.push_back(a.string());
    const Outcome o = Run(args);
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(o.out, "B_\r\n");
  }
  int round = 0;
  for (const char* option : {"-o ", "-o", "--output ", "--output="}) {
    SCOPED_TRACE(option);
    const fs::path out = dir_ / ("out" + std::to_string(++round));
    fs::create_directories(out);
    std::vector<std::string> args;
    const std::string written = option;
    if (written.back() == ' ') {
      args = {written.substr(0, written.size() - 1), out.string()};
    } else {
      args = {written + out.string()};
    }
    args.insert(args.end(), {a.string(), b.string()});
    const Outcome o = Run(args);
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(o.out, "");
    EXPECT_EQ(ReadAll(out / "a.txt"), "\xA7_\r\n");
    EXPECT_EQ(ReadAll(out / "b.txt"), "_\r\n");
  }
}

TEST_F(TyConvert, ListColorsCountsEachColourAndNamesItsEntry) {
  const fs::path a = Picture("a.bmp", MakeImage(3, 2, {kRed, kWhite, kRed, kRed, kBlack, kWhite}));
  const Outcome o = Run({"--list-colors", a.string()});
  EXPECT_EQ(o.status, 0) << o.err;
  const size_t red = o.out.find("#FF0000");
  const size_t white = o.out.find("#FFFFFF");
  const size_t black = o.out.find("#000000");
  ASSERT_NE(red, std::string::npos) << o.out;
  ASSERT_NE(white, std::string::npos);
  ASSERT_NE(black, std::string::npos);
  EXPECT_LT(red, white);  // 3 red, 2 white, 1 black
  EXPECT_LT(white, black);
  EXPECT_NE(o.out.find("3 colours"), std::string::npos);
  EXPECT_NE(o.out.find("255,0,0      255        unmatched"), std::string::npos) << o.out;
  EXPECT_NE(o.out.find("entry 2 \"_\""), std::string::npos);
  EXPECT_NE(o.out.find("entry 1 \"\\xA7\""), std::string::npos);
}

TEST_F(TyConvert, ArgumentErrorsAndInformation) {
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string inOut;
    std::string inErr;
  };
  const std::vector<Case> cases = {
      {{}, 2, "", "no picture given"},
      {{"--bogus", "a.bmp"}, 2, "", "unknown option '--bogus'"},
      {{"-o"}, 2, "", "needs a path"},
      {{"--settings"}, 2, "", "needs a file"},
      {{"a.bmp", "-s"}, 2, "", "option '-s' needs a file"},
      {{"a.bmp", "--output"}, 2, "", "option '--output' needs a path"},
      {{"-o-", "a.bmp"}, 2, "", "unknown option '-o-'"},
      {{"-sx", "-j-2", "a.bmp"}, 2, "", "unknown option '-j-2'"},
      {{"-j0", "a.bmp"}, 2, "", "option '-j0' needs a number of pictures from 1 to 9999, not '0'"},
      {{"--jobs"}, 2, "", "needs a number of pictures"},
      {{"-j", "0", "a.bmp"}, 2, "", "from 1 to 9999, not '0'"},
      {{"--jobs=two", "a.bmp"}, 2, "", "not 'two'"},
      {{"--help"}, 0, "Usage: ty-convert", ""},
      {{"--help"}, 0, "-j, --jobs N", ""},
      {{"--help"}, 0, "A value may also be attached: -sFILE, -oPATH, -jN", ""},
      {{"--help"}, 0, "-o - writes the one picture's text to standard output", ""},
      {{"--help"}, 0, "as the only picture: read it (BMP or PNG) from standard input", ""},
      {{"--help"}, 0, "-h show the short help (the options a first run needs) and exit", ""},
      {{"-h"}, 0, "Usage: ty-convert [OPTION]... PICTURE...", ""},
      {{"-h", "--bogus"}, 0, "--help for everything", ""},
      {{"--bogus", "-h"}, 2, "", "unknown option '--bogus'"},
      {{"-hx"}, 2, "", "unknown option '-hx'"},
      {{"--h"}, 2, "", "unknown option '--h'"},
      {{"--version"}, 0, "ty-convert 1.5.7.15", ""},
      {{"--settings", "/no/such/TY.ini", "a.bmp"}, 1, "", "cannot read the settings"},
  };
  for (const Case& c : cases) {
    std::string written = "(none)";
    for (size_t k = 0; k < c.args.size(); ++k) written = (k == 0 ? "" : written + " ") + c.args[k];
    SCOPED_TRACE(written);
    const Outcome o = Run(c.args);
    EXPECT_EQ(o.status, c.status);
    if (!c.inOut.empty()) {
      EXPECT_NE(Flowed(o.out).find(c.inOut), std::string::npos) << o.out;
    }
    if (!c.inErr.empty()) {
      EXPECT_NE(o.err.find(c.inErr), std::string::npos) << o.err;
    }
  }
}

// Each rule of which options go with which, and of what a mode is given to read, refused on a command
// line that breaks it alone, with its own message, before any file is looked at.
TEST_F(TyConvert, EachRuleOfWhatGoesWithWhatHasItsMessage) {
  struct Case {
    std::vector<std::string> args;
    std::string message;
  };
  const Case cases[] = {
      {{"--fill", "#ffffff", "a.bmp"}, "--fill goes with --render"},
      {{"--verify", "a.bmp", "--fill", "000000", "t.txt"}, "--fill goes with --render"},
      {{"--render", "--verify", "a.bmp", "t.txt"}, "--render and --verify go alone"},
      {{"--render", "--unmatched", "u.csv", "t.txt"}, "--render goes without the options of the other modes"},
      {{"--render", "--format", "csv", "t.txt"}, "--render goes without the options of the other modes"},
      {{"--render", "--palette", "p.gpl", "t.txt"}, "--render goes without the options of the other modes"},
      {{"--render", "--chart", "t.txt"}, "--render goes without the options of the other modes"},
      {{"--verify", "a.bmp", "--chart", "t.txt"}, "--verify goes without the options of the other modes"},
      {{"--verify", "a.bmp", "--make-settings", "t.txt"},
       "--verify goes without the options of the other modes"},
      {{"--render", "--match", "nearest", "t.txt"}, "--match goes with converting or --list-colors"},
      {{"--render", "--max-distance", "5", "t.txt"}, "--match goes with converting or --list-colors"},
      {{"--render"}, "no text given"},
      {{"--render", "-"}, "--render reads text files, not standard input"},
      {{"--verify", "a.bmp", "-"}, "--verify reads text files, not standard input"},
      {{"--verify", "a.bmp", "-o", "x.txt", "t.txt"}, "--verify writes nothing: it takes no -o"},
      {{"--verify", "a.bmp", "-o", "-", "t.txt"}, "--verify writes nothing: it takes no -o"},
      {{"--verify", "a.bmp", "t.txt", "u.txt"}, "--verify takes one text"},
      {{"--verify", "-", "t.txt"}, "--verify reads a picture file, not standard input"},
      {{"--verify", "a.bmp", "--max-distance", "5", "t.txt"}, "--max-distance goes with --match nearest"},
      {{"--export-palette", "gpl", "a.bmp"}, "--export-palette takes no picture"},
      {{"--export-palette", "gpl", "--make-settings"},
       "--export-palette goes without --make-settings and --list-colors"},
      {{"--export-palette", "gpl", "--list-colors"},
       "--export-palette goes without --make-settings and --list-colors"},
      {{"--palette", "p.gpl"}, "--palette goes with --make-settings"},
      {{"--make-settings", "--palette", "p.gpl", "a.bmp"}, "--palette goes without pictures"},
      {{"--make-settings", "--palette", "p.gpl", "--merge", "3"}, "--merge goes with pictures"},
      {{"--make-settings", "--symbols-from-names", "a.bmp"}, "--symbols-from-names goes with --palette"},
      {{"--make-settings", "--palette", "p.gpl", "--symbols-from-names", "--symbols", "ab"},
       "--symbols-from-names goes without --symbols"},
      {{}, "no picture given"},
      {{"--list-colors"}, "no picture given"},
      {{"a.bmp", "-"}, "the picture - (standard input) goes alone"},
      {{"--symbols", "ab", "a.bmp"}, "--symbols goes with --make-settings"},
      {{"--max-distance", "5", "a.bmp"}, "--max-distance goes with --match nearest"},
      {{"--chart", "--list-colors", "a.bmp"},
       "--chart goes without --list-colors, --make-settings and --export-palette"},
      {{"--chart", "--make-settings", "a.bmp"},
       "--chart goes without --list-colors, --make-settings and --export-palette"},
      {{"--chart", "--export-palette", "hex"},
       "--chart goes without --list-colors, --make-settings and --export-palette"},
      {{"--cell", "8", "a.bmp"}, "--cell goes with --chart"},
      {{"--list-colors", "--unmatched", "u.csv", "a.bmp"}, "--unmatched goes with converting pictures"},
      {{"--chart", "--strict", "a.bmp"}, "--strict goes with converting pictures"},
      {{"--make-settings", "--match", "nearest", "a.bmp"}, "--match goes with converting or --list-colors"},
      {{"--export-palette", "gpl", "--match", "nearest"}, "--match goes with converting or --list-colors"},
      {{"--list-colors", "--format", "csv", "a.bmp"},
       "--format csv and --format json go with converting pictures"},
      {{"--format", "json", "--encoding", "ansi", "a.bmp"},
       "--format csv and --format json write UTF-8 only: --encoding ansi goes with --format text"},
      {{"--merge", "3", "a.bmp"}, "--merge goes with --make-settings"},
      {{"--max-colors", "4", "a.bmp"}, "--max-colors goes with --make-settings"},
  };
  for (const Case& c : cases) {
    std::string written;
    for (const std::string& arg : c.args) written += " " + arg;
    SCOPED_TRACE(written);
    const Outcome o = Run(c.args);
    EXPECT_EQ(o.status, 2);
    EXPECT_EQ(o.out, "");
    EXPECT_EQ(o.err, "ty-convert: " + c.message + "\nTry 'ty-convert --help' for more information.\n");
  }
}

// -h is what a first run needs on one screen: the usage, the options most runs take, and where the
// rest is; --help has everything, in 80 columns as both are read in a terminal.
TEST_F(TyConvert, ShortHelpFitsAScreenAndHelpFitsEightyColumns) {
  const Outcome brief = Run({"-h"});
  EXPECT_EQ(brief.status, 0);
  EXPECT_EQ(brief.err, "");
  const std::vector<std::string> lines = LinesOf(brief.out);
  EXPECT_LE(lines.size(), 40u) << brief.out;
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.front().rfind("Usage: ty-convert ", 0), 0u) << lines.front();
  EXPECT_EQ(lines.back(), "--help for everything, man ty-convert for details");
  const Outcome help = Run({"--help"});
  EXPECT_EQ(help.status, 0);
  for (const char* option :
       {"  -s, --settings FILE ", "  -o, --output PATH ", "  -j, --jobs N ", "      --list-colors ",
        "      --make-settings ", "      --match MODE ", "      --format FORMAT ", "      --unmatched FILE ",
        "      --strict ", "      --encoding ENC "}) {
    EXPECT_NE(brief.out.find(std::string("\n") + option), std::string::npos) << "-h lacks " << option;
    EXPECT_NE(help.out.find(std::string("\n") + option), std::string::npos) << "--help lacks " << option;
  }
  // Only those: the options of the other modes are in --help alone.
  for (const char* option : {"--chart", "--render", "--verify", "--export-palette", "--merge", "--palette"}) {
    EXPECT_EQ(brief.out.find(std::string("      ") + option), std::string::npos) << option;
    EXPECT_NE(help.out.find(std::string("\n      ") + option), std::string::npos) << option;
  }
  // Each usage line of -h is one of --help's.
  for (const std::string& line : lines) {
    if (line.empty()) break;
    EXPECT_NE(help.out.find(line + "\n"), std::string::npos) << line;
  }
  for (const Outcome* shown : {&brief, &help}) {
    for (const std::string& line : LinesOf(shown->out)) EXPECT_LE(line.size(), 80u) << line;
  }
  EXPECT_GT(LinesOf(help.out).size(), 150u);
  for (const char* heading :
       {"\nConverting:\n", "\nMatching:\n", "\nOutputs:\n", "\nPalettes:\n", "\nFiles and sizes:\n"}) {
    EXPECT_NE(help.out.find(heading), std::string::npos) << heading;
  }
}

// Several pictures at a time change nothing a user sees: the same files, byte for byte, the same
// messages in the same order (each one whole line naming its picture), the same exit status; and
// the same for colour listings on standard output. The second picture is large and fails last, at
// its writing, so that the messages of the quick failures after it would come first if they could.
TEST_F(TyConvert, JobsGiveWhatOnePictureAtATimeGives) {
  const fs::path out = dir_ / "out";
  std::vector<std::string> pictures;
  std::vector<std::string> failures;  // how each message starts, in the order of the pictures
  for (int i = 0; i < 24; ++i) {
    const std::string name = "p" + std::to_string(i) + ".bmp";
    const fs::path path = dir_ / name;
    pictures.push_back(path.string());
    if (i % 5 == 2) {  // a damaged file, a missing one, a folder, a file cut short
      if (i == 2) WriteAll(path, "\x89PNG\r\n\x1a\n not a bitmap at all");
      if (i == 12) fs::create_directories(path);
      if (i == 17) {
        const std::vector<uint8_t> whole = WriteBmp24(MakeImage(8, 8, std::vector<uint32_t>(64, kWhite)));
        WriteAll(path, std::string(whole.begin(), whole.begin() + 30));
      }
      failures.push_back("ty-convert: " + path.string() + ": ");
      continue;
    }
    if (i == 1) failures.push_back("ty-convert: " + (out / "p1.txt").string() + ": cannot write");
    // Every picture its own text: a diagonal of black at a place of its own on white, and red.
    const int w = i == 1 ? 1200 : 40 + i, h = i == 1 ? 800 : 30 + 2 * i;
    std::vector<uint32_t> pixels(static_cast<size_t>(w) * static_cast<size_t>(h), kWhite);
    for (int y = 0; y < h; ++y) pixels[static_cast<size_t>(y * w + (y + i) % w)] = kBlack;
    pixels[static_cast<size_t>(w - 1)] = kRed;
    Picture(name, MakeImage(w, h, pixels));
  }

  struct Batch {
    Outcome outcome;
    std::vector<std::pair<std::string, std::string>> files;  // name, bytes
  };
  auto convert = [&](const std::string& jobs) {
    fs::remove_all(out);
    fs::create_directories(out / "p1.txt");  // a folder where p1's text would go
    std::vector<std::string> args = {"-j", jobs, "-o", out.string()};
    args.insert(args.end(), pictures.begin(), pictures.end());
    Batch batch{Run(args), {}};
    for (const auto& entry : fs::directory_iterator(out)) {
      if (entry.is_regular_file())
        batch.files.emplace_back(entry.path().filename().string(), ReadAll(entry.path()));
    }
    std::sort(batch.files.begin(), batch.files.end());
    return batch;
  };
  const Batch one = convert("1");
  EXPECT_EQ(one.outcome.status, 1);
  ASSERT_EQ(one.files.size(), pictures.size() - failures.size());
  EXPECT_EQ(one.files[0].first, "p0.txt");
  // p0's top row: black, white, and red (no symbol) at its end.
  EXPECT_EQ(one.files[0].second.substr(0, 41), "\xA7" + std::string(38, '_') + "\r\n");
  std::vector<std::string> lines;
  for (size_t start = 0; start < one.outcome.err.size();) {
    const size_t end = one.outcome.err.find('\n', start);
    ASSERT_NE(end, std::string::npos) << "an unfinished line: " << one.outcome.err.substr(start);
    lines.push_back(one.outcome.err.substr(start, end - start));
    start = end + 1;
  }
  ASSERT_EQ(lines.size(), failures.size()) << one.outcome.err;
  for (size_t k = 0; k < lines.size(); ++k) EXPECT_EQ(lines[k].rfind(failures[k], 0), 0u) << lines[k];

  for (const std::string jobs : {"2", "7"}) {
    SCOPED_TRACE("-j " + jobs);
    const Batch many = convert(jobs);
    EXPECT_EQ(many.outcome.status, one.outcome.status);
    EXPECT_EQ(many.outcome.err, one.outcome.err);
    EXPECT_EQ(many.outcome.out, "");
    EXPECT_TRUE(many.files == one.files) << "the files differ from those of -j 1";
  }

  std::vector<std::string> list = {"--list-colors", "-j", "1"};
  list.insert(list.end(), pictures.begin(), pictures.end());
  const Outcome listedOne = Run(list);
  list[2] = "3";
  const Outcome listedMany = Run(list);
  EXPECT_EQ(listedOne.status, 1);
  EXPECT_NE(listedOne.out.find("p23.bmp: 63 x 76, 3 colours\n"), std::string::npos) << listedOne.out;
  EXPECT_EQ(listedMany.status, 1);
  EXPECT_EQ(listedMany.out, listedOne.out);
  EXPECT_EQ(listedMany.err, listedOne.err);
}

// Pictures whose texts would go to one file are refused before anything is converted, whether
// their names differ only in the folder or in the extension, and whatever the number of jobs: the
// text of one of them would be lost.
TEST_F(TyConvert, PicturesSharingATextFileAreRefusedAndNothingIsWritten) {
  fs::create_directories(dir_ / "a");
  fs::create_directories(dir_ / "b");
  fs::create_directories(dir_ / "out");
  std::vector<std::string> pictures;
  for (int k = 0; k < 6; ++k) {
    const std::string name = "p" + std::to_string(k) + ".bmp";
    pictures.push_back(
        Picture("a/" + name, MakeImage(900, 600, std::vector<uint32_t>(900 * 600, kBlack))).string());
    pictures.push_back(
        Picture("b/" + name, MakeImage(k + 1, 1, std::vector<uint32_t>(k + 1, kWhite))).string());
  }
  const fs::path png = dir_ / "a" / "p0.png";
  fs::copy_file(std::string(TY_TEST_DATA_DIR) + "/png/palette4.png", png);
  const fs::path text = dir_ / "a" / "q.txt";  // a BMP picture whose name ends with .txt
  Picture("a/q.txt", MakeImage(1, 1, {kBlack}));
  const fs::path q = Picture("a/q.bmp", MakeImage(1, 1, {kWhite}));
  const std::string a0 = (dir_ / "a" / "p0.bmp").string(), b0 = (dir_ / "b" / "p0.bmp").string();
  const std::string out = (dir_ / "out").string();
  struct Case {
    std::vector<std::string> args;
    std::string message;
  };
  std::vector<std::string> folders = {"-j", "4", "-o", out};
  folders.insert(folders.end(), pictures.begin(), pictures.end());
  std::vector<std::string> oneJob = folders;
  oneJob[1] = "1";
  const std::string intoOut =
      " would both be written to " + (dir_ / "out" / "p0.txt").string() + ": nothing converted";
  const std::vector<Case> cases = {
      {folders, a0 + " and " + b0 + intoOut},
      {oneJob, a0 + " and " + b0 + intoOut},
      {{"-o", out, b0, png.string()}, b0 + " and " + png.string() + intoOut},
      {{a0, png.string()},
       a0 + " and " + png.string() + " would both be written to " + (dir_ / "a" / "p0.txt").string() +
           ": nothing converted"},
      {{"-j", "2", q.string(), text.string()},
       q.string() + " and " + text.string() + " would both be written to " + text.string() +
           ": nothing converted"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    const Outcome o = Run(c.args);
    EXPECT_EQ(o.status, 2);
    EXPECT_EQ(o.err, "ty-convert: " + c.message + "\nTry 'ty-convert --help' for more information.\n");
    EXPECT_EQ(o.out, "");
    EXPECT_TRUE(fs::is_empty(dir_ / "out"));
    EXPECT_FALSE(fs::exists(dir_ / "a" / "p0.txt"));
    EXPECT_FALSE(fs::exists(dir_ / "b" / "p0.txt"));
    EXPECT_EQ(ReadAll(text).substr(0, 2), "BM") << "the picture a/q.txt was written over";
  }
  // Linux tells names apart by their case: Q.bmp's text is a file of its own.
  const fs::path upper = Picture("a/Q.bmp", MakeImage(1, 1, {kBlack}));
  const Outcome cased = Run({"-o", out, q.string(), upper.string()});
  EXPECT_EQ(cased.status, 0) << cased.err;
  EXPECT_EQ(ReadAll(dir_ / "out" / "q.txt"), "_\r\n");
  EXPECT_EQ(ReadAll(dir_ / "out" / "Q.txt"), "\xA7\r\n");
  // A text that goes over its own picture shares its file with no other picture.
  const Outcome overItself = Run({"-j", "2", text.string(), b0});
  EXPECT_EQ(overItself.status, 0) << overItself.err;
  EXPECT_EQ(ReadAll(text), "\xA7\r\n");
  EXPECT_EQ(ReadAll(dir_ / "b" / "p0.txt"), "_\r\n");
}

// "-" is the picture piped in and, after -o, the text piped out: the same bytes and listings as
// the picture's file gives, BMP or PNG; a message names it "standard input".
TEST_F(TyConvert, StandardInputAndOutputAreThePictureAndItsText) {
  WriteAll(dir_ / "TY.ini",
           "[COLORS]\r\nColors_Numb=1\r\nColor[1].Color=0\r\nColor[1].Symbol=#\r\n"
           "[IMAGERAR]\r\nRar=1\r\nHor=1\r\nHor_Numb=0\r\nVer=0\r\nVer_Numb=0\r\n");
  const std::string ini = (dir_ / "TY.ini").string();
  const fs::path bmp = Picture("p.bmp", MakeImage(4, 3,
                                                  {kBlack, kBlack, kWhite, kRed, kWhite, kWhite, kBlack,
                                                   kBlack, kRed, kRed, kBlack, kWhite}));
  for (const fs::path& picture : {bmp, fs::path(std::string(TY_TEST_DATA_DIR) + "/png/palette4.png")}) {
    SCOPED_TRACE(picture.string());
    const Outcome fromFile = Run({"-s", ini, picture.string()});
    ASSERT_EQ(fromFile.status, 0) << fromFile.err;
    ASSERT_FALSE(fromFile.out.empty());
    for (const std::vector<std::string>& args : {std::vector<std::string>{"-s", ini, "-"},
                                                 {"-s", ini, "-o", "-", "-"},
                                                 {"-s", ini, "--output=-", "--", "-"}}) {
      const Outcome piped = Run(args, picture);
      EXPECT_EQ(piped.status, 0) << piped.err;
      EXPECT_EQ(piped.out, fromFile.out);
      EXPECT_EQ(piped.err, "");
    }
    const Outcome toStandardOutput = Run({"-s", ini, "-o", "-", picture.string()});
    EXPECT_EQ(toStandardOutput.status, 0) << toStandardOutput.err;
    EXPECT_EQ(toStandardOutput.out, fromFile.out);
    EXPECT_FALSE(fs::exists("-")) << "a file named - was written";

    ASSERT_EQ(Run({"-s", ini, "-o", (dir_ / "piped.txt").string(), "-"}, picture).status, 0);
    EXPECT_EQ(ReadAll(dir_ / "piped.txt"), fromFile.out);

    const Outcome listedFile = Run({"-s", ini, "--list-colors", picture.string()});
    const Outcome listedPiped = Run({"-s", ini, "--list-colors", "-"}, picture);
    EXPECT_EQ(listedPiped.status, 0) << listedPiped.err;
    EXPECT_EQ(listedPiped.out, "standard input" + listedFile.out.substr(picture.string().size()));

    const Outcome madeFromFile = Run({"--make-settings", picture.string()});
    const Outcome madeFromPipe = Run({"--make-settings", "-o", "-", "-"}, picture);
    EXPECT_EQ(madeFromPipe.status, 0) << madeFromPipe.err;
    EXPECT_EQ(madeFromPipe.out, madeFromFile.out);
  }
  WriteAll(dir_ / "junk", "neither a bitmap nor a PNG");
  const Outcome junk = Run({"-"}, dir_ / "junk");
  EXPECT_EQ(junk.status, 1);
  EXPECT_EQ(junk.err.rfind("ty-convert: standard input: not a ", 0), 0u) << junk.err;
  EXPECT_EQ(junk.out, "");
}

TEST_F(TyConvert, StandardStreamsGoWithOnePictureOnly) {
  const std::string a = Picture("a.bmp", MakeImage(1, 1, {kBlack})).string();
  const std::string b = Picture("b.bmp", MakeImage(1, 1, {kWhite})).string();
  fs::create_directories(dir_ / "out");
  struct Case {
    std::vector<std::string> args;
    std::string inErr;
  };
  const std::vector<Case> cases = {
      {{"-", a}, "the picture - (standard input) goes alone"},
      {{a, "-"}, "the picture - (standard input) goes alone"},
      {{"--make-settings", a, "-"}, "the picture - (standard input) goes alone"},
      {{"-o", "-", a, b}, "with several pictures, -o - (standard output) cannot take their texts"},
      {{"-o", (dir_ / "out").string(), "-"},
       "the picture - (standard input) has no name for a text in a folder"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.inErr);
    const Outcome o = Run(c.args, a);
    EXPECT_EQ(o.status, 2);
    EXPECT_NE(o.err.find("ty-convert: " + c.inErr), std::string::npos) << o.err;
    EXPECT_EQ(o.out, "");
  }
  EXPECT_TRUE(fs::is_empty(dir_ / "out"));
  EXPECT_FALSE(fs::exists(dir_ / "a.txt"));
  EXPECT_FALSE(fs::exists(dir_ / "b.txt"));
}

// A reader that stops early (head) ends the tool quietly, as it ends any filter: by SIGPIPE, with
// no message.
TEST_F(TyConvert, AReaderThatStopsEarlyEndsTheToolQuietly) {
  const fs::path big = Picture("big.bmp", MakeImage(1200, 800, std::vector<uint32_t>(1200 * 800, kBlack)));
  const std::string command = "{ " + Quoted(TY_CONVERT_EXE) + " " + Quoted(big.string()) + " 2>" +
                              Quoted((dir_ / "stderr").string()) + "; echo $? >" +
                              Quoted((dir_ / "status").string()) + "; } | head -c 10 >" +
                              Quoted((dir_ / "stdout").string());
  ASSERT_EQ(std::system(command.c_str()), 0);
  EXPECT_EQ(ReadAll(dir_ / "status"), "141\n");  // 128 + SIGPIPE
  EXPECT_EQ(ReadAll(dir_ / "stderr"), "");
  EXPECT_EQ(ReadAll(dir_ / "stdout"), std::string(10, '\xA7'));
}

// ---- From a pixel editor to text: PNG pictures, a TY.ini made from them, UTF-8 text ----

namespace editor {

std::string CorpusFile(const std::string& name) { return std::string(TY_TEST_DATA_DIR) + "/png/" + name; }

TEST_F(TyConvert, APngConvertsAsTheBmpOfTheSamePixels) {
  for (const char* name : {"palette4", "rgb16-interlaced", "grey2", "rgba8"}) {
    SCOPED_TRACE(name);
    const Outcome fromPng = Run({"--list-colors", CorpusFile(std::string(name) + ".png")});
    const Outcome fromBmp = Run({"--list-colors", CorpusFile(std::string(name) + ".bmp")});
    ASSERT_EQ(fromPng.status, 0) << fromPng.err;
    // The listings name their files; the rest, every colour and its count, is the same.
    EXPECT_EQ(fromPng.out.substr(fromPng.out.find(':')), fromBmp.out.substr(fromBmp.out.find(':')));
    const Outcome pngText = Run({CorpusFile(std::string(name) + ".png")});
    EXPECT_EQ(pngText.out, Run({CorpusFile(std::string(name) + ".bmp")}).out);
  }
  WriteAll(dir_ / "cut.png", ReadAll(CorpusFile("rgb8.png")).substr(0, 60));
  const Outcome cut = Run({(dir_ / "cut.png").string()});
  EXPECT_EQ(cut.status, 1);
  EXPECT_NE(
      cut.err.find("cut.png: not a PNG picture ty-convert reads (truncated in the IDAT chunk at byte 33)"),
      std::string::npos)
      << cut.err;
}

// A PNG whose chunks are whole but whose pixel data ends after about 1850 of its 2000 rows: the
// conversion finds it after more than a megabyte of text has gone to the file. The file it would
// replace stays as it was and nothing is left beside it; on standard output, the run fails.
TEST_F(TyConvert, APngDamagedPartWayLeavesNoFile) {
  namespace png = ty::testing::png;
  constexpr uint32_t kWidth = 600, kHeight = 2000;
  std::vector<png::Bytes> rows(kHeight, png::Bytes(kWidth));
  for (uint32_t y = 0; y < kHeight; ++y) {
    for (uint32_t x = 0; x < kWidth; ++x) rows[y][x] = (x / 4 + y / 4) % 2 != 0 ? 255 : 0;
  }
  std::vector<png::Chunk> chunks = png::SplitChunks(png::MakePng(kWidth, kHeight, 8, 0, rows));
  chunks.at(1).body.resize(2 + 17 * (5 + 65535));  // 17 of its stored blocks of 65535 bytes
  const png::Bytes cut = png::JoinChunks(chunks);
  WriteAll(dir_ / "map.png", std::string(cut.begin(), cut.end()));
  WriteAll(dir_ / "map.txt", "the text of yesterday");

  const Outcome toFile = Run({(dir_ / "map.png").string()});
  EXPECT_EQ(toFile.status, 1);
  EXPECT_NE(toFile.err.find("map.png: not a PNG picture ty-convert reads (damaged pixel data in IDAT)"),
            std::string::npos)
      << toFile.err;
  EXPECT_EQ(ReadAll(dir_ / "map.txt"), "the text of yesterday");
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir_)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"map.png", "map.txt", "stderr", "stdout"}));

  const Outcome toOutput = Run({"-o", "-", (dir_ / "map.png").string()});
  EXPECT_EQ(toOutput.status, 1);
  EXPECT_NE(toOutput.err.find("damaged pixel data in IDAT"), std::string::npos) << toOutput.err;

  // So for a grid (written a megabyte at a time too) and for the listing of the colours (counted as
  // the rows come).
  WriteAll(dir_ / "map.csv", "the grid of yesterday");
  const Outcome toCsv = Run({"--format", "csv", (dir_ / "map.png").string()});
  EXPECT_EQ(toCsv.status, 1);
  EXPECT_NE(toCsv.err.find("map.png: not a PNG picture ty-convert reads (damaged pixel data in IDAT)"),
            std::string::npos)
      << toCsv.err;
  EXPECT_EQ(ReadAll(dir_ / "map.csv"), "the grid of yesterday");
  const Outcome listed = Run({"--list-colors", (dir_ / "map.png").string()});
  EXPECT_EQ(listed.status, 1);
  EXPECT_NE(listed.err.find("damaged pixel data in IDAT"), std::string::npos) << listed.err;
  EXPECT_EQ(listed.out, "");
}

// ty-convert reads a PNG picture of any size a row at a time, but holds an interlaced one whole:
// that one is refused over 2^27 pixels from its header alone; the other gets past the header and
// is refused for what follows it (here nothing).
TEST_F(TyConvert, AnInterlacedPngIsHeldWithinTheProgramsLimit) {
  namespace png = ty::testing::png;
  const struct {
    uint8_t interlace;
    std::string reason;
  } cases[] = {
      {1, "too large: 16385 x 8192 pixels"},
      {0, "truncated at byte 33, before IEND"},
  };
  for (const auto& c : cases) {
    const png::Bytes header = png::JoinChunks({{"IHDR", png::IhdrBody(16385, 8192, 1, 0, c.interlace)}});
    WriteAll(dir_ / "big.png", std::string(header.begin(), header.end()));
    const Outcome o = Run({(dir_ / "big.png").string()});
    EXPECT_EQ(o.status, 1);
    EXPECT_NE(o.err.find("big.png: not a PNG picture ty-convert reads (" + c.reason + ")"), std::string::npos)
        << o.err;
  }
}

// Every line end of a file changed as a text-mode transfer changes it: "\r\n" to "\n", or "\n" to "\r\n".
std::string WithLineEnds(const std::string& bytes, bool toCrLf) {
  std::string out;
  for (size_t i = 0; i < bytes.size(); ++i) {
    if (!toCrLf && bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') continue;
    if (toCrLf && bytes[i] == '\n' && (i == 0 || bytes[i - 1] != '\r')) out += '\r';
    out += bytes[i];
  }
  return out;
}

// A refused picture's message says what is wrong in plain words, for PNG and BMP alike.
TEST_F(TyConvert, ARefusedPictureSaysWhy) {
  const std::string png = ReadAll(CorpusFile("rgb8.png"));
  std::string badCrc = png;
  badCrc[33 + 8 + 20] ^= 1;  // a byte of the pixel data: the IDAT chunk's CRC no longer matches
  std::string noIdat = png.substr(0, 33) + png.substr(png.size() - 12);
  const std::vector<uint8_t> bmp = WriteBmp24(MakeImage(2, 2, {kBlack, kWhite, kWhite, kRed}));
  std::string twoBits(bmp.begin(), bmp.end());
  twoBits[28] = 2;  // biBitCount
  std::string noWidth(bmp.begin(), bmp.end());
  noWidth[18] = 0;  // biWidth
  const struct {
    const char* name;
    std::string bytes;
    std::string says;
  } cases[] = {
      {"crc.png", badCrc, "not a PNG picture ty-convert reads (bad CRC of the IDAT chunk at byte 33)"},
      {"noidat.png", noIdat, "not a PNG picture ty-convert reads (IDAT missing)"},
      {"unix.png", WithLineEnds(png, false),
       "not a PNG picture ty-convert reads (a PNG damaged by a text-mode transfer (CR LF))"},
      {"dos.png", WithLineEnds(png, true),
       "not a PNG picture ty-convert reads (a PNG damaged by a text-mode transfer (CR LF))"},
      {"after.png", png + "trailing bytes", ""},
      {"two.bmp", twoBits, "not a BMP picture ty-convert reads (unsupported: 2 bits per pixel)"},
      {"wide.bmp", noWidth, "not a BMP picture ty-convert reads (bad header: width 0)"},
      {"notes.png", "a note, not a picture\n", "not a picture ty-convert reads (neither BMP nor PNG)"},
      {"empty.bmp", "", "not a picture ty-convert reads (an empty file)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path path = dir_ / c.name;
    WriteAll(path, c.bytes);
    const Outcome o = Run({"-o", (dir_ / "out.txt").string(), path.string()});
    if (c.says.empty()) {
      EXPECT_EQ(o.status, 0) << o.err;
      continue;
    }
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(o.err, "ty-convert: " + path.string() + ": " + c.says + "\n");
  }
}

// The program's own size limit is the text area's; the tool has none but the format's. A header of
// 16385 x 8192 1-bit pixels (one row past the program's limit) whose file holds only its two bottom
// rows, white: the rest is black, which the settings give no symbol, so the text is its line ends
// and those two rows.
TEST_F(TyConvert, APictureOverTheProgramsLimitConverts) {
  WriteAll(dir_ / "TY.ini",
           "[COLORS]\r\nColors_Numb=0\r\nColor[1].Color=0\r\nColor[1].Symbol=\r\n"
           "Color[2].Color=16777215\r\nColor[2].Symbol=#\r\n");
  BmpFields f;
  f.width = 16385;
  f.height = 8192;
  f.bitCount = 1;
  f.clrUsed = 2;
  const std::vector<uint8_t> table = {0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0};
  const size_t rowBytes = (16385 + 31) / 32 * 4;
  const std::vector<uint8_t> file = AssembleBmp(f, table, std::vector<uint8_t>(2 * rowBytes, 0xFF));
  WriteAll(dir_ / "wide.bmp", std::string(file.begin(), file.end()));
  const Outcome o = Run(
      {"-s", (dir_ / "TY.ini").string(), "-o", (dir_ / "wide.txt").string(), (dir_ / "wide.bmp").string()});
  ASSERT_EQ(o.status, 0) << o.err;
  std::string expected;
  for (int row = 0; row < 8190; ++row) expected += "\r\n";
  const std::string whiteRow(16385, '#');
  expected += whiteRow + "\r\n" + whiteRow + "\r\n";
  EXPECT_EQ(ReadAll(dir_ / "wide.txt"), expected);
}

// A BMP file is read a band of rows at a time from the file; a picture from standard input with no
// temporary folder to keep it in is read whole. Both give one text, for every depth, row order, bit
// field and run-length file of the corpus, for files cut short (the rest black, behind their bfSize)
// and with the picture shrunk.
TEST_F(TyConvert, ABmpFileReadInBandsGivesWhatTheWholeFileGives) {
  WriteAll(dir_ / "shrink.ini", "[IMAGERAR]\r\nRar=1\r\nHor=1\r\nHor_Numb=0\r\nVer=1\r\nVer_Numb=1\r\n");
  std::vector<fs::path> pictures;
  // (Not the refused files of b/: without the program's limit, b/reallybig.bmp is 6 TB of text.)
  for (const char* folder : {"g", "q"}) {
    for (const auto& e : fs::directory_iterator(std::string(TY_TEST_DATA_DIR) + "/bmpsuite/" + folder)) {
      pictures.push_back(e.path());
    }
  }
  std::sort(pictures.begin(), pictures.end());
  for (const char* name :
       {"g/pal1.bmp", "g/pal8topdown.bmp", "g/rgb24.bmp", "g/rgb32bf.bmp", "g/rgb16-565.bmp"}) {
    const std::string bytes = ReadAll(std::string(TY_TEST_DATA_DIR) + "/bmpsuite/" + name);
    for (const size_t cut : {bytes.size() / 2, bytes.size() - 1}) {
      const fs::path path = dir_ / (fs::path(name).stem().string() + "-cut" + std::to_string(cut) + ".bmp");
      WriteAll(path, bytes.substr(0, cut));
      pictures.push_back(path);
    }
  }
  size_t converted = 0;
  for (const fs::path& picture : pictures) {
    for (const bool shrink : {false, true}) {
      SCOPED_TRACE(picture.string() + (shrink ? ", shrunk" : ""));
      std::vector<std::string> args = {"--match", "nearest"};
      if (shrink) args.insert(args.end(), {"-s", (dir_ / "shrink.ini").string()});
      std::vector<std::string> toFile = args;
      toFile.insert(toFile.end(), {"-o", (dir_ / "banded.txt").string(), picture.string()});
      fs::remove(dir_ / "banded.txt");
      const Outcome banded = Run(toFile);
      args.push_back("-");
      const Outcome whole = Run(args, picture, "TMPDIR=" + Quoted((dir_ / "no such folder").string()) + " ");
      ASSERT_EQ(banded.status, whole.status) << banded.err << whole.err;
      if (whole.status != 0) continue;
      ++converted;
      ASSERT_EQ(ReadAll(dir_ / "banded.txt"), whole.out);
    }
  }
  EXPECT_GT(converted, 2 * 50u);
}

// A picture piped in is kept in a file of no name in the temporary folder and read from there as
// a file is, a band at a time; one given with < is read where it stands. Either way the text is
// the file's, and nothing stays in the temporary folder; with no temporary folder the picture is
// held in memory as before.
TEST_F(TyConvert, StandardInputIsReadAsAFileIs) {
  fs::create_directories(dir_ / "tmp");
  const std::string tmp = "TMPDIR=" + Quoted((dir_ / "tmp").string()) + " ";
  const std::string none = "TMPDIR=" + Quoted((dir_ / "none").string()) + " ";
  for (const std::string& picture :
       {CorpusFile("rgb8.png"), std::string(TY_TEST_DATA_DIR) + "/bmpsuite/g/pal8rle.bmp",
        std::string(TY_TEST_DATA_DIR) + "/bmpsuite/g/rgb24.bmp",
        std::string(TY_TEST_DATA_DIR) + "/bmpsuite/g/pal8topdown.bmp"}) {
    SCOPED_TRACE(picture);
    const Outcome fromFile = Run({picture, "-o", "-"});
    ASSERT_EQ(fromFile.status, 0) << fromFile.err;
    for (const auto& [environment, how] : {std::pair{tmp, Input::kPiped}, std::pair{tmp, Input::kRedirected},
                                           std::pair{none, Input::kPiped}}) {
      const Outcome o = Run({"-"}, picture, environment, how);
      EXPECT_EQ(o.status, 0) << o.err;
      EXPECT_EQ(o.out, fromFile.out);
      EXPECT_TRUE(fs::is_empty(dir_ / "tmp"));
    }
  }
}

// A run-length file, read from the file a band at a time, gives the text of its pixels stored plainly:
// the corpus's run-length files (damaged ones among them) and a long stream of runs and literals,
// whole and cut short.
TEST_F(TyConvert, ARunLengthFileGivesTheTextOfItsPixelsStoredPlainly) {
  std::vector<std::pair<std::string, std::vector<uint8_t>>> files;
  for (const char* name : {"g/pal4rle.bmp", "g/pal8rle.bmp", "q/pal4rlecut.bmp", "q/pal4rletrns.bmp",
                           "q/pal8rlecut.bmp", "q/pal8rletrns.bmp", "b/badrle.bmp", "b/badrle4.bmp",
                           "b/badrle4bis.bmp", "b/badrle4ter.bmp", "b/badrlebis.bmp", "b/badrleter.bmp"}) {
    const std::string bytes = ReadAll(std::string(TY_TEST_DATA_DIR) + "/bmpsuite/" + name);
    files.emplace_back(fs::path(name).stem().string(), std::vector<uint8_t>(bytes.begin(), bytes.end()));
  }
  // 9001 pixels a row, so that the conversion asks for one row at a time; 400 KB of stream.
  std::vector<uint8_t> stream;
  for (uint32_t y = 0; y < 45; ++y) {
    for (uint32_t x = 0; x < 9001; x += 255 + 40) {
      stream.insert(stream.end(), {0, 255});
      for (uint32_t i = 0; i < 256; ++i) stream.push_back(static_cast<uint8_t>((x + i * 7 + y) / 50 % 6));
      stream.insert(stream.end(), {40, static_cast<uint8_t>(y % 6)});
    }
    stream.insert(stream.end(), {0, 0});
  }
  stream.insert(stream.end(), {0, 1});
  const std::vector<uint32_t> colours = {kBlack, kWhite, kRed, 0x00FF00, 0xFF0000, 0x808080};
  files.emplace_back("long", WriteBmpRle(9001, 45, 8, colours, stream));
  stream.resize(stream.size() * 2 / 3);
  files.emplace_back("long-cut", WriteBmpRle(9001, 45, 8, colours, stream));
  // The six colours, each its own symbol; the corpus's other colours take the nearest.
  WriteAll(dir_ / "TY.ini",
           "[COLORS]\r\nColors_Numb=4\r\nColor[1].Color=0\r\nColor[1].Symbol=#\r\nColor[2].Color=16777215\r\n"
           "Color[2].Symbol=.\r\nColor[3].Color=255\r\nColor[3].Symbol=r\r\nColor[4].Color=65280\r\n"
           "Color[4].Symbol=g\r\nColor[5].Color=16711680\r\nColor[5].Symbol=b\r\nColor[6].Color=8421504\r\n"
           "Color[6].Symbol=-\r\n");
  for (const auto& [name, bytes] : files) {
    SCOPED_TRACE(name);
    const PictureReadResult pixels = ReadBmp(bytes.data(), bytes.size());
    ASSERT_TRUE(pixels.ok());
    WriteAll(dir_ / "rle.bmp", std::string(bytes.begin(), bytes.end()));
    const std::vector<uint8_t> plain = WriteBmp24(pixels.image);
    WriteAll(dir_ / "plain.bmp", std::string(plain.begin(), plain.end()));
    for (const char* picture : {"rle", "plain"}) {
      const Outcome o = Run({"-s", (dir_ / "TY.ini").string(), "--match", "nearest", "-o",
                             (dir_ / (std::string(picture) + ".txt")).string(),
                             (dir_ / (std::string(picture) + ".bmp")).string()});
      ASSERT_EQ(o.status, 0) << o.err;
    }
    EXPECT_EQ(ReadAll(dir_ / "rle.txt"), ReadAll(dir_ / "plain.txt"));
  }
}

TEST_F(TyConvert, MadeSettingsMapEveryPixelOfThePicturesAndKeepAStartFile) {
  const fs::path ini = dir_ / "TY.ini";
  const std::string a = CorpusFile("palette4.png"), b = (dir_ / "two.bmp").string();
  Picture("two.bmp", MakeImage(2, 1, {kRed, 0x123456}));
  ASSERT_EQ(Run({"--make-settings", "-o", ini.string(), a, b}).status, 0);
  const Outcome listed = Run({"-s", ini.string(), "--list-colors", a, b});
  ASSERT_EQ(listed.status, 0) << listed.err;
  EXPECT_EQ(listed.out.find("unmatched"), std::string::npos) << listed.out;
  EXPECT_NE(listed.out.find("entry 1 \"#\""), std::string::npos) << listed.out;

  // A start file: its own keys stay, its colours keep their symbols, new ones get unused symbols.
  WriteAll(dir_ / "start.ini",
           "[QUESTIONS]\r\nShowFullExit=1\r\n[COLORS]\r\nColors_Numb=0\r\n"
           "Color[1].Color=255\r\nColor[1].Symbol=R\r\nColor[2].Color=0\r\nColor[2].Symbol=#\r\n");
  const Outcome fromStart = Run({"--make-settings", "-s", (dir_ / "start.ini").string(), b});
  ASSERT_EQ(fromStart.status, 0) << fromStart.err;
  EXPECT_NE(fromStart.out.find("ShowFullExit=1\r\n"), std::string::npos);
  EXPECT_NE(fromStart.out.find("Color[1].Color=255\r\nColor[1].Symbol=R\r\n"), std::string::npos)
      << fromStart.out;
  EXPECT_NE(fromStart.out.find("Color[2].Symbol=.\r\n"), std::string::npos) << "\"#\" is taken by black";
  EXPECT_NE(fromStart.out.find("Colors_Numb=0\r\n"), std::string::npos);

  // Symbols given in the terminal's UTF-8 are stored as code page 1251 bytes.
  const Outcome given = Run({"--make-settings", "--symbols", "\xD0\xB6\xC2\xA7", b});
  ASSERT_EQ(given.status, 0) << given.err;
  EXPECT_NE(given.out.find("Color[1].Symbol=\xE6\r\nColor[2].Color"), std::string::npos);
  const Outcome foreign = Run({"--make-settings", "--symbols", "x\xE4\xB8\xAD", b, "-o", ini.string()});
  EXPECT_EQ(foreign.status, 1);
  EXPECT_NE(foreign.err.find("--symbols"), std::string::npos);
}

TEST_F(TyConvert, MoreThanFiftyColoursAreNamedAndNothingIsWritten) {
  std::vector<uint32_t> pixels;
  for (uint32_t i = 0; i < 51; ++i) pixels.push_back(i * 0x010203);
  const fs::path many = Picture("many.bmp", MakeImage(51, 1, pixels));
  const Outcome o = Run({"--make-settings", "-o", (dir_ / "TY.ini").string(), many.string()});
  EXPECT_EQ(o.status, 1);
  EXPECT_NE(o.err.find("51 colours found"), std::string::npos) << o.err;
  EXPECT_NE(o.err.find("#060402"), std::string::npos) << "the colours found are listed";
  EXPECT_FALSE(fs::exists(dir_ / "TY.ini"));
}

TEST_F(TyConvert, Utf8TextIsTheAnsiTextConvertedByIconv) {
  WriteAll(
      dir_ / "TY.ini",
      "[COLORS]\r\nColors_Numb=1\r\nColor[1].Color=0\r\nColor[1].Symbol=\xA7\r\n"
      "Color[2].Color=16777215\r\nColor[2].Symbol=\xE6\r\nColor[3].Color=255\r\nColor[3].Symbol=\x88\r\n");
  const fs::path pic = Picture("p.bmp", MakeImage(3, 2, {kBlack, kWhite, kRed, kRed, kWhite, kBlack}));
  const std::string ini = (dir_ / "TY.ini").string();
  ASSERT_EQ(Run({"-s", ini, "-o", (dir_ / "ansi.txt").string(), pic.string()}).status, 0);
  ASSERT_EQ(Run({"-s", ini, "--encoding", "utf-8", "-o", (dir_ / "utf8.txt").string(), pic.string()}).status,
            0);
  const std::string command = "iconv -f CP1251 -t UTF-8 " + Quoted((dir_ / "ansi.txt").string()) + " >" +
                              Quoted((dir_ / "iconv.txt").string());
  ASSERT_EQ(std::system(command.c_str()), 0);
  EXPECT_EQ(ReadAll(dir_ / "utf8.txt"), ReadAll(dir_ / "iconv.txt"));
  EXPECT_EQ(ReadAll(dir_ / "utf8.txt"), "\xC2\xA7\xD0\xB6\xE2\x82\xAC\r\n\xE2\x82\xAC\xD0\xB6\xC2\xA7\r\n");
  EXPECT_EQ(Run({"--encoding", "latin1", pic.string()}).status, 2);
}

}  // namespace editor

}  // namespace
}  // namespace ty::testing
