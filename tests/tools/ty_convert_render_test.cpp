// ty-convert --render (a text back into its picture) and --verify (a picture against a text), run as a
// user runs them; and the round trip picture -> text -> picture over the test pictures.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <tuple>
#include <vector>

#include "core/bmp_reader.h"
#include "core/image.h"
#include "core/picture_colors.h"
#include "tests/support/whole_files.h"
#include "tests/tools/tool_run.h"
#include "tools/png/png_reader.h"

namespace fs = std::filesystem;

namespace ty::testing {
namespace {

// A picture file (BMP or PNG) as the readers decode it.
PictureReadResult ReadPicture(const fs::path& path) {
  const std::string bytes = ReadAll(path);
  const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
  return LooksLikePng(data, bytes.size()) ? ReadPng(data, bytes.size()) : ReadBmp(data, bytes.size());
}

constexpr uint32_t kBlack = 0x000000, kWhite = 0xFFFFFF, kRed = 0x0000FF, kGreen = 0x00FF00;

class TyConvertRender : public ToolTest {
 protected:
  TyConvertRender() : ToolTest("ty-convert-render-") {}

  std::string Settings(const std::vector<Entry>& entries, const std::string& name = "TY.ini") {
    const fs::path path = dir_ / name;
    WriteAll(path, Ini(entries));
    return path.string();
  }
  std::string Text(const std::string& name, const std::string& bytes) {
    WriteAll(dir_ / name, bytes);
    return (dir_ / name).string();
  }
};

// Multi-byte and Cyrillic symbols, LF and CR LF rows, to both formats; without -o the PNG goes beside
// the text.
TEST_F(TyConvertRender, DrawsEverySymbolAsOnePixelOfItsColour) {
  const std::string ini = Settings({{kBlack, "#"}, {kWhite, "\xC6\xC6"}, {kRed, "ab"}, {kGreen, "."}});
  const std::string text = Text("map.txt",
                                "#\xC6\xC6"
                                "ab.\r\n..#\xC6\xC6\nab#.#\r\n");
  const Image expected = MakeImage(4, 3,
                                   {kBlack, kWhite, kRed, kGreen,    //
                                    kGreen, kGreen, kBlack, kWhite,  //
                                    kRed, kBlack, kGreen, kBlack});
  for (const std::string& out : {std::string(), std::string("map.bmp"), std::string("MAP.PNG")}) {
    std::vector<std::string> args = {"--render", "-s", ini, text};
    if (!out.empty()) args.insert(args.end(), {"-o", (dir_ / out).string()});
    const Outcome o = Run(args);
    ASSERT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(o.err, "");
    const fs::path written = dir_ / (out.empty() ? "map.png" : out);
    const std::string bytes = ReadAll(written);
    const bool bmp = out == "map.bmp";
    EXPECT_EQ(bytes.substr(0, bmp ? 2 : 4), bmp ? "BM" : "\x89PNG");
    const PictureReadResult read = ReadPicture(written);
    ASSERT_EQ(read.error, PictureError::kNone) << written;
    EXPECT_EQ(read.image.width, 4);
    EXPECT_EQ(read.image.pixels, expected.pixels) << written;
  }
}

// The message names the place in characters from 1; nothing is written, an old picture stays; the
// other texts go on.
TEST_F(TyConvertRender, RefusesATextThatIsNoPictureOfThePalette) {
  const std::string ini = Settings({{kBlack, "#"}, {kWhite, "ab"}});
  struct Case {
    std::string text;
    std::string message;
  };
  const Case cases[] = {
      {"##\r\nab#\xC6#\r\n", ":2:4: \"\xD0\x96\" is no symbol of the palette"},
      {"##\r\n#\tab\r\n", ":2:2: \"\\x09\" is no symbol of the palette"},
      {"ab##\r\nab#\r\n", ":2:4: the row ends after 2 symbols; the first row has 3"},
      {"ab#\r\nab##\r\n", ":2:4: the row goes on past the 2 symbols of the first row"},
      {"\r\n", ": holds no symbol: there is no picture to make"},
  };
  for (const Case& c : cases) {
    const std::string text = Text("bad.txt", c.text);
    const std::string good = Text("good.txt", "#ab\r\n");
    WriteAll(dir_ / "bad.png", "old");
    const Outcome o = Run({"--render", "-s", ini, text, good});
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(o.err, "ty-convert: " + text + c.message + "\n");
    EXPECT_EQ(ReadAll(dir_ / "bad.png"), "old");
    EXPECT_EQ(ReadPicture(dir_ / "good.png").image.pixels, std::vector<uint32_t>({kBlack, kWhite}));
  }
}

TEST_F(TyConvertRender, FillPaintsUnknownPlacesAndTheEndsOfShortRows) {
  const std::string ini = Settings({{kBlack, "#"}, {kWhite, "."}});
  const std::string text = Text("map.txt", "#X.\r\n#\r\n");
  for (const char* fill : {"#FF0080", "ff0080"}) {
    const Outcome o = Run({"--render", "-s", ini, "--fill", fill, "-o", (dir_ / "map.bmp").string(), text});
    ASSERT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(o.err, "ty-convert: " + text + ": 3 places of no symbol painted #FF0080\n");
    const uint32_t pink = Rgb(0xFF, 0x00, 0x80);
    EXPECT_EQ(ReadPicture(dir_ / "map.bmp").image.pixels,
              std::vector<uint32_t>({kBlack, pink, kWhite, kBlack, pink, pink}));
  }
  EXPECT_EQ(Run({"--render", "-s", ini, "--fill", "#FF008", text}).status, 2);
  EXPECT_EQ(Run({"-s", ini, "--fill", "#FF0080", text}).status, 2);  // only with --render
}

TEST_F(TyConvertRender, ReadsUtf8TextAsTheConversionWritesIt) {
  const std::string ini = Settings({{kBlack, "\xC6"}, {kWhite, "."}});  // "Ж" in code page 1251
  const std::string text = Text("map.txt", "\xD0\x96.\r\n.\xD0\x96\r\n");
  Outcome o = Run({"--render", "--encoding", "utf-8", "-s", ini, text});
  ASSERT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(ReadPicture(dir_ / "map.png").image.pixels,
            std::vector<uint32_t>({kBlack, kWhite, kWhite, kBlack}));

  Text("map.txt", "..\r\n.\xE2\x9C\x93\r\n");  // ✓ has no byte in code page 1251
  o = Run({"--render", "--encoding", "utf-8", "-s", ini, text});
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(o.err, "ty-convert: " + text +
                       ":2:2: \"\xE2\x9C\x93\" has no byte in code page 1251, so it is no symbol\n");
  Text("map.txt", "..\r\n\xFF.\r\n");
  o = Run({"--render", "--encoding", "utf-8", "-s", ini, text});
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(o.err, "ty-convert: " + text + ":2:1: not UTF-8 text (--encoding utf-8)\n");
}

TEST_F(TyConvertRender, SaysWhatOfThePaletteATextCannotShow) {
  const std::string text = Text("map.txt", "ab\r\n");
  struct Case {
    std::vector<Entry> entries;
    int status;
    std::string err;
  };
  const Case cases[] = {
      {{{kBlack, "a"}, {kWhite, "b"}, {kRed, "a"}},
       0,
       "ty-convert: warning: entries 1 and 3 have the same symbol \"a\": it is drawn in entry 1's colour "
       "#000000\n"},
      {{{kBlack, "a"}, {kWhite, "b"}, {kRed, ""}},
       0,
       "ty-convert: note: entry 3 (#FF0000) has an empty symbol: it cannot appear in a text\n"},
      {{{kBlack, "a"}, {kWhite, "b"}, {kRed, "ba"}},
       1,
       "ty-convert: entry 2's symbol \"b\" begins entry 3's symbol \"ba\": a text could be read in more than "
       "one "
       "way, so none is rendered\n"},
  };
  for (const Case& c : cases) {
    fs::remove(dir_ / "map.png");
    const Outcome o = Run({"--render", "-s", Settings(c.entries), text});
    EXPECT_EQ(o.status, c.status);
    EXPECT_EQ(o.err, c.err);
    EXPECT_EQ(fs::exists(dir_ / "map.png"), c.status == 0);
  }
}

TEST_F(TyConvertRender, UsageErrors) {
  const std::string ini = Settings({{kBlack, "#"}, {kWhite, "."}});
  const std::string a = Text("a.txt", "#.\r\n");
  fs::create_directories(dir_ / "sub");
  const std::string b = Text("sub/a.txt", ".#\r\n");
  const std::vector<std::vector<std::string>> cases = {
      {"--render", "-s", ini},
      {"--render", "-s", ini, "-o", (dir_ / "a.gif").string(), a},
      {"--render", "-s", ini, "-o", (dir_ / "x.png").string(), a, b},  // several texts, -o not a folder
      {"--render", "-s", ini, a, (dir_ / "sub/../a.txt").string()},    // one picture for both
      {"--render", "-s", ini, "-o", dir_.string(), a, b},              // a.png twice in one folder
      {"--render", "--list-colors", "-s", ini, a},
      {"--render", "--match", "nearest", "-s", ini, a},
      {"--render", "-s", ini, "-"},
      {"--render", "--chart", "-s", ini, a},  // the other modes that make files of their own
      {"--render", "--format", "csv", "-s", ini, a},
      {"--verify", a, "--format", "json", "-s", ini, a},
  };
  for (const auto& args : cases) {
    const Outcome o = Run(args);
    EXPECT_EQ(o.status, 2) << ::testing::PrintToString(args) << o.err;
    EXPECT_NE(o.err.find("Try 'ty-convert --help'"), std::string::npos);
  }
  EXPECT_FALSE(fs::exists(dir_ / "a.png"));
  // Several texts into a folder, each as NAME.png.
  fs::create_directories(dir_ / "out");
  ASSERT_EQ(Run({"--render", "-s", ini, "-o", (dir_ / "out").string(), a, Text("b.txt", ".#\r\n")}).status,
            0);
  EXPECT_EQ(ReadPicture(dir_ / "out/a.png").image.pixels, std::vector<uint32_t>({kBlack, kWhite}));
  EXPECT_EQ(ReadPicture(dir_ / "out/b.png").image.pixels, std::vector<uint32_t>({kWhite, kBlack}));
}

TEST_F(TyConvertRender, VerifyComparesThePicturesTextWithTheText) {
  const std::string ini = Settings({{kBlack, "#"}, {kWhite, "\xC6"}});
  const std::string picture =
      Picture("p.bmp", MakeImage(3, 2, {kBlack, kWhite, kBlack, kWhite, kWhite, kBlack})).string();
  struct Case {
    std::string text;
    bool utf8;
    int status;
    std::string message;  // after "ty-convert: TEXT"
  };
  const Case cases[] = {
      {"#\xC6#\r\n\xC6\xC6#\r\n", false, 0, ""},
      {"#\xD0\x96#\r\n\xD0\x96\xD0\x96#\r\n", true, 0, ""},
      {"#\xC6#\r\n\xC6##\r\n", false, 1, ":2:2: \"#\" where the text of " + picture + " has \"\xD0\x96\""},
      // Columns in characters of UTF-8.
      {"#\xD0\x96#\r\n\xD0\x96#\r\n", true, 1,
       ":2:2: \"#\" where the text of " + picture + " has \"\xD0\x96\""},
      {"#\xC6#\r\n\xC6\xC6#", false, 1,
       ":2:4: the text ends where the text of " + picture + " goes on with \"\\x0D\""},
      {"#\xC6#\r\n\xC6\xC6#\r\n\r\n", false, 1,
       ":3:1: the text goes on past the end of the text of " + picture},
      {"#\xC6#\n\xC6\xC6#\n", false, 1, ":1:4: \"\\x0A\" where the text of " + picture + " has \"\\x0D\""},
  };
  for (const Case& c : cases) {
    const std::string text = Text("map.txt", c.text);
    std::vector<std::string> args = {"--verify", picture, "-s", ini, text};
    if (c.utf8) args.insert(args.end(), {"--encoding", "utf-8"});
    const Outcome o = Run(args);
    EXPECT_EQ(o.status, c.status) << ::testing::PrintToString(c.text);
    EXPECT_EQ(o.err, c.message.empty() ? "" : "ty-convert: " + text + c.message + "\n");
    EXPECT_EQ(o.out, "");
  }
  const std::string text = (dir_ / "map.txt").string();
  // A file that cannot be read or is no picture: 3; a usage error: 2.
  EXPECT_EQ(Run({"--verify", (dir_ / "none.bmp").string(), "-s", ini, text}).status, 3);
  EXPECT_EQ(Run({"--verify", text, "-s", ini, text}).status, 3);
  EXPECT_EQ(Run({"--verify", picture, "-s", ini, (dir_ / "none.txt").string()}).status, 3);
  EXPECT_EQ(Run({"--verify", picture, "-s", (dir_ / "none.ini").string(), text}).status, 3);
  EXPECT_EQ(Run({"--verify", picture, "-s", ini}).status, 2);
  EXPECT_EQ(Run({"--verify", picture, "-s", ini, text, text}).status, 2);
  EXPECT_EQ(Run({"--verify", picture, "-s", ini, "-o", "x.txt", text}).status, 2);
  EXPECT_EQ(Run({"--verify"}).status, 2);
}

// The picture's text is compared as it is made, a megabyte at a time, with the file read as far as it
// goes: a difference megabytes in is placed by its row and column (in characters), in the bytes of
// the program's code page and in UTF-8, where a character differs in its second byte only.
TEST_F(TyConvertRender, VerifyPlacesADifferenceFarIntoALargeText) {
  const std::string ini = Settings({{kBlack, "#"}, {kWhite, "\xC6"}});
  constexpr int kWidth = 1500, kHeight = 1000;
  std::vector<uint32_t> pixels;
  for (int i = 0; i < kWidth * kHeight; ++i) pixels.push_back((i / 3 + i / kWidth) % 2 != 0 ? kWhite : kBlack);
  const std::string picture = Picture("big.bmp", MakeImage(kWidth, kHeight, pixels)).string();
  for (const bool utf8 : {false, true}) {
    SCOPED_TRACE(utf8 ? "utf-8" : "code page 1251");
    std::vector<std::string> convert = {"-s", ini, "-o", "-", picture};
    if (utf8) convert.insert(convert.end(), {"--encoding", "utf-8"});
    const Outcome made = Run(convert);
    ASSERT_EQ(made.status, 0) << made.err;
    ASSERT_GT(made.out.size(), size_t{1} << 20);
    // Row 900, column 703 (from 1): a white pixel.
    const size_t row = 899, column = 702;
    ASSERT_EQ(pixels[row * kWidth + column], kWhite);
    size_t at = 0;
    for (size_t r = 0; r < row; ++r) at = made.out.find("\r\n", at) + 2;
    for (size_t x = 0; x < column; ++x) at += utf8 && pixels[row * kWidth + x] == kWhite ? 2 : 1;
    ASSERT_GT(at, size_t{1} << 20);  // past the first chunk
    std::string changed = made.out;
    std::string expected = "\"\xD0\x96\"";
    if (utf8) {
      changed[at + 1] = '\x81';  // Ж (D0 96) made Ё (D0 81)
    } else {
      changed[at] = '\xA8';  // Ё
    }
    const std::string text = Text("map.txt", changed);
    std::vector<std::string> args = {"--verify", picture, "-s", ini, text};
    if (utf8) args.insert(args.end(), {"--encoding", "utf-8"});
    const Outcome o = Run(args);
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(o.err, "ty-convert: " + text + ":900:703: \"\xD0\x81\" where the text of " + picture + " has " +
                         expected + "\n");
    // Cut short there, and whole.
    Text("map.txt", made.out.substr(0, at));
    const Outcome cut = Run(args);
    EXPECT_EQ(cut.status, 1);
    EXPECT_NE(cut.err.find(":900:703: the text ends where the text of " + picture + " goes on with " + expected),
              std::string::npos)
        << cut.err;
    Text("map.txt", made.out);
    EXPECT_EQ(Run(args).status, 0);
  }
}

// Picture -> text -> picture gives the same pixels wherever every colour of the picture has an entry
// of one symbol and nothing is shrunk: the palette made from the picture itself (--make-settings).
TEST_F(TyConvertRender, RoundTripKeepsEveryPixel) {
  std::vector<fs::path> pictures;
  for (const char* folder : {"bmpsuite/g", "bmpsuite/q", "png", "pictures"}) {
    for (const fs::directory_entry& e : fs::directory_iterator(fs::path(TY_TEST_DATA_DIR) / folder)) {
      const std::string ext = e.path().extension().string();
      if (ext == ".bmp" || ext == ".png") pictures.push_back(e.path());
    }
  }
  // Pictures of our own: every palette size up to 50, odd widths (BMP row padding), one row, one column.
  for (const auto& [w, h, colors] :
       std::vector<std::tuple<int, int, int>>{{1, 1, 1}, {7, 3, 50}, {1, 9, 2}, {33, 1, 17}}) {
    std::vector<uint32_t> pixels;
    for (int i = 0; i < w * h; ++i)
      pixels.push_back(Rgb(static_cast<uint32_t>(i % colors * 5), 200, static_cast<uint32_t>(i % colors)));
    pictures.push_back(
        Picture("own-" + std::to_string(w) + "x" + std::to_string(h) + ".bmp", MakeImage(w, h, pixels)));
  }
  int tried = 0;
  for (const fs::path& picture : pictures) {
    const PictureReadResult original = ReadPicture(picture);
    if (original.error != PictureError::kNone || CountColors(original.image).size() > 50) continue;
    const std::string ini = (dir_ / "TY.ini").string();
    const Outcome made = Run({"--make-settings", "-o", ini, picture.string()});
    ASSERT_EQ(made.status, 0) << picture << made.err;
    const std::string text = (dir_ / "map.txt").string();
    ASSERT_EQ(Run({"-s", ini, "-o", text, picture.string()}).status, 0) << picture;
    for (const char* out : {"back.bmp", "back.png"}) {
      const Outcome o = Run({"--render", "-s", ini, "-o", (dir_ / out).string(), text});
      ASSERT_EQ(o.status, 0) << picture << o.err;
      const PictureReadResult back = ReadPicture(dir_ / out);
      ASSERT_EQ(back.error, PictureError::kNone) << picture << " " << out;
      EXPECT_EQ(back.image.width, original.image.width) << picture;
      EXPECT_EQ(back.image.pixels, original.image.pixels) << picture << " " << out;
      EXPECT_EQ(Run({"--verify", (dir_ / out).string(), "-s", ini, text}).status, 0) << picture << " " << out;
    }
    ++tried;
  }
  EXPECT_GE(tried, 60);  // 56 of the corpus (the others have more than 50 colours or are refused), 4 own
}

}  // namespace
}  // namespace ty::testing
