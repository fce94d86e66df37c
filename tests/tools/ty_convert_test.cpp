// ty-convert run as a user runs it: arguments, settings files, batches, output files.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/image.h"
#include "tests/support/bmp_writer.h"

namespace fs = std::filesystem;

namespace ty::testing {
namespace {

struct Outcome {
  int status = -1;
  std::string out;
  std::string err;
};

std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteAll(const fs::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out << bytes;
}

std::string Quoted(const std::string& arg) {
  std::string q = "'";
  for (char c : arg) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

class TyConvert : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("ty-convert-test-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  Outcome Run(const std::vector<std::string>& args) {
    std::string command = Quoted(TY_CONVERT_EXE);
    for (const std::string& a : args) command += " " + Quoted(a);
    command += " >" + Quoted((dir_ / "stdout").string()) + " 2>" + Quoted((dir_ / "stderr").string());
    Outcome o;
    const int raw = std::system(command.c_str());
    o.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    o.out = ReadAll(dir_ / "stdout");
    o.err = ReadAll(dir_ / "stderr");
    return o;
  }

  fs::path Picture(const std::string& name, const Image& img) {
    const fs::path path = dir_ / name;
    const std::vector<uint8_t> bytes = WriteBmp24(img);
    WriteAll(path, std::string(bytes.begin(), bytes.end()));
    return path;
  }

  fs::path dir_;
};

Image MakeImage(int w, int h, std::vector<uint32_t> pixels) {
  Image img;
  img.width = w;
  img.height = h;
  img.pixels = std::move(pixels);
  return img;
}

constexpr uint32_t kBlack = 0x000000, kWhite = 0xFFFFFF, kRed = 0x0000FF;

TEST_F(TyConvert, OnePictureGoesToStandardOutputAsTheSavedFileWithTheDefaults) {
  const fs::path pic = Picture("a.bmp", MakeImage(2, 2, {kBlack, kWhite, kWhite, kRed}));
  const Outcome o = Run({pic.string()});
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(o.out, "\xA7_\r\n_\r\n");  // the red pixel matches nothing; the file ends with CR LF
  EXPECT_EQ(o.err, "");
}

TEST_F(TyConvert, SettingsFileGivesPaletteCountAndCompression) {
  // Written the way the program writes TY.ini (sections and keys in any case, quotes kept for " ").
  WriteAll(dir_ / "TY.ini",
           "[windows]\r\nStayOnTop=0\r\n[COLORS]\r\nColors_Numb=1\r\ncolor[1].color=0\r\nColor[1].Symbol=\" \"\r\n"
           "Color[2].Color=16777215\r\nColor[2].Symbol=#\r\nColor[3].Color=255\r\nColor[3].Symbol=\xC0\xC1\r\n"
           "[IMAGERAR]\r\nRar=1\r\nHor=1\r\nHor_Numb=0\r\nVer=0\r\nVer_Numb=0\r\n");
  // 4 x 1: black black | red red, shrunk x2 horizontally: one black and one red pixel.
  const fs::path pic = Picture("b.bmp", MakeImage(4, 2, {kBlack, kBlack, kRed, kRed, kWhite, kWhite, kBlack, kWhite}));
  const Outcome o = Run({"--settings", (dir_ / "TY.ini").string(), pic.string()});
  EXPECT_EQ(o.status, 0) << o.err;
  // Row 2: white white -> "#", black AND white = black -> " ".
  EXPECT_EQ(o.out, " \xC0\xC1\r\n# \r\n");
}

TEST_F(TyConvert, BatchWithOneBadFileConvertsTheOthersAndFails) {
  const fs::path first = Picture("first.bmp", MakeImage(1, 1, {kBlack}));
  const fs::path bad = dir_ / "bad.bmp";
  WriteAll(bad, "\x89PNG\r\n\x1a\n not a bitmap at all");
  const fs::path last = Picture("last.bmp", MakeImage(1, 1, {kWhite}));
  const Outcome o = Run({first.string(), bad.string(), (dir_ / "missing.bmp").string(), last.string()});
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(ReadAll(dir_ / "first.txt"), "\xA7\r\n");
  EXPECT_EQ(ReadAll(dir_ / "last.txt"), "_\r\n");
  EXPECT_FALSE(fs::exists(dir_ / "bad.txt"));
  EXPECT_NE(o.err.find("bad.bmp: not a BMP picture"), std::string::npos) << o.err;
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
  EXPECT_NE(o.err.find("compression"), std::string::npos);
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
      {{"--help"}, 0, "Usage: ty-convert", ""},
      {{"--version"}, 0, "ty-convert 1.5.7.15", ""},
      {{"--settings", "/no/such/TY.ini", "a.bmp"}, 1, "", "cannot read the settings"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.empty() ? std::string("(none)") : c.args[0]);
    const Outcome o = Run(c.args);
    EXPECT_EQ(o.status, c.status);
    if (!c.inOut.empty()) {
      EXPECT_NE(o.out.find(c.inOut), std::string::npos) << o.out;
    }
    if (!c.inErr.empty()) {
      EXPECT_NE(o.err.find(c.inErr), std::string::npos) << o.err;
    }
  }
}

}  // namespace
}  // namespace ty::testing
