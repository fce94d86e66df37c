// The PNG reader, built the same way for both decoders: natively it runs libspng under the
// sanitizers, cross-built (ty_png_wic_tests.exe, under Wine) the Windows Imaging Component. Both
// must give the pixels of each corpus picture's BMP and the same error for each damaged file.

#include "tools/png/png_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "core/bmp_reader.h"
#include "core/conversion.h"
#include "core/picture_colors.h"
#include "core/picture_source.h"
#include "tests/png/png_test_files.h"
#include "tools/png/png_source.h"

namespace ty::testing::png {
namespace {

namespace fs = std::filesystem;

PictureReadResult Read(const Bytes& file) { return ReadPng(file.data(), file.size()); }

std::string Hex(uint32_t v) {
  char text[16];
  std::snprintf(text, sizeof(text), "%06X", v);
  return text;
}

// Where two pictures first differ, or "" when they are the same.
std::string FirstDifference(const Image& got, const Image& want) {
  if (got.width != want.width || got.height != want.height) {
    return "size " + std::to_string(got.width) + "x" + std::to_string(got.height) + ", wanted " +
           std::to_string(want.width) + "x" + std::to_string(want.height);
  }
  for (int32_t y = 0; y < want.height; ++y) {
    for (int32_t x = 0; x < want.width; ++x) {
      if (got.At(x, y) != want.At(x, y)) {
        return "pixel (" + std::to_string(x) + ", " + std::to_string(y) + ") is " + Hex(got.At(x, y)) +
               ", wanted " + Hex(want.At(x, y));
      }
    }
  }
  return "";
}

Bytes Corpus(const std::string& name) { return ReadFile(CorpusFolder() / (name + ".png")); }

Image Decoded(const Bytes& file) {
  PictureReadResult r = Read(file);
  EXPECT_TRUE(r.ok()) << PictureErrorName(r.error);
  return r.image;
}

TEST(PngReader, EveryCorpusPictureGivesThePixelsOfItsBmp) {
  const std::vector<fs::path> pngs = CorpusPngs();
  EXPECT_GE(pngs.size(), 48u) << "the corpus in " << CorpusFolder().string() << " is missing";
  for (const fs::path& png : pngs) {
    SCOPED_TRACE(png.filename().string());
    const Bytes file = ReadFile(png);
    const Bytes bmp = ReadFile(fs::path(png).replace_extension(".bmp"));
    const PictureReadResult want = ReadBmp(bmp.data(), bmp.size());
    ASSERT_TRUE(want.ok()) << "the expected BMP is missing or damaged";
    EXPECT_TRUE(LooksLikePng(file.data(), file.size()));
    const PictureReadResult got = Read(file);
    ASSERT_TRUE(got.ok()) << PictureErrorName(got.error);
    EXPECT_EQ(FirstDifference(got.image, want.image), "");
  }
}

// ty-convert reads pictures on several threads at once: each read has a decoder of its own (on
// Windows, each thread enters COM and has a factory of its own).
TEST(PngReader, ThreadsReadTheCorpusAtTheSameTime) {
  std::vector<Bytes> files;
  std::vector<Image> want;
  for (const fs::path& png : CorpusPngs()) {
    files.push_back(ReadFile(png));
    want.push_back(Decoded(files.back()));
  }
  ASSERT_FALSE(files.empty());
  std::vector<std::string> wrong(4);
  std::vector<std::thread> threads;
  for (size_t t = 0; t < wrong.size(); ++t) {
    threads.emplace_back([&, t] {
      for (int round = 0; round < 3; ++round) {
        for (size_t i = 0; i < files.size(); ++i) {
          const PictureReadResult r = Read(files[i]);
          if (!r.ok() || r.image.pixels != want[i].pixels) wrong[t] += " " + std::to_string(i);
        }
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  for (const std::string& w : wrong) EXPECT_EQ(w, "") << "corpus files read wrongly on a thread";
}

TEST(PngReader, LooksLikePngTakesTheWholeSignatureOnly) {
  const Bytes png = Corpus("rgb8-1x1");
  Bytes changed = png;
  changed[6] = 0;  // the signature's end-of-file byte
  const Bytes bmp = ReadFile(CorpusFolder() / "rgb8-1x1.bmp");
  EXPECT_TRUE(LooksLikePng(png.data(), png.size()));
  EXPECT_TRUE(LooksLikePng(png.data(), 8));
  EXPECT_FALSE(LooksLikePng(png.data(), 7));
  EXPECT_FALSE(LooksLikePng(changed.data(), changed.size()));
  EXPECT_FALSE(LooksLikePng(bmp.data(), bmp.size()));
  EXPECT_FALSE(LooksLikePng(nullptr, 0));
}

// Samples of every depth: grey below 8 bits spread over the byte, 16 bits cut to the high byte
// (0x80FF gives 0x80, where rounding would give 0x81), alpha ignored even at 0 (nothing premultiplied).
TEST(PngReader, SamplesBecomeTheColoursTheFileStores) {
  struct Case {
    const char* name;
    uint8_t depth;
    uint8_t colourType;
    uint32_t width;
    Bytes row;
    std::vector<uint32_t> want;
  };
  const std::vector<Case> cases = {
      {"grey 1 bit", 1, 0, 3, {0b10100000}, {0xFFFFFF, 0x000000, 0xFFFFFF}},
      {"grey 2 bits", 2, 0, 4, {0b00011011}, {0x000000, 0x555555, 0xAAAAAA, 0xFFFFFF}},
      {"grey 4 bits", 4, 0, 3, {0x1E, 0x70}, {0x111111, 0xEEEEEE, 0x777777}},
      {"grey 16 bits", 16, 0, 2, {0x80, 0xFF, 0x01, 0x7F}, {0x808080, 0x010101}},
      {"grey+alpha 16 bits", 16, 4, 1, {0xC3, 0xF0, 0x00, 0x00}, {0xC3C3C3}},
      {"RGB 16 bits", 16, 2, 1, {0x12, 0xFF, 0x34, 0x80, 0x56, 0x00}, {Rgb(0x12, 0x34, 0x56)}},
      {"RGBA 8 bits",
       8,
       6,
       3,
       {1, 2, 3, 0, 200, 100, 50, 128, 9, 8, 7, 255},
       {Rgb(1, 2, 3), Rgb(200, 100, 50), Rgb(9, 8, 7)}},
      {"RGBA 16 bits", 16, 6, 1, {0xAB, 0xCD, 0x01, 0x02, 0xFE, 0xFF, 0x00, 0x00}, {Rgb(0xAB, 0x01, 0xFE)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Image image = Decoded(MakePng(c.width, 1, c.depth, c.colourType, {c.row}));
    ASSERT_EQ(image.width, static_cast<int32_t>(c.width));
    ASSERT_EQ(image.height, 1);
    EXPECT_EQ(image.pixels, c.want);
  }
}

TEST(PngReader, PaletteIndexPastThePaletteIsBlackAndALongPaletteIsUsed) {
  // 4 bits, a palette of 2 colours: indices 1, 7 and 0.
  const Bytes shortPalette = MakePng(3, 1, 4, 3, {{0x17, 0x00}}, {10, 20, 30, 40, 50, 60});
  EXPECT_EQ(Decoded(shortPalette).pixels, (std::vector<uint32_t>{Rgb(40, 50, 60), 0, Rgb(10, 20, 30)}));
  // 1 bit with a palette of 3 colours (more than 1 bit can index): the first two are used.
  const Bytes longPalette = MakePng(2, 1, 1, 3, {{0b01000000}}, {1, 2, 3, 4, 5, 6, 7, 8, 9});
  EXPECT_EQ(Decoded(longPalette).pixels, (std::vector<uint32_t>{Rgb(1, 2, 3), Rgb(4, 5, 6)}));
}

// Bytes after IEND are not part of the picture (a file with something appended still reads).
TEST(PngReader, BytesAfterIendAreLeftAlone) {
  const Bytes original = Corpus("palette4");
  const Image want = Decoded(original);
  ASSERT_FALSE(want.Empty());
  Bytes trailing = original;
  trailing.insert(trailing.end(), {'P', 'K', 3, 4, 0, 0, 0, 0});
  EXPECT_EQ(FirstDifference(Decoded(trailing), want), "");
}

TEST(PngReader, EveryCutFileIsTruncated) {
  for (const char* name : {"rgb8-interlaced-3x2", "palette8-chunks"}) {
    const Bytes file = Corpus(name);
    for (size_t size = 1; size < file.size(); ++size) {
      const PictureReadResult r = ReadPng(file.data(), size);
      ASSERT_EQ(r.error, PictureError::kTruncated) << name << " cut to " << size << " bytes";
      EXPECT_TRUE(r.image.pixels.empty());
    }
  }
}

struct Damaged {
  std::string name;
  Bytes file;
  PictureError want;
  std::string reason;  // what ty-convert says is wrong
};

// Changes one chunk of a corpus file (CRCs computed afresh).
Bytes WithChunks(const std::string& corpusName, void (*change)(std::vector<Chunk>&)) {
  std::vector<Chunk> chunks = SplitChunks(Corpus(corpusName));
  change(chunks);
  return JoinChunks(chunks);
}

Bytes WithIhdr(uint32_t width, uint32_t height, uint8_t depth, uint8_t colourType, uint8_t interlace = 0) {
  std::vector<Chunk> chunks = SplitChunks(Corpus("rgb8"));
  chunks[0].body = IhdrBody(width, height, depth, colourType, interlace);
  return JoinChunks(chunks);
}

Bytes Flipped(const std::string& corpusName, const std::string& chunk, size_t offsetInChunk) {
  Bytes file = Corpus(corpusName);
  file.at(ChunkOffset(file, chunk) + offsetInChunk) ^= 0x01;
  return file;
}

// A corpus file whose 8-byte signature is replaced by these bytes.
Bytes WithSignature(const std::string& corpusName, const std::string& signature) {
  Bytes file = Corpus(corpusName);
  file.erase(file.begin(), file.begin() + 8);
  file.insert(file.begin(), signature.begin(), signature.end());
  return file;
}

// "at byte N" of the chunk that is the index-th after the signature.
std::string AtChunk(const Bytes& file, size_t index) {
  const std::vector<Chunk> chunks = SplitChunks(file);
  size_t pos = 8;
  for (size_t i = 0; i < index; ++i) pos += 12 + chunks.at(i).body.size();
  return "at byte " + std::to_string(pos);
}

std::vector<Damaged> DamagedFiles() {
  using E = PictureError;
  std::vector<Damaged> d;
  const std::string noSignature = "no PNG signature";
  d.push_back({"empty", {}, E::kBadHeader, noSignature});
  d.push_back({"a BMP", ReadFile(CorpusFolder() / "rgb8-1x1.bmp"), E::kBadHeader, noSignature});
  const Bytes rgb8 = Corpus("rgb8");
  d.push_back({"signature only", Bytes(rgb8.begin(), rgb8.begin() + 8), E::kTruncated,
               "truncated at byte 8, before IEND"});
  d.push_back(
      {"signature cut", Bytes(rgb8.begin(), rgb8.begin() + 5), E::kTruncated, "truncated in the signature"});
  d.push_back({"cut inside IDAT", Bytes(rgb8.begin(), rgb8.begin() + 60), E::kTruncated,
               "truncated in the IDAT chunk at byte 33"});

  // The signature as transfers of text leave it: line ends changed from one system's to another's,
  // the high bit of its first byte cleared. Other damage to a byte or two is only damage.
  const std::string textMode = "a PNG damaged by a text-mode transfer (CR LF)";
  d.push_back(
      {"signature's CR LF made LF", WithSignature("rgb8", "\x89PNG\n\x1A\n"), E::kBadHeader, textMode});
  d.push_back(
      {"signature's LF made CR LF", WithSignature("rgb8", "\x89PNG\r\n\x1A\r\n"), E::kBadHeader, textMode});
  d.push_back({"signature's every LF made CR LF", WithSignature("rgb8", "\x89PNG\r\r\n\x1A\r\n"),
               E::kBadHeader, textMode});
  d.push_back(
      {"signature's CR LF made CR", WithSignature("rgb8", "\x89PNG\r\x1A\r"), E::kBadHeader, textMode});
  d.push_back({"signature's high bit cleared", WithSignature("rgb8", "\x09PNG\r\n\x1A\n"), E::kBadHeader,
               "a PNG damaged by a 7-bit transfer (high bit lost)"});
  d.push_back({"signature's 0x1A a space", WithSignature("rgb8", "\x89PNG\r\n \n"), E::kBadHeader,
               "bad PNG signature"});
  d.push_back({"signature's G lower case", WithSignature("rgb8", "\x89PNg\r\n\x1A\n"), E::kBadHeader,
               "bad PNG signature"});

  // CRCs: of the IHDR, of the pixels, of an ancillary chunk; a chunk type that is not letters.
  d.push_back(
      {"IHDR CRC", Flipped("rgb8", "IHDR", 8 + 13), E::kBadHeader, "bad CRC of the IHDR chunk at byte 8"});
  d.push_back(
      {"IHDR content", Flipped("rgb8", "IHDR", 8 + 3), E::kBadHeader, "bad CRC of the IHDR chunk at byte 8"});
  d.push_back({"IDAT content", Flipped("rgb8", "IDAT", 8 + 20), E::kBadHeader,
               "bad CRC of the IDAT chunk at byte 33"});
  const Bytes textCrc = Flipped("palette8-chunks", "tEXt", 8 + 32);
  d.push_back({"tEXt CRC", textCrc, E::kBadHeader,
               "bad CRC of the tEXt chunk at byte " + std::to_string(ChunkOffset(textCrc, "tEXt"))});
  const Bytes notLetters = WithChunks("palette8-chunks", [](auto& c) { c[1].type = "pr1t"; });
  d.push_back(
      {"chunk type not letters", notLetters, E::kBadHeader, "bad chunk type " + AtChunk(notLetters, 1)});
  Bytes hugeLength = Corpus("rgb8");
  hugeLength.at(ChunkOffset(hugeLength, "IDAT")) = 0x80;
  d.push_back(
      {"chunk length over 2^31 - 1", hugeLength, E::kBadHeader, "bad length of the IDAT chunk at byte 33"});

  // IHDR values PNG does not define.
  d.push_back(
      {"bit depth 3", WithIhdr(13, 11, 3, 0), E::kBadHeader, "bad IHDR: bit depth 3 with colour type 0"});
  d.push_back({"colour type 5", WithIhdr(13, 11, 8, 5), E::kBadHeader, "bad IHDR: unknown colour type 5"});
  d.push_back({"palette of 16 bits", WithIhdr(13, 11, 16, 3), E::kBadHeader,
               "bad IHDR: bit depth 16 with colour type 3"});
  d.push_back(
      {"RGB of 4 bits", WithIhdr(13, 11, 4, 2), E::kBadHeader, "bad IHDR: bit depth 4 with colour type 2"});
  d.push_back({"width 0", WithIhdr(0, 11, 8, 2), E::kBadHeader, "bad IHDR: width 0"});
  d.push_back({"height 2^31", WithIhdr(1, 0x80000000u, 8, 2), E::kBadHeader, "bad IHDR: height 2147483648"});
  d.push_back({"interlace method 2", WithIhdr(13, 11, 8, 2, 2), E::kBadHeader,
               "bad IHDR: unknown interlace method 2"});
  d.push_back({"compression method 1", WithChunks("rgb8", [](auto& c) { c[0].body[10] = 1; }), E::kBadHeader,
               "bad IHDR: unknown compression method 1"});
  d.push_back({"filter method 1", WithChunks("rgb8", [](auto& c) { c[0].body[11] = 1; }), E::kBadHeader,
               "bad IHDR: unknown filter method 1"});
  d.push_back({"IHDR of 12 bytes", WithChunks("rgb8", [](auto& c) { c[0].body.pop_back(); }), E::kBadHeader,
               "IHDR of 12 bytes, not 13"});

  // The size limit, from the IHDR alone: one pixel over it is too large even with nothing after
  // the IHDR; a picture at the limit gets as far as the missing chunks.
  const std::string overLimitReason = "too large: 16385 x 8192 pixels";
  d.push_back({"16385 x 8192", WithIhdr(16385, 8192, 8, 2), E::kTooLarge, overLimitReason});
  d.push_back({"2^31-1 x 2^31-1", WithIhdr(0x7FFFFFFF, 0x7FFFFFFF, 16, 6), E::kTooLarge,
               "too large: 2147483647 x 2147483647 pixels"});
  const Bytes overLimit = WithIhdr(16385, 8192, 1, 0);
  d.push_back({"16385 x 8192, IHDR only", Bytes(overLimit.begin(), overLimit.begin() + 33), E::kTooLarge,
               overLimitReason});
  const Bytes atLimit = WithIhdr(16384, 8192, 1, 0);
  d.push_back({"16384 x 8192, IHDR only", Bytes(atLimit.begin(), atLimit.begin() + 33), E::kTruncated,
               "truncated at byte 33, before IEND"});

  // Chunks out of their order, or missing.
  d.push_back({"IHDR not first", WithChunks("rgb8", [](auto& c) { std::swap(c[0], c[1]); }), E::kBadHeader,
               "IHDR not first: the IDAT chunk at byte 8"});
  d.push_back({"two IHDR", WithChunks("rgb8", [](auto& c) { c.insert(c.begin() + 1, c[0]); }), E::kBadHeader,
               "a second IHDR at byte 33"});
  d.push_back({"no IDAT", WithChunks("rgb8", [](auto& c) { c.erase(c.begin() + 1); }), E::kBadHeader,
               "IDAT missing"});
  const Bytes noIend = WithChunks("rgb8", [](auto& c) { c.pop_back(); });
  d.push_back({"no IEND", noIend, E::kTruncated,
               "truncated at byte " + std::to_string(noIend.size()) + ", before IEND"});
  d.push_back({"palette picture without PLTE",
               WithChunks("palette4", [](auto& c) { c.erase(c.begin() + 1); }), E::kBadHeader,
               "PLTE missing before the IDAT chunk at byte 33"});
  d.push_back({"PLTE after IDAT", WithChunks("palette4", [](auto& c) { std::swap(c[1], c[2]); }),
               E::kBadHeader, "PLTE missing before the IDAT chunk at byte 33"});
  const Bytes plteAfter = WithChunks("rgb8", [](auto& c) {
    c.insert(c.begin() + 2, Chunk{"PLTE", {1, 2, 3}});
  });
  d.push_back({"PLTE after IDAT in an RGB picture", plteAfter, E::kBadHeader,
               "PLTE after IDAT " + AtChunk(plteAfter, 2)});
  const Bytes twoPlte = WithChunks("palette4", [](auto& c) { c.insert(c.begin() + 1, c[1]); });
  d.push_back({"two PLTE", twoPlte, E::kBadHeader, "a second PLTE " + AtChunk(twoPlte, 2)});
  d.push_back({"PLTE in a grey picture",
               WithChunks("grey8",
                          [](auto& c) {
                            c.insert(c.begin() + 1, Chunk{"PLTE", {1, 2, 3}});
                          }),
               E::kBadHeader, "PLTE in a grey picture at byte 33"});
  d.push_back({"PLTE of 4 bytes", WithChunks("palette4", [](auto& c) { c[1].body.resize(4); }), E::kBadHeader,
               "PLTE of 4 bytes at byte 33"});
  d.push_back({"PLTE of 257 colours", WithChunks("palette8", [](auto& c) { c[1].body.resize(257 * 3); }),
               E::kBadHeader, "PLTE of 771 bytes at byte 33"});
  const Bytes idatApart = WithChunks("rgb8-split-idat", [](auto& c) {
    c.insert(c.begin() + 3, Chunk{"tEXt", {'a', 0, 'b'}});
  });
  d.push_back({"a chunk between IDATs", idatApart, E::kBadHeader,
               "IDAT chunks not in one run: another " + AtChunk(idatApart, 4)});

  // A critical chunk this reader does not know.
  d.push_back({"unknown critical chunk",
               WithChunks("rgb8",
                          [](auto& c) {
                            c.insert(c.begin() + 1, Chunk{"QUUX", {1, 2}});
                          }),
               E::kUnsupported, "unknown critical chunk QUUX at byte 33"});

  // Pixel data the decoder cannot use (every CRC right): a zlib header of another method, a wrong
  // checksum at the end of the zlib stream, a stream holding half of the rows, rows with a filter
  // type that does not exist. Both decoders say the same of them.
  const std::string pixels = "damaged pixel data in IDAT";
  d.push_back(
      {"zlib method 7", WithChunks("rgb8", [](auto& c) { c[1].body[0] = 0x77; }), E::kBadHeader, pixels});
  d.push_back({"wrong Adler-32", WithChunks("rgb8", [](auto& c) { c[1].body.back() ^= 0x55; }), E::kBadHeader,
               pixels});
  d.push_back({"half of the rows",
               MakePng(4, 4, 8, 0, {{1, 2, 3, 4}, {5, 6, 7, 8}}) /* IHDR says 4 rows, 2 given */,
               E::kBadHeader, pixels});
  std::vector<Chunk> badFilter = SplitChunks(MakePng(2, 2, 8, 0, {{1, 2}, {3, 4}}));
  badFilter[1].body = StoredZlib({0, 1, 2, 9, 3, 4});  // second row's filter type 9
  d.push_back({"filter type 9", JoinChunks(badFilter), E::kBadHeader, pixels});
  return d;
}

TEST(PngReader, DamagedFilesAreRefusedWithTheirReason) {
  for (const Damaged& d : DamagedFiles()) {
    const PictureReadResult r = Read(d.file);
    EXPECT_EQ(PictureErrorName(r.error), PictureErrorName(d.want)) << d.name;
    EXPECT_EQ(r.detail, d.reason) << d.name;
    EXPECT_TRUE(r.image.pixels.empty()) << d.name;
  }
}

// Every damaged file is the PNG reader's to refuse, not read as a BMP: its reason is the PNG reader's.
TEST(PngReader, DamagedFilesStartLikePng) {
  for (const Damaged& d : DamagedFiles()) {
    const bool png = d.name != "empty" && d.name != "a BMP";
    EXPECT_EQ(StartsLikePng(d.file.data(), d.file.size()), png) << d.name;
  }
  const Bytes rgb8 = Corpus("rgb8");
  EXPECT_FALSE(StartsLikePng(rgb8.data(), 3)) << "three bytes are not taken for a picture";
  const std::string text = "PNG pictures\r\n";
  EXPECT_FALSE(StartsLikePng(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
}

// The settings of a palette of the picture's most frequent colours, shrinking or not.
ConversionSettings PaletteOf(const Image& picture, bool shrink) {
  const std::vector<ColorUse> uses = CountColors(picture);
  ConversionSettings settings = DefaultSettings();
  settings.colorCountIndex = 8 - kMinColorCount;
  for (size_t i = 0; i < 8; ++i) {
    const uint32_t color = uses.empty() ? 0 : uses[i % uses.size()].color;
    settings.palette[i] = ColorEntry{color, std::string(1, static_cast<char>('a' + i))};
  }
  settings.compression.shrink = shrink;
  settings.compression.horizontal = shrink;
  settings.compression.vertical = shrink;
  return settings;
}

// Through the one conversion, a PNG file gives the text of the picture ReadPng gives.
TEST(PngSource, ConvertsToTheTextOfTheWholePicture) {
  for (const fs::path& png : CorpusPngs()) {
    SCOPED_TRACE(png.filename().string());
    const Bytes file = ReadFile(png);
    const Image picture = Decoded(file);
    for (const bool shrink : {false, true}) {
      const ConversionSettings settings = PaletteOf(picture, shrink);
      PngSource source;
      ASSERT_EQ(source.Open(file.data(), file.size()), PictureError::kNone);
      EXPECT_EQ(source.Width(), picture.width);
      EXPECT_EQ(source.Height(), picture.height);
      std::string bytes;
      ASSERT_EQ(ConvertToSavedText(settings, source, bytes), PictureError::kNone);
      ImageSource whole(picture);
      std::string wholeBytes;
      ASSERT_EQ(ConvertToSavedText(settings, whole, wholeBytes), PictureError::kNone);
      EXPECT_EQ(bytes, wholeBytes) << (shrink ? "shrunk" : "");
    }
  }
}

// Whether the chunks or the pixels are at fault, the source refuses a file with ReadPng's reason.
TEST(PngSource, RefusesADamagedFileWithItsReason) {
  for (const Damaged& d : DamagedFiles()) {
    PngSource source;
    std::string bytes = "left over";
    PictureError error = source.Open(d.file.data(), d.file.size());
    if (error == PictureError::kNone) {
      error = ConvertToSavedText(DefaultSettings(), source, bytes);
      EXPECT_TRUE(bytes.empty()) << d.name;
    }
    EXPECT_EQ(PictureErrorName(error), PictureErrorName(d.want)) << d.name;
    EXPECT_EQ(source.Detail(), d.reason) << d.name;
  }
}

// The walk says where it stopped, for messages that point into the file.
TEST(PngReader, ARefusalByTheWalkNamesTheChunk) {
  const Bytes idatFlipped = Flipped("rgb8", "IDAT", 8 + 20);
  const Bytes notLetters = WithChunks("palette8-chunks", [](auto& c) { c[1].type = "pr1t"; });
  const Bytes rgb8 = Corpus("rgb8");
  const struct {
    std::string name;
    Bytes file;
    std::string detail;
  } cases[] = {
      {"a BMP", ReadFile(CorpusFolder() / "rgb8-1x1.bmp"), "no PNG signature"},
      {"signature only", Bytes(rgb8.begin(), rgb8.begin() + 8), "truncated at byte 8, before IEND"},
      {"IDAT content", idatFlipped,
       "bad CRC of the IDAT chunk at byte " + std::to_string(ChunkOffset(idatFlipped, "IDAT"))},
      {"chunk type not letters", notLetters,
       "bad chunk type at byte " + std::to_string(ChunkOffset(notLetters, "pr1t"))},
      {"IHDR not first", WithChunks("rgb8", [](auto& c) { std::swap(c[0], c[1]); }),
       "IHDR not first: the IDAT chunk at byte 8"},
      {"unknown critical chunk",
       WithChunks("rgb8",
                  [](auto& c) {
                    c.insert(c.begin() + 1, Chunk{"QUUX", {1, 2}});
                  }),
       "unknown critical chunk QUUX at byte 33"},
  };
  for (const auto& c : cases) {
    const PictureReadResult r = Read(c.file);
    EXPECT_FALSE(r.ok()) << c.name;
    EXPECT_EQ(r.detail, c.detail) << c.name;
  }
}

// A file's bytes read as a file is, through reads at offsets; the largest read is noted.
class FileOf final : public FileRange {
 public:
  explicit FileOf(const Bytes& bytes) : bytes_(bytes) {}
  size_t Read(uint64_t offset, size_t count, uint8_t* into) override {
    largestRead = std::max(largestRead, count);
    if (offset >= bytes_.size()) return 0;
    const size_t n = std::min<size_t>(count, bytes_.size() - static_cast<size_t>(offset));
    std::copy_n(bytes_.begin() + static_cast<std::ptrdiff_t>(offset), n, into);
    return n;
  }
  size_t largestRead = 0;

 private:
  const Bytes& bytes_;
};

// Read from the file as the scan needs its rows (a row at a time, from libspng or a band of WIC's,
// when the picture is not interlaced), a PNG file gives the text and the stray pixels of the picture
// ReadPng gives, shrunk or not, matched exactly or to the nearest colour.
TEST(PngSource, ReadThroughTheFileGivesTheTextOfTheWholePicture) {
  for (const fs::path& png : CorpusPngs()) {
    SCOPED_TRACE(png.filename().string());
    const Bytes bytes = ReadFile(png);
    const Image picture = Decoded(bytes);
    for (const bool shrink : {false, true}) {
      for (const bool nearest : {false, true}) {
        SCOPED_TRACE(std::string(shrink ? "shrunk" : "") + (nearest ? " nearest" : ""));
        ConversionSettings settings = PaletteOf(picture, shrink);
        settings.palette[0].Color ^= 0x010101;  // a colour of the picture that only the nearest entry takes
        ColorMatchRule rule;
        rule.nearest = nearest;
        FileOf file(bytes);
        PngSource source(kAnyPictureSize);
        ASSERT_EQ(source.Open(file, bytes.size()), PictureError::kNone);
        EXPECT_EQ(source.InBands(), bytes.at(28) == 0) << "interlace method " << int(bytes.at(28));
        std::string text;
        UnmatchedPixels unmatched;
        ASSERT_EQ(ConvertToSavedText(settings, rule, source, text, &unmatched), PictureError::kNone);
        ImageSource whole(picture);
        std::string wholeText;
        UnmatchedPixels wholeUnmatched;
        ASSERT_EQ(ConvertToSavedText(settings, rule, whole, wholeText, &wholeUnmatched), PictureError::kNone);
        EXPECT_EQ(text, wholeText);
        EXPECT_EQ(unmatched.count, wholeUnmatched.count);
      }
    }
  }
}

// A grey picture of many rows (several bands of the scan), its zlib stream of stored blocks damaged
// past its first rows with every CRC right: only the decoding finds it, part-way.
struct PartWay {
  std::string name;
  Bytes file;
};
std::vector<PartWay> DamagedPartWay() {
  constexpr uint32_t kWidth = 400, kHeight = 1000;
  std::vector<Bytes> rows(kHeight);
  for (uint32_t y = 0; y < kHeight; ++y) {
    rows[y].resize(kWidth);
    for (uint32_t x = 0; x < kWidth; ++x)
      rows[y][x] = static_cast<uint8_t>((x / 8 + y / 8) % 2 != 0 ? 255 : 0);
  }
  const Bytes whole = MakePng(kWidth, kHeight, 8, 0, rows);
  std::vector<PartWay> damaged;
  damaged.push_back({"whole", whole});
  // The stream ends after its first two blocks of 65535 bytes (about 320 rows).
  std::vector<Chunk> chunks = SplitChunks(whole);
  chunks[1].body.resize(2 + 2 * (5 + 65535));
  damaged.push_back({"zlib stream cut short", JoinChunks(chunks)});
  // The second block's length and its complement disagree.
  chunks = SplitChunks(whole);
  chunks[1].body.at(2 + 5 + 65535 + 3) ^= 0x10;
  damaged.push_back({"damaged stored block", JoinChunks(chunks)});
  return damaged;
}

// The chunks are whole, so Open takes the file; the rows stop where the pixel data is damaged, and
// the conversion gives ReadPng's refusal and no text, having stopped its scan there.
TEST(PngSource, AFileDamagedPartWayFailsTheConversion) {
  for (const PartWay& d : DamagedPartWay()) {
    SCOPED_TRACE(d.name);
    const PictureReadResult read = Read(d.file);
    EXPECT_EQ(read.ok(), d.name == "whole");
    FileOf file(d.file);
    PngSource source(kAnyPictureSize);
    ASSERT_EQ(source.Open(file, d.file.size()), PictureError::kNone);
    std::string text = "left over";
    EXPECT_EQ(PictureErrorName(ConvertToSavedText(DefaultSettings(), source, text)),
              PictureErrorName(read.error));
    EXPECT_EQ(source.Detail(), read.detail);
    EXPECT_EQ(text.empty(), !read.ok());

    // A text written as it is made: the chunks stop once a row could not be decoded.
    struct Chunks final : TextSink {
      bool Take(std::string_view chunk) override {
        bytes += chunk.size();
        return true;
      }
      size_t bytes = 0;
    } sink;
    PngSource again(kAnyPictureSize);
    ASSERT_EQ(again.Open(file, d.file.size()), PictureError::kNone);
    ConversionSettings settings = DefaultSettings();
    settings.palette[0].Symbol = std::string(8, '#');  // about 1.8 MB of text, the scan's chunks of 1 MiB
    Conversion conversion(settings);
    const PictureError prepared = conversion.Prepare(again);
    if (!again.InBands()) {  // decoded whole first: refused before any text
      EXPECT_EQ(PictureErrorName(prepared), PictureErrorName(read.error));
      continue;
    }
    ASSERT_EQ(prepared, PictureError::kNone);
    const SinkOutcome outcome = conversion.SaveTo(sink);
    EXPECT_EQ(outcome.Whole(), read.ok());
    EXPECT_FALSE(outcome.refused);
    EXPECT_EQ(PictureErrorName(outcome.source), PictureErrorName(read.error));
    if (!read.ok()) {
      EXPECT_LT(sink.bytes, size_t{1} << 20) << "the scan went on past the damage";
    }
  }
}

}  // namespace
}  // namespace ty::testing::png
