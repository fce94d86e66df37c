#include "core/bmp_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cctype>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "tests/support/bmp_writer.h"

#if defined(__SANITIZE_ADDRESS__)
#define TY_WATCH_ALLOCATIONS 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TY_WATCH_ALLOCATIONS 1
#endif
#endif

#if TY_WATCH_ALLOCATIONS
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*mallocHook)(const volatile void*, size_t),
                                                         void (*freeHook)(const volatile void*));
#endif

namespace ty {
namespace {

using testing::AssembleBmp;
using testing::BmpFields;
using testing::ColourTable;
using testing::kBiBitfields;
using testing::kBiRgb;
using testing::kBiRle4;
using testing::kBiRle8;
using testing::MaskTable;
using testing::PackRows;
using testing::WriteBmp;
using testing::WriteBmpIndexed;
using testing::WriteBmpRle;

PictureReadResult Decode(const std::vector<uint8_t>& bytes) { return ReadBmp(bytes.data(), bytes.size()); }

// Distinct colours, none of them black, so a pixel the reader leaves unset is told apart from any entry.
uint32_t TestColour(uint32_t i) { return Rgb(i & 0xFF, 255 - (i & 0xFF), (i * 7 + 1) & 0xFF); }

std::vector<uint32_t> TestPalette(size_t n) {
  std::vector<uint32_t> p;
  for (size_t i = 0; i < n; ++i) p.push_back(TestColour(static_cast<uint32_t>(i)));
  return p;
}

Image MakeImage(int32_t width, int32_t height, std::vector<uint32_t> pixels) {
  Image img;
  img.width = width;
  img.height = height;
  img.pixels = std::move(pixels);
  return img;
}

void ExpectSamePicture(const Image& actual, const Image& expected) {
  ASSERT_EQ(actual.width, expected.width);
  ASSERT_EQ(actual.height, expected.height);
  ASSERT_EQ(actual.pixels.size(), expected.pixels.size());
  for (int32_t y = 0; y < expected.height; ++y) {
    for (int32_t x = 0; x < expected.width; ++x) {
      ASSERT_EQ(actual.At(x, y), expected.At(x, y)) << "at x=" << x << " y=" << y;
    }
  }
}

// Whether the bytes a pixel needs lie within the first `kept` bytes of a pixel array.
bool PixelHeld(size_t storedRow, int32_t x, size_t rowBytes, int bits, size_t kept) {
  return storedRow * rowBytes + (static_cast<size_t>(x + 1) * bits + 7) / 8 <= kept;
}

// Records the largest single allocation while it lives, through the address sanitizer's hooks.
class AllocationWatch {
 public:
  AllocationWatch() {
    Install();
    largest_ = 0;
    watching_ = true;
  }
  ~AllocationWatch() { watching_ = false; }
  static bool Available() {
#if TY_WATCH_ALLOCATIONS
    return true;
#else
    return false;
#endif
  }
  size_t Largest() const { return largest_; }

 private:
  static void OnMalloc(const volatile void*, size_t size) {
    if (watching_ && size > largest_) largest_ = size;
  }
  static void OnFree(const volatile void*) {}
  static void Install() {
#if TY_WATCH_ALLOCATIONS
    static const bool installed = __sanitizer_install_malloc_and_free_hooks(OnMalloc, OnFree) != 0;
    (void)installed;
#endif
  }
  static inline std::atomic<bool> watching_{false};
  static inline std::atomic<size_t> largest_{0};
};

// ---------------------------------------------------------------------------------------------
// The bmpsuite corpus

std::vector<uint8_t> CorpusFile(const std::string& name) {
  std::ifstream in(std::string(TY_TEST_DATA_DIR) + "/bmpsuite/" + name, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

Image CorpusPicture(const std::string& name) {
  const std::vector<uint8_t> bytes = CorpusFile(name);
  PictureReadResult r = Decode(bytes);
  EXPECT_TRUE(r.ok()) << name << ": " << PictureErrorName(r.error) << " (" << bytes.size() << " bytes read)";
  return r.image;
}

struct CorpusCase {
  const char* file;
  PictureError expected;
};

void PrintTo(const CorpusCase& c, std::ostream* os) { *os << c.file; }

constexpr PictureError kLoads = PictureError::kNone;

// Every corpus file and what the reader does with it.
const CorpusCase kCorpus[] = {
    {"g/pal1.bmp", kLoads},
    {"g/pal1bg.bmp", kLoads},
    {"g/pal1wb.bmp", kLoads},
    {"g/pal4.bmp", kLoads},
    {"g/pal4gs.bmp", kLoads},
    {"g/pal4rle.bmp", kLoads},
    {"g/pal8-0.bmp", kLoads},
    {"g/pal8.bmp", kLoads},
    {"g/pal8gs.bmp", kLoads},
    {"g/pal8nonsquare.bmp", kLoads},
    {"g/pal8os2.bmp", kLoads},
    {"g/pal8rle.bmp", kLoads},
    {"g/pal8topdown.bmp", kLoads},
    {"g/pal8v4.bmp", PictureError::kBadHeader},  // 108-byte header
    {"g/pal8v5.bmp", PictureError::kBadHeader},  // 124-byte header
    {"g/pal8w124.bmp", kLoads},
    {"g/pal8w125.bmp", kLoads},
    {"g/pal8w126.bmp", kLoads},
    {"g/rgb16-565.bmp", kLoads},
    {"g/rgb16-565pal.bmp", kLoads},
    {"g/rgb16.bmp", kLoads},
    {"g/rgb16bfdef.bmp", kLoads},
    {"g/rgb24.bmp", kLoads},
    {"g/rgb24pal.bmp", kLoads},
    {"g/rgb32.bmp", kLoads},
    {"g/rgb32bf.bmp", kLoads},
    {"g/rgb32bfdef.bmp", kLoads},
    {"q/pal1huffmsb.bmp", PictureError::kBadHeader},  // 64-byte OS/2 2.x header
    {"q/pal1p1.bmp", kLoads},
    {"q/pal2.bmp", PictureError::kUnsupported},  // 2 bits per pixel
    {"q/pal2color.bmp", PictureError::kUnsupported},
    {"q/pal4rlecut.bmp", kLoads},
    {"q/pal4rletrns.bmp", kLoads},
    {"q/pal8offs.bmp", kLoads},
    {"q/pal8os2-hs.bmp", kLoads},
    {"q/pal8os2-sz.bmp", kLoads},
    {"q/pal8os2sp.bmp", kLoads},
    {"q/pal8os2v2-16.bmp", PictureError::kBadHeader},
    {"q/pal8os2v2-40sz.bmp", kLoads},
    {"q/pal8os2v2-sz.bmp", PictureError::kBadHeader},
    {"q/pal8os2v2.bmp", PictureError::kBadHeader},
    {"q/pal8oversizepal.bmp", PictureError::kBadHeader},  // claims 300 colour-table entries
    {"q/pal8rlecut.bmp", kLoads},
    {"q/pal8rletrns.bmp", kLoads},
    {"q/rgb16-231.bmp", kLoads},
    {"q/rgb16-3103.bmp", kLoads},
    {"q/rgb16faketrns.bmp", kLoads},
    {"q/rgb24jpeg.bmp", PictureError::kBadHeader},
    {"q/rgb24largepal.bmp", kLoads},
    {"q/rgb24png.bmp", PictureError::kBadHeader},
    {"q/rgb24rle24.bmp", PictureError::kBadHeader},
    {"q/rgb32-111110.bmp", kLoads},
    {"q/rgb32-7187.bmp", kLoads},
    {"q/rgb32-xbgr.bmp", PictureError::kBadHeader},
    {"q/rgb32fakealpha.bmp", kLoads},
    {"q/rgb32h52.bmp", PictureError::kBadHeader},
    {"q/rgba16-1924.bmp", PictureError::kBadHeader},
    {"q/rgba16-4444.bmp", PictureError::kBadHeader},
    {"q/rgba16-5551.bmp", PictureError::kBadHeader},
    {"q/rgba32-1.bmp", PictureError::kBadHeader},
    {"q/rgba32-1010102.bmp", PictureError::kBadHeader},
    {"q/rgba32-2.bmp", PictureError::kBadHeader},
    {"q/rgba32-61754.bmp", PictureError::kBadHeader},
    {"q/rgba32-81284.bmp", PictureError::kBadHeader},
    {"q/rgba32abf.bmp", PictureError::kUnsupported},  // BI_ALPHABITFIELDS
    {"q/rgba32h56.bmp", PictureError::kBadHeader},
    {"q/rgba64.bmp", PictureError::kUnsupported},
    {"b/badbitcount.bmp", PictureError::kUnsupported},
    {"b/badbitssize.bmp", kLoads},
    {"b/baddens1.bmp", kLoads},
    {"b/baddens2.bmp", kLoads},
    {"b/badfilesize.bmp", kLoads},
    {"b/badheadersize.bmp", PictureError::kBadHeader},
    {"b/badpalettesize.bmp", PictureError::kBadHeader},
    {"b/badplanes.bmp", kLoads},
    {"b/badrle.bmp", kLoads},
    {"b/badrle4.bmp", kLoads},
    {"b/badrle4bis.bmp", kLoads},
    {"b/badrle4ter.bmp", kLoads},
    {"b/badrlebis.bmp", kLoads},
    {"b/badrleter.bmp", kLoads},
    {"b/badwidth.bmp", PictureError::kBadHeader},
    {"b/pal8badindex.bmp", kLoads},
    {"b/reallybig.bmp", PictureError::kTooLarge},
    {"b/rgb16-880.bmp", kLoads},
    {"b/rletopdown.bmp", PictureError::kUnsupported},
    {"b/shortfile.bmp", kLoads},
    {"x/ba-bm.bmp", PictureError::kBadHeader},
};

class BmpCorpus : public ::testing::TestWithParam<CorpusCase> {};

TEST_P(BmpCorpus, GivesTheListedOutcome) {
  const std::vector<uint8_t> bytes = CorpusFile(GetParam().file);
  ASSERT_FALSE(bytes.empty()) << "missing corpus file";
  const PictureReadResult r = Decode(bytes);
  EXPECT_EQ(r.error, GetParam().expected) << PictureErrorName(r.error);
  if (GetParam().expected == kLoads) {
    EXPECT_GT(r.image.width, 0);
    EXPECT_GT(r.image.height, 0);
    EXPECT_EQ(r.image.pixels.size(), static_cast<size_t>(r.image.width) * r.image.height);
  } else {
    EXPECT_TRUE(r.image.Empty());
    EXPECT_TRUE(r.image.pixels.empty());
  }
}

INSTANTIATE_TEST_SUITE_P(Bmpsuite, BmpCorpus, ::testing::ValuesIn(kCorpus),
                         [](const ::testing::TestParamInfo<CorpusCase>& info) {
                           std::string name = info.param.file;
                           for (char& c : name) {
                             if (!isalnum(static_cast<unsigned char>(c))) c = '_';
                           }
                           return name;
                         });

TEST(BmpCorpusList, NamesEveryFileOfTheCorpus) {
  std::set<std::string> listed;
  for (const CorpusCase& c : kCorpus) listed.insert(c.file);
  size_t found = 0;
  const std::filesystem::path root = std::filesystem::path(TY_TEST_DATA_DIR) / "bmpsuite";
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
    if (entry.path().extension() != ".bmp") continue;
    ++found;
    EXPECT_EQ(listed.count(entry.path().lexically_relative(root).generic_string()), 1u) << entry.path();
  }
  EXPECT_EQ(found, listed.size());
}

// Files that encode the same picture differently decode to exactly the same pixels: palette or direct
// colour, top-down or bottom-up, 40- or 12-byte header, RLE or not, any colour-table gap or bfOffBits.
TEST(BmpCorpusPictures, EncodingsOfOnePictureDecodeEqual) {
  const struct {
    const char* reference;
    std::vector<const char*> others;
  } kGroups[] = {
      {"g/rgb24.bmp",
       {"g/rgb24pal.bmp", "g/rgb32.bmp", "g/rgb32bf.bmp", "g/rgb32bfdef.bmp", "q/rgb24largepal.bmp",
        "q/rgb32fakealpha.bmp"}},
      {"g/pal8.bmp",
       {"g/pal8-0.bmp", "g/pal8topdown.bmp", "g/pal8os2.bmp", "g/pal8rle.bmp", "q/pal8offs.bmp",
        "q/pal8os2-hs.bmp", "q/pal8os2-sz.bmp", "q/pal8os2sp.bmp", "q/pal8os2v2-40sz.bmp"}},
      {"g/pal4.bmp", {"g/pal4rle.bmp"}},
      {"g/rgb16.bmp", {"g/rgb16bfdef.bmp", "q/rgb16faketrns.bmp"}},
      {"g/rgb16-565.bmp", {"g/rgb16-565pal.bmp"}},
      // The same two-colour picture: inverted palette and indices, or odd header fields that do not count.
      {"g/pal1.bmp",
       {"g/pal1wb.bmp", "b/badbitssize.bmp", "b/baddens1.bmp", "b/baddens2.bmp", "b/badfilesize.bmp",
        "b/badplanes.bmp"}},
  };
  for (const auto& group : kGroups) {
    const Image reference = CorpusPicture(group.reference);
    for (const char* other : group.others) {
      SCOPED_TRACE(std::string(other) + " against " + group.reference);
      ExpectSamePicture(CorpusPicture(other), reference);
    }
  }
}

// The picture has a red, a green, a blue and a grey band, each fading to white at its right edge, over
// a black bottom-left corner.
TEST(BmpCorpusPictures, KnownPixelsHaveTheirColours) {
  const struct {
    int32_t x, y;
    uint32_t colour;
  } kPoints[] = {
      {0, 0, Rgb(255, 0, 0)},      {32, 0, Rgb(0, 255, 0)}, {64, 0, Rgb(0, 0, 255)},
      {31, 0, Rgb(255, 255, 255)}, {0, 63, Rgb(0, 0, 0)},
  };
  for (const char* file :
       {"g/rgb24.bmp", "g/rgb32.bmp", "g/rgb32bf.bmp", "g/pal8.bmp", "g/pal8topdown.bmp", "g/pal8os2.bmp",
        "g/pal8rle.bmp", "g/rgb16.bmp", "g/rgb16-565.bmp", "q/rgb32-111110.bmp", "q/rgb32-7187.bmp"}) {
    SCOPED_TRACE(file);
    const Image img = CorpusPicture(file);
    ASSERT_EQ(img.width, 127);
    ASSERT_EQ(img.height, 64);
    for (const auto& p : kPoints) EXPECT_EQ(img.At(p.x, p.y), p.colour) << "at x=" << p.x << " y=" << p.y;
  }
}

// Channels of fewer than 8 bits, or more, stay within the rounding of their own precision of the 24-bit
// original: 5 bits within 4, 6 bits within 2, and the top 8 bits of wider channels within 1. Keeping a
// 5-bit channel as v << 3 instead of spreading its bits would be off by up to 7 at the top.
TEST(BmpCorpusPictures, MaskedChannelsStayCloseToTheOriginal) {
  constexpr int kIgnored = -1;
  const struct {
    const char* file;
    std::array<int, 3> tolerance;  // red, green, blue
  } kCases[] = {
      {"g/rgb16.bmp", {4, 4, 4}},
      {"g/rgb16-565.bmp", {4, 2, 4}},
      {"q/rgb32-111110.bmp", {1, 1, 1}},
      {"q/rgb32-7187.bmp", {1, 1, 1}},
      {"q/rgb16-3103.bmp", {kIgnored, 1, kIgnored}},
      {"b/rgb16-880.bmp", {0, 0, kIgnored}},  // its blue mask is zero
  };
  const Image original = CorpusPicture("g/rgb24.bmp");
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.file);
    const Image img = CorpusPicture(c.file);
    ASSERT_EQ(img.pixels.size(), original.pixels.size());
    std::array<int, 3> worst{};
    for (size_t i = 0; i < img.pixels.size(); ++i) {
      for (int ch = 0; ch < 3; ++ch) {
        const int a = static_cast<int>((img.pixels[i] >> (8 * ch)) & 0xFF);
        const int b = static_cast<int>((original.pixels[i] >> (8 * ch)) & 0xFF);
        worst[ch] = std::max(worst[ch], std::abs(a - b));
      }
    }
    for (int ch = 0; ch < 3; ++ch) {
      if (c.tolerance[ch] != kIgnored) {
        EXPECT_LE(worst[ch], c.tolerance[ch]) << "channel " << ch;
      }
    }
  }
}

TEST(BmpCorpusPictures, ZeroMaskGivesAZeroChannel) {
  const Image img = CorpusPicture("b/rgb16-880.bmp");
  ASSERT_FALSE(img.pixels.empty());
  for (uint32_t p : img.pixels) ASSERT_EQ(p >> 16, 0u);
}

// With 2-, 3- and 1-bit channels, only the levels that spread those bits over a byte can appear, and
// the picture's gradients use every one of them.
TEST(BmpCorpusPictures, NarrowChannelsSpreadTheirBits) {
  const std::set<uint32_t> kLevels[3] = {
      {0x00, 0x55, 0xAA, 0xFF},                          // red, 2 bits
      {0x00, 0x24, 0x49, 0x6D, 0x92, 0xB6, 0xDB, 0xFF},  // green, 3 bits
      {0x00, 0xFF},                                      // blue, 1 bit
  };
  const Image img = CorpusPicture("q/rgb16-231.bmp");
  std::set<uint32_t> seen[3];
  for (uint32_t p : img.pixels) {
    for (int ch = 0; ch < 3; ++ch) seen[ch].insert((p >> (8 * ch)) & 0xFF);
  }
  for (int ch = 0; ch < 3; ++ch) EXPECT_EQ(seen[ch], kLevels[ch]) << "channel " << ch;
}

TEST(BmpCorpusPictures, NarrowerFilesAreTheTopLeftOfTheFullPicture) {
  const Image full = CorpusPicture("g/pal8.bmp");
  for (const char* file : {"g/pal8w124.bmp", "g/pal8w125.bmp", "g/pal8w126.bmp"}) {
    SCOPED_TRACE(file);
    const Image img = CorpusPicture(file);
    ASSERT_GT(img.width, 0);
    Image crop = MakeImage(img.width, img.height, {});
    for (int32_t y = 0; y < img.height; ++y) {
      for (int32_t x = 0; x < img.width; ++x) crop.pixels.push_back(full.At(x, y));
    }
    ExpectSamePicture(img, crop);
  }
}

// RLE files that skip pixels or end early, and an index past the colour table: every pixel is the full
// picture's or black, and some are black where the full picture is not.
TEST(BmpCorpusPictures, UnsetPixelsAreBlack) {
  const struct {
    const char* file;
    const char* full;
  } kCases[] = {
      {"q/pal4rletrns.bmp", "g/pal4.bmp"},  {"q/pal4rlecut.bmp", "g/pal4.bmp"},
      {"q/pal8rletrns.bmp", "g/pal8.bmp"},  {"q/pal8rlecut.bmp", "g/pal8.bmp"},
      {"b/pal8badindex.bmp", "g/pal8.bmp"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.file);
    const Image img = CorpusPicture(c.file);
    const Image full = CorpusPicture(c.full);
    ASSERT_EQ(img.pixels.size(), full.pixels.size());
    size_t blackened = 0;
    for (size_t i = 0; i < img.pixels.size(); ++i) {
      if (img.pixels[i] == full.pixels[i]) continue;
      ASSERT_EQ(img.pixels[i], 0u) << "pixel " << i;
      ++blackened;
    }
    EXPECT_GT(blackened, 0u);
  }
}

TEST(BmpCorpusPictures, ShortFileKeepsItsRowsAndLeavesTheRestBlack) {
  const Image img = CorpusPicture("b/shortfile.bmp");
  const Image full = CorpusPicture("g/pal1.bmp");
  ASSERT_EQ(img.height, full.height);
  constexpr size_t kOffBits = 62;
  constexpr size_t kRowBytes = 16;  // 127 one-bit pixels, padded
  const size_t kept = CorpusFile("b/shortfile.bmp").size() - kOffBits;
  Image expected = full;
  for (int32_t y = 0; y < full.height; ++y) {
    const size_t storedRow = static_cast<size_t>(full.height - 1 - y);
    for (int32_t x = 0; x < full.width; ++x) {
      if (!PixelHeld(storedRow, x, kRowBytes, 1, kept)) expected.Row(y)[x] = 0;
    }
  }
  ASSERT_NE(expected.pixels, full.pixels);
  ExpectSamePicture(img, expected);
}

// ---------------------------------------------------------------------------------------------
// Pictures written here

enum class Encoding { kIndexed, kRgb24, kRgb32, kBitfields32Bgr, kBitfields32Rgb };

struct FormatCase {
  const char* name;
  Encoding encoding;
  int bits;
  uint32_t infoSize;
  bool fileHeader;
};

// Writes a picture of `width` x `height` in the case's format; returns the file and its expected picture.
std::pair<std::vector<uint8_t>, Image> WriteTestPicture(const FormatCase& c, int32_t width, int32_t height,
                                                        bool topDown) {
  const std::vector<uint32_t> palette = TestPalette(size_t{1} << std::min(c.bits, 8));
  std::vector<uint32_t> colours;
  std::vector<uint32_t> values;
  for (int32_t y = 0; y < height; ++y) {
    for (int32_t x = 0; x < width; ++x) {
      const uint32_t index = static_cast<uint32_t>(x * 5 + y * 3 + 1) % palette.size();
      const uint32_t colour =
          c.encoding == Encoding::kIndexed
              ? palette[index]
              : Rgb((x * 37 + y * 11) & 0xFF, (x * 5 + y * 200) & 0xFF, (x * y * 13 + 3) & 0xFF);
      const uint32_t r = colour & 0xFF, g = (colour >> 8) & 0xFF, b = colour >> 16;
      colours.push_back(colour);
      switch (c.encoding) {
        case Encoding::kIndexed:
          values.push_back(index);
          break;
        case Encoding::kRgb24:
          values.push_back(colour);
          break;
        case Encoding::kRgb32:  // the fourth byte means nothing
        case Encoding::kBitfields32Bgr:
          values.push_back(0xAA000000u | (r << 16) | (g << 8) | b);
          break;
        case Encoding::kBitfields32Rgb:
          values.push_back(0xAA000000u | (b << 16) | (g << 8) | r);
          break;
      }
    }
  }
  Image expected = MakeImage(width, height, colours);
  if (c.encoding == Encoding::kIndexed) {
    return {WriteBmpIndexed(width, height, c.bits, palette, values, topDown, c.infoSize, c.fileHeader),
            expected};
  }
  BmpFields f;
  f.width = width;
  f.height = topDown ? -height : height;
  f.bitCount = static_cast<uint16_t>(c.bits);
  f.infoSize = c.infoSize;
  f.fileHeader = c.fileHeader;
  std::vector<uint8_t> table;
  if (c.encoding == Encoding::kBitfields32Bgr) {
    f.compression = kBiBitfields;
    table = MaskTable(0x00FF0000, 0x0000FF00, 0x000000FF);
  } else if (c.encoding == Encoding::kBitfields32Rgb) {
    f.compression = kBiBitfields;
    table = MaskTable(0x000000FF, 0x0000FF00, 0x00FF0000);
  }
  return {WriteBmp(f, table, values), expected};
}

void PrintTo(const FormatCase& c, std::ostream* os) { *os << c.name; }

const FormatCase kFormats[] = {
    {"pal1", Encoding::kIndexed, 1, 40, true},
    {"pal4", Encoding::kIndexed, 4, 40, true},
    {"pal8", Encoding::kIndexed, 8, 40, true},
    {"pal1_os2", Encoding::kIndexed, 1, 12, true},
    {"pal4_os2", Encoding::kIndexed, 4, 12, true},
    {"pal8_os2", Encoding::kIndexed, 8, 12, true},
    {"pal1_bare", Encoding::kIndexed, 1, 40, false},
    {"pal4_bare", Encoding::kIndexed, 4, 40, false},
    {"pal8_bare", Encoding::kIndexed, 8, 40, false},
    {"pal8_os2_bare", Encoding::kIndexed, 8, 12, false},
    {"rgb24", Encoding::kRgb24, 24, 40, true},
    {"rgb24_os2", Encoding::kRgb24, 24, 12, true},
    {"rgb24_bare", Encoding::kRgb24, 24, 40, false},
    {"rgb32", Encoding::kRgb32, 32, 40, true},
    {"rgb32_bare", Encoding::kRgb32, 32, 40, false},
    {"bitfields32", Encoding::kBitfields32Bgr, 32, 40, true},
    {"bitfields32_swapped", Encoding::kBitfields32Rgb, 32, 40, true},
    {"bitfields32_bare", Encoding::kBitfields32Rgb, 32, 40, false},
};

class BmpFormats : public ::testing::TestWithParam<FormatCase> {};

// Sizes that leave every amount of row padding and of bits in a last partial byte.
TEST_P(BmpFormats, DecodeTheWrittenPicture) {
  const FormatCase& c = GetParam();
  const std::pair<int32_t, int32_t> kSizes[] = {{1, 1}, {2, 2}, {3, 2},  {5, 3}, {7, 2},
                                                {8, 2}, {9, 3}, {17, 2}, {33, 3}};
  for (const bool topDown : {false, true}) {
    if (topDown && c.infoSize == 12) continue;  // the OS/2 header's height has no sign
    for (const auto& [width, height] : kSizes) {
      SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height) + (topDown ? " top-down" : ""));
      const auto [file, expected] = WriteTestPicture(c, width, height, topDown);
      const PictureReadResult r = Decode(file);
      ASSERT_TRUE(r.ok()) << PictureErrorName(r.error);
      ExpectSamePicture(r.image, expected);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Written, BmpFormats, ::testing::ValuesIn(kFormats),
                         [](const ::testing::TestParamInfo<FormatCase>& info) { return info.param.name; });

// 24- and 32-bit rows are decoded several pixels at a time: rows that leave every remainder of 16
// pixels, and a picture of more than 4 MiB of pixels (which the reader writes past the caches) whose
// rows start at every alignment, whole and cut short in the middle of a row.
TEST(BmpWideRows, DecodeWholeAndCutShort) {
  struct Size {
    int32_t width, height;
  };
  const Size kSizes[] = {{16, 2}, {18, 3}, {31, 2}, {47, 3}, {64, 1}, {129, 2}, {1030, 1020}};
  for (const char* name : {"rgb24", "rgb24_bare", "rgb32"}) {
    const FormatCase& c = *std::find_if(std::begin(kFormats), std::end(kFormats),
                                        [&](const FormatCase& f) { return std::string(f.name) == name; });
    for (const bool topDown : {false, true}) {
      for (const Size& size : kSizes) {
        SCOPED_TRACE(std::string(name) + " " + std::to_string(size.width) + "x" +
                     std::to_string(size.height) + (topDown ? " top-down" : ""));
        auto [file, expected] = WriteTestPicture(c, size.width, size.height, topDown);
        const PictureReadResult whole = Decode(file);
        ASSERT_TRUE(whole.ok()) << PictureErrorName(whole.error);
        ExpectSamePicture(whole.image, expected);
        if (!c.fileHeader) continue;

        // Cut in the middle of a row past the middle of the array: with bfSize the rest is black.
        const size_t rowBytes = (static_cast<size_t>(size.width) * c.bits + 31) / 32 * 4;
        const size_t arrayStart = file.size() - rowBytes * static_cast<size_t>(size.height);
        const size_t kept = rowBytes * static_cast<size_t>(size.height / 2) + rowBytes / 2 + 1;
        file.resize(arrayStart + kept);
        for (int32_t y = 0; y < size.height; ++y) {
          const size_t storedRow = static_cast<size_t>(topDown ? y : size.height - 1 - y);
          for (int32_t x = 0; x < size.width; ++x) {
            if (!PixelHeld(storedRow, x, rowBytes, c.bits, kept)) expected.Row(y)[x] = 0;
          }
        }
        const PictureReadResult cut = Decode(file);
        ASSERT_TRUE(cut.ok()) << PictureErrorName(cut.error);
        ExpectSamePicture(cut.image, expected);
      }
    }
  }
}

// Raw 16- and 32-bit pixel values and the colours they stand for, worked out by hand from the masks.
TEST(BmpChannels, RawPixelsGiveTheirColours) {
  struct Pixel {
    uint32_t raw;
    uint32_t colour;
  };
  const uint32_t kWhite = Rgb(255, 255, 255);
  const struct {
    const char* name;
    int bits;
    bool bitfields;
    std::array<uint32_t, 3> masks;
    std::vector<Pixel> pixels;
  } kCases[] = {
      {"5-5-5 without masks",
       16,
       false,
       {},
       {{0x7FFF, kWhite},
        {0x0000, 0},
        {0x7C00, Rgb(255, 0, 0)},
        {0x03E0, Rgb(0, 255, 0)},
        {0x001F, Rgb(0, 0, 255)},
        {0x4210, Rgb(132, 132, 132)},
        {0x0421, Rgb(8, 8, 8)},
        {0x8000, 0},
        {0xFFFF, kWhite}}},
      {"5-6-5",
       16,
       true,
       {0xF800, 0x07E0, 0x001F},
       {{0xFFFF, kWhite},
        {0xF800, Rgb(255, 0, 0)},
        {0x07E0, Rgb(0, 255, 0)},
        {0x001F, Rgb(0, 0, 255)},
        {0x0020, Rgb(0, 4, 0)},
        {0x0400, Rgb(0, 130, 0)},
        {0x8410, Rgb(132, 130, 132)}}},
      {"2-3-1",
       16,
       true,
       {0x30, 0x0E, 0x01},
       {{0x27, Rgb(0xAA, 0x6D, 0xFF)},
        {0x3F, kWhite},
        {0x10, Rgb(0x55, 0, 0)},
        {0x02, Rgb(0, 0x24, 0)},
        {0xFFC0, 0}}},
      {"8-8 and a zero blue mask",
       16,
       true,
       {0xFF00, 0x00FF, 0},
       {{0x1234, Rgb(0x12, 0x34, 0)}, {0xFFFF, Rgb(255, 255, 0)}, {0, 0}}},
      {"10-10-10",
       32,
       true,
       {0x3FF00000, 0x000FFC00, 0x000003FF},
       {{0x3FFFFFFF, kWhite},
        {0x20000000, Rgb(0x80, 0, 0)},
        {0x1FF00000, Rgb(0x7F, 0, 0)},
        {0x00000C03, 0},
        {0xC0000000, 0}}},
      {"7-18-7",
       32,
       true,
       {0xFE000000, 0x01FFFF80, 0x0000007F},
       {{0x0000007F, Rgb(0, 0, 255)}, {0x00000040, Rgb(0, 0, 129)}, {0x01000000, Rgb(0, 128, 0)}}},
      {"32-bit red",
       32,
       true,
       {0xFFFFFFFF, 0, 0},
       {{0xAB000000, Rgb(0xAB, 0, 0)}, {0x00FFFFFF, 0}, {0xFFFFFFFF, Rgb(255, 0, 0)}}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    // Two rows, the second reversed, so an odd count of 16-bit pixels also tests row padding.
    const int32_t width = static_cast<int32_t>(c.pixels.size());
    std::vector<uint32_t> raw, colours;
    for (int32_t i = 0; i < 2 * width; ++i) {
      const Pixel& p = c.pixels[static_cast<size_t>(i < width ? i : 2 * width - 1 - i)];
      raw.push_back(p.raw);
      colours.push_back(p.colour);
    }
    BmpFields f;
    f.width = width;
    f.height = 2;
    f.bitCount = static_cast<uint16_t>(c.bits);
    f.compression = c.bitfields ? kBiBitfields : kBiRgb;
    const std::vector<uint8_t> table =
        c.bitfields ? MaskTable(c.masks[0], c.masks[1], c.masks[2]) : std::vector<uint8_t>{};
    const PictureReadResult r = Decode(WriteBmp(f, table, raw));
    ASSERT_TRUE(r.ok()) << PictureErrorName(r.error);
    ExpectSamePicture(r.image, MakeImage(width, 2, colours));
  }
}

// A pixel array cut short loads, with the pixels it lacks black, only behind a file header whose bfSize
// is not 0.
TEST(BmpTruncation, ShortPixelArrayLoadsOnlyWithBfSize) {
  const struct {
    int bits;
    int32_t width, height;
    bool topDown;
    std::vector<size_t> keptBytes;
  } kCases[] = {
      {24, 5, 4, false, {1, 3, 15, 16, 17, 40, 63}},  // rows of 16 bytes, one of them padding
      {4, 9, 3, true, {1, 4, 5, 8, 12, 23}},          // rows of 8 bytes, three of them padding
      {1, 20, 2, false, {1, 2, 3, 5, 7}},             // rows of 4 bytes, 20 bits used
  };
  for (const auto& c : kCases) {
    const size_t rowBytes = (static_cast<size_t>(c.width) * c.bits + 31) / 32 * 4;
    const std::vector<uint32_t> palette = TestPalette(size_t{1} << std::min(c.bits, 8));
    std::vector<uint32_t> values, colours;
    for (int32_t i = 0; i < c.width * c.height; ++i) {
      const uint32_t colour =
          c.bits == 24 ? TestColour(static_cast<uint32_t>(i)) : palette[i % palette.size()];
      values.push_back(c.bits == 24 ? colour : static_cast<uint32_t>(i % palette.size()));
      colours.push_back(colour);
    }
    for (const size_t kept : c.keptBytes) {
      SCOPED_TRACE(std::to_string(c.bits) + " bits, " + std::to_string(kept) + " bytes of the pixel array");
      BmpFields f;
      f.width = c.width;
      f.height = c.topDown ? -c.height : c.height;
      f.bitCount = static_cast<uint16_t>(c.bits);
      f.clrUsed = c.bits == 24 ? 0 : static_cast<uint32_t>(palette.size());
      const std::vector<uint8_t> table = c.bits == 24 ? std::vector<uint8_t>{} : ColourTable(palette);
      std::vector<uint8_t> pixelArray = PackRows(c.width, c.height, c.bits, c.topDown, values);
      ASSERT_LT(kept, pixelArray.size());
      pixelArray.resize(kept);

      Image expected = MakeImage(c.width, c.height, colours);
      for (int32_t y = 0; y < c.height; ++y) {
        const size_t storedRow = static_cast<size_t>(c.topDown ? y : c.height - 1 - y);
        for (int32_t x = 0; x < c.width; ++x) {
          if (!PixelHeld(storedRow, x, rowBytes, c.bits, kept)) expected.Row(y)[x] = 0;
        }
      }
      const PictureReadResult withBfSize = Decode(AssembleBmp(f, table, pixelArray));
      ASSERT_TRUE(withBfSize.ok()) << PictureErrorName(withBfSize.error);
      ExpectSamePicture(withBfSize.image, expected);

      f.zeroBfSize = true;
      EXPECT_EQ(Decode(AssembleBmp(f, table, pixelArray)).error, PictureError::kTruncated);
      f.zeroBfSize = false;
      f.fileHeader = false;
      EXPECT_EQ(Decode(AssembleBmp(f, table, pixelArray)).error, PictureError::kTruncated);
    }
  }
}

// A pixel array that begins at or past the end of the file is an array cut short to nothing: with
// bfSize it loads black; without bfSize, or with the colour table or masks cut short by the end of
// the file, it is refused.
TEST(BmpTruncation, AnArrayBeginningAtOrPastTheEndLoadsBlackOnlyWithBfSize) {
  enum class Start { kAtEnd, kPastEnd, kLast };
  const struct {
    const char* name;
    uint16_t bits;
    uint32_t compression;
    uint32_t clrUsed;
    std::vector<uint8_t> table;
    Start start;
    bool zeroBfSize;
    bool loads;
  } kCases[] = {
      {"24 bits, at the end", 24, kBiRgb, 0, {}, Start::kAtEnd, false, true},
      {"24 bits, 2^32-1", 24, kBiRgb, 0, {}, Start::kLast, false, true},
      {"16 bits, past the end", 16, kBiRgb, 0, {}, Start::kPastEnd, false, true},
      {"32 bits with masks, past the end", 32, kBiBitfields, 0, MaskTable(0xFF0000, 0xFF00, 0xFF), Start::kPastEnd,
       false, true},
      {"8 bits, its whole table before the end", 8, kBiRgb, 4, ColourTable(TestPalette(4)), Start::kAtEnd, false,
       true},
      {"24 bits, at the end, bfSize 0", 24, kBiRgb, 0, {}, Start::kAtEnd, true, false},
      {"24 bits, 2^32-1, bfSize 0", 24, kBiRgb, 0, {}, Start::kLast, true, false},
      {"8 bits, its table cut short by the end", 8, kBiRgb, 16, ColourTable(TestPalette(4)), Start::kPastEnd, false,
       false},
      {"32 bits, its masks cut short by the end", 32, kBiBitfields, 0, {0xFF, 0, 0, 0, 0, 0xFF}, Start::kPastEnd,
       false, false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    BmpFields f;
    f.width = 5;
    f.height = 3;
    f.bitCount = c.bits;
    f.compression = c.compression;
    f.clrUsed = c.clrUsed;
    f.zeroBfSize = c.zeroBfSize;
    const size_t fileSize = 14 + 40 + c.table.size();
    f.offBits = c.start == Start::kAtEnd    ? static_cast<uint32_t>(fileSize)
                : c.start == Start::kPastEnd ? static_cast<uint32_t>(fileSize + 4096)
                                             : 0xFFFFFFFFu;
    const std::vector<uint8_t> file = AssembleBmp(f, c.table, {});
    ASSERT_EQ(file.size(), fileSize);
    const PictureReadResult result = Decode(file);
    if (c.loads) {
      ASSERT_TRUE(result.ok()) << PictureErrorName(result.error);
      ExpectSamePicture(result.image, MakeImage(5, 3, std::vector<uint32_t>(15, 0)));
    } else {
      EXPECT_EQ(result.error, PictureError::kTruncated);
    }
  }
}

// Hand-written RLE streams, in hex. Expected rows are listed from the top; a hex digit is that
// colour-table entry, '.' a pixel left black. The table has 12 entries, so indices C to F are black too.
// Only as many bytes as the uncompressed rows would take are read, so some pictures have blank rows on
// top to leave room for their whole stream.
TEST(BmpRle, StreamsDecodeToTheirPictures) {
  const struct {
    const char* name;
    int bits;
    const char* stream;
    std::vector<const char*> rows;
  } kCases[] = {
      {"rle8 runs, odd literal, end of line, end of picture",
       8,
       "0301 0102 0000 0003 030405 00 0001",
       {"....", "....", "345.", "1112"}},
      {"rle8 delta skips pixels", 8, "0101 0002 0201 0102 0001", {"....", "...2", "1..."}},
      {"rle8 run clipped at the right edge", 8, "0507 0000 0108 0001", {"8..", "777"}},
      {"rle8 literal clipped at the right edge", 8, "0003 010203 00 0000 0104 0001", {"..", "4.", "12"}},
      {"rle8 delta past the top ends the picture", 8, "0002 0005 0109 0000 0109 0001", {"..", ".."}},
      {"rle8 delta past the right edge", 8, "0002 0900 0109 0000 010A 0001", {"..", "A.", ".."}},
      {"rle8 data ending inside a literal", 8, "0004 0102", {"12.."}},
      {"rle8 data ending without end of picture", 8, "0203 0000 0105", {"5...", "33.."}},
      {"rle8 index past the colour table", 8, "020E 0201 0001", {"..11"}},
      {"rle8 end of picture ends decoding", 8, "0201 0001 0202", {"..", "11"}},
      // The run comes after the 8 bytes that two uncompressed rows of this picture take.
      {"rle8 stream longer than the uncompressed rows", 8, "0002 0000 0002 0000 0105 0001", {".", "5"}},
      {"rle4 runs alternate two entries", 4, "0512 0000 0003 3450 0001", {"345..", "12121"}},
      {"rle4 odd literal padded to a word", 4, "0005 123450 00 0160 0001", {"......", "......", "123456"}},
      {"rle4 clipped run, end of line, delta", 4, "04AB 0000 0002 0100 0190 0001", {"...", ".9.", "ABA"}},
      {"rle4 data ending inside a literal", 4, "0004 12", {"12.."}},
  };
  const std::vector<uint32_t> palette = TestPalette(12);
  auto hexValue = [](char c) { return static_cast<uint32_t>(c <= '9' ? c - '0' : c - 'A' + 10); };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> stream;
    for (const char* s = c.stream; *s != '\0'; ++s) {
      if (*s == ' ') continue;
      stream.push_back(static_cast<uint8_t>(hexValue(s[0]) * 16 + hexValue(s[1])));
      ++s;
    }
    const int32_t width = static_cast<int32_t>(std::string(c.rows[0]).size());
    const int32_t height = static_cast<int32_t>(c.rows.size());
    Image expected = MakeImage(width, height, {});
    for (const char* row : c.rows) {
      for (const char* p = row; *p != '\0'; ++p) {
        const uint32_t index = *p == '.' ? 0xFF : hexValue(*p);
        expected.pixels.push_back(index < palette.size() ? palette[index] : 0);
      }
    }
    const PictureReadResult r = Decode(WriteBmpRle(width, height, c.bits, palette, stream));
    ASSERT_TRUE(r.ok()) << PictureErrorName(r.error);
    ExpectSamePicture(r.image, expected);
  }
}

// Files whose colour table, header fields or pixel-array offset are unusual but still describe a
// picture.
TEST(BmpHeaderVariants, LoadWithTheirPicture) {
  const std::vector<uint32_t> p = TestPalette(4);
  const std::vector<uint32_t> indices = {0, 1, 2, 3};
  const std::vector<uint8_t> indexRow = PackRows(4, 1, 8, false, indices);
  BmpFields pal8;
  pal8.width = 4;
  pal8.bitCount = 8;

  struct Case {
    const char* name;
    std::vector<uint8_t> file;
    std::vector<uint32_t> expectedRow;
  };
  std::vector<Case> cases;
  {
    // Four entries claimed, two in the file before bfOffBits: the others are black.
    BmpFields f = pal8;
    f.clrUsed = 4;
    cases.push_back({"colour table shorter than claimed",
                     AssembleBmp(f, ColourTable({p[0], p[1]}), indexRow),
                     {p[0], p[1], 0, 0}});
  }
  {
    // Two entries claimed, a third and some filler before bfOffBits: only the claimed ones count.
    BmpFields f = pal8;
    f.clrUsed = 2;
    std::vector<uint8_t> table = ColourTable({p[0], p[1], p[2]});
    table.insert(table.end(), 5, 0xEE);
    cases.push_back({"gap past the colour table", AssembleBmp(f, table, indexRow), {p[0], p[1], 0, 0}});
  }
  {
    BmpFields f = pal8;
    f.clrUsed = 4;
    f.planes = 3;
    cases.push_back({"planes other than 1", AssembleBmp(f, ColourTable(p), indexRow), p});
  }
  {
    BmpFields f = pal8;
    f.clrUsed = 4;
    f.zeroBfSize = true;
    cases.push_back({"bfSize 0 with the whole pixel array", AssembleBmp(f, ColourTable(p), indexRow), p});
  }
  BmpFields rgb;
  rgb.width = 4;
  const std::vector<uint8_t> rgbRow = PackRows(4, 1, 24, false, p);
  {
    // A colour table of a direct-colour picture is skipped through bfOffBits, even past 256 entries.
    BmpFields f = rgb;
    f.clrUsed = 300;
    cases.push_back(
        {"24 bits with a 300-entry table", AssembleBmp(f, ColourTable(TestPalette(300)), rgbRow), p});
  }
  {
    // Without bfOffBits a direct-colour picture has no table: its pixels follow the header.
    BmpFields f = rgb;
    f.clrUsed = 5;
    f.fileHeader = false;
    cases.push_back({"bare 24 bits claiming a table", AssembleBmp(f, {}, rgbRow), p});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const PictureReadResult r = Decode(c.file);
    ASSERT_TRUE(r.ok()) << PictureErrorName(r.error);
    ExpectSamePicture(r.image, MakeImage(4, 1, c.expectedRow));
  }
}

// ---------------------------------------------------------------------------------------------
// Refused files

struct RefusalCase {
  std::string name;
  std::vector<uint8_t> file;
  PictureError expected;
};

// A file with the given header fields, an optional table and a small pixel array of 64 bytes, whatever
// the header claims.
std::vector<uint8_t> HeaderFile(const BmpFields& f, const std::vector<uint8_t>& table = {}) {
  return AssembleBmp(f, table, std::vector<uint8_t>(64, 0x5A));
}

std::vector<RefusalCase> RefusalCases() {
  std::vector<RefusalCase> cases;
  const BmpFields base;  // a valid 1x1 24-bit file
  const std::vector<uint8_t> valid = HeaderFile(base);
  cases.push_back({"empty", {}, PictureError::kTooShort});
  cases.push_back({"13 bytes", std::vector<uint8_t>(valid.begin(), valid.begin() + 13), PictureError::kTooShort});
  cases.push_back(
      {"file header only", std::vector<uint8_t>(valid.begin(), valid.begin() + 14), PictureError::kTruncated});
  cases.push_back({"info header cut short", std::vector<uint8_t>(valid.begin(), valid.begin() + 44),
                   PictureError::kTruncated});
  for (uint32_t infoSize : {0u, 16u, 41u, 52u, 56u, 64u, 108u, 124u}) {
    BmpFields f = base;
    f.infoSize = infoSize;
    cases.push_back(
        {"info header of " + std::to_string(infoSize) + " bytes", HeaderFile(f), PictureError::kBadHeader});
  }
  {
    std::vector<uint8_t> file = valid;
    std::fill(file.begin() + 14, file.begin() + 18, 0xFF);
    cases.push_back({"info header of 2^32-1 bytes", file, PictureError::kBadHeader});
  }
  const struct {
    const char* name;
    int32_t width, height;
    PictureError expected;
  } kSizes[] = {
      {"width 0", 0, 1, PictureError::kBadHeader},
      {"height 0", 1, 0, PictureError::kBadHeader},
      {"negative width", -5, 1, PictureError::kBadHeader},
      {"height INT_MIN", 1, INT_MIN, PictureError::kBadHeader},
      {"3,000,000 x 2,000,000", 3000000, 2000000, PictureError::kTooLarge},
      {"width 2^31-1", INT_MAX, 1, PictureError::kTooLarge},
      {"height 2^31-1", 1, INT_MAX, PictureError::kTooLarge},
      {"top-down height -(2^31-1)", INT_MAX, -INT_MAX, PictureError::kTooLarge},
      {"one row past the pixel limit", 16384, 8193, PictureError::kTooLarge},
  };
  for (const auto& s : kSizes) {
    BmpFields f = base;
    f.width = s.width;
    f.height = s.height;
    cases.push_back({s.name, HeaderFile(f), s.expected});
  }
  {
    BmpFields f = base;
    f.infoSize = 12;
    f.width = 65535;
    f.height = 65535;
    cases.push_back({"OS/2 header of 65535 x 65535", HeaderFile(f), PictureError::kTooLarge});
  }
  const struct {
    int bits;
    uint32_t compression;
  } kFormats[] = {{0, kBiRgb},  {2, kBiRgb},   {3, kBiRgb},  {64, kBiRgb},      {30000, kBiRgb},
                  {24, 4},      {24, 5},       {32, 6},      {8, 11},           {8, 0xFFFFFFFF},
                  {4, kBiRle8}, {24, kBiRle8}, {8, kBiRle4}, {8, kBiBitfields}, {24, kBiBitfields}};
  for (const auto& fmt : kFormats) {
    BmpFields f = base;
    f.bitCount = static_cast<uint16_t>(fmt.bits);
    f.compression = fmt.compression;
    cases.push_back({std::to_string(fmt.bits) + " bits, compression " + std::to_string(fmt.compression),
                     HeaderFile(f, MaskTable(0xFF0000, 0xFF00, 0xFF)), PictureError::kUnsupported});
  }
  for (uint32_t clrUsed : {257u, 0xFFFFFFFFu}) {
    BmpFields f = base;
    f.bitCount = 8;
    f.clrUsed = clrUsed;
    cases.push_back({"colour table of " + std::to_string(clrUsed) + " entries",
                     HeaderFile(f, ColourTable(TestPalette(256))), PictureError::kBadHeader});
  }
  {
    BmpFields f = base;
    f.offBits = 20;
    cases.push_back({"bfOffBits inside the info header", HeaderFile(f), PictureError::kBadHeader});
    f.offBits = 54 + 8;
    f.bitCount = 32;
    f.compression = kBiBitfields;
    cases.push_back({"bfOffBits inside the masks", HeaderFile(f, MaskTable(0xFF0000, 0xFF00, 0xFF)),
                     PictureError::kBadHeader});
  }
  {
    BmpFields f = base;
    f.fileHeader = false;
    f.bitCount = 8;
    cases.push_back({"bare bitmap with its colour table cut short",
                     AssembleBmp(f, ColourTable(TestPalette(100)), {}), PictureError::kTruncated});
    f.bitCount = 32;
    f.compression = kBiBitfields;
    cases.push_back({"bare bitmap with its masks cut short", AssembleBmp(f, {0xFF, 0, 0, 0, 0, 0xFF}, {}),
                     PictureError::kTruncated});
  }
  {
    const std::vector<uint8_t> stream = {0x01, 0x01, 0x00, 0x01};
    BmpFields f = base;
    f.bitCount = 8;
    f.compression = kBiRle8;
    f.clrUsed = 2;
    const std::vector<uint8_t> table = ColourTable(TestPalette(2));
    BmpFields bare = f;
    bare.fileHeader = false;
    cases.push_back({"RLE8 without a file header", AssembleBmp(bare, table, stream), PictureError::kUnsupported});
    BmpFields noSize = f;
    noSize.zeroBfSize = true;
    cases.push_back({"RLE8 with bfSize 0", AssembleBmp(noSize, table, stream), PictureError::kUnsupported});
    BmpFields topDown = f;
    topDown.height = -1;
    cases.push_back({"RLE8 top-down", AssembleBmp(topDown, table, stream), PictureError::kUnsupported});
    BmpFields rle4 = bare;
    rle4.bitCount = 4;
    rle4.compression = kBiRle4;
    cases.push_back({"RLE4 without a file header", AssembleBmp(rle4, table, stream), PictureError::kUnsupported});
  }
  const struct {
    int bits;
    std::array<uint32_t, 3> masks;
  } kBrokenMasks[] = {{16, {0x7C01, 0x03E0, 0x001E}}, {32, {0xFF0000, 0x00FF00FF, 0}}};
  for (const auto& m : kBrokenMasks) {
    BmpFields f = base;
    f.bitCount = static_cast<uint16_t>(m.bits);
    f.compression = kBiBitfields;
    cases.push_back({std::to_string(m.bits) + "-bit masks with gaps",
                     HeaderFile(f, MaskTable(m.masks[0], m.masks[1], m.masks[2])), PictureError::kUnsupported});
  }
  return cases;
}

TEST(BmpRefusals, RefuseWithTheirErrorAndWithoutLargeAllocations) {
  for (const RefusalCase& c : RefusalCases()) {
    SCOPED_TRACE(c.name);
    PictureReadResult r;
    size_t largest = 0;
    {
      AllocationWatch watch;
      r = Decode(c.file);
      largest = watch.Largest();
    }
    EXPECT_EQ(r.error, c.expected) << PictureErrorName(r.error);
    EXPECT_TRUE(r.image.pixels.empty());
    EXPECT_LT(largest, size_t{64} << 10);
  }
}

// Makes sure the allocation check above sees allocations at all.
TEST(BmpRefusals, AllocationWatchSeesADecodedPicture) {
  if (!AllocationWatch::Available()) GTEST_SKIP() << "needs the address sanitizer's allocation hooks";
  Image img = MakeImage(100, 100, std::vector<uint32_t>(100 * 100, Rgb(1, 2, 3)));
  const std::vector<uint8_t> file = testing::WriteBmp24(img);
  AllocationWatch watch;
  const PictureReadResult r = Decode(file);
  EXPECT_TRUE(r.ok());
  EXPECT_GE(watch.Largest(), img.pixels.size() * sizeof(uint32_t));
}

// Without the program's limit a reader that decodes in bands opens any size the header can give; the
// pixels the 64-byte array does not hold are black. Decoded whole, a picture that cannot be held in
// the address space is still refused before anything is allocated.
TEST(BmpRefusals, WithoutTheLimitEverySizeTheFormatGivesOpensInBands) {
  const struct {
    const char* name;
    int32_t width, height;
    uint16_t infoSize;
  } kSizes[] = {
      {"one row past the pixel limit", 16384, 8193, 40},  {"3,000,000 x 2,000,000", 3000000, 2000000, 40},
      {"2^31-1 x 2^31-1", INT_MAX, INT_MAX, 40},          {"top-down 2^31-1 x 2^31-1", INT_MAX, -INT_MAX, 40},
      {"OS/2 header of 65535 x 65535", 65535, 65535, 12},
  };
  for (const auto& s : kSizes) {
    SCOPED_TRACE(s.name);
    BmpFields f;
    f.infoSize = s.infoSize;
    f.bitCount = 1;
    f.width = s.width;
    f.height = s.height;
    const std::vector<uint8_t> file = HeaderFile(f, ColourTable({Rgb(1, 2, 3), Rgb(4, 5, 6)}));
    BmpBands limited;
    EXPECT_EQ(limited.Open(file.data(), file.size()), PictureError::kTooLarge);
    BmpBands any;
    ASSERT_EQ(any.Open(file.data(), file.size(), kAnyPictureSize), PictureError::kNone) << any.Detail();
    EXPECT_EQ(any.Width(), s.width);
    EXPECT_EQ(any.Height(), std::abs(s.height));
    ASSERT_TRUE(any.InBands());
    if (s.width < (1 << 22)) {
      // The row at the far end from the stored pixels: black, as the file does not hold it.
      std::vector<uint32_t> row(static_cast<size_t>(s.width), 0xFFFFFFFF);
      any.Decode(s.height > 0 ? 0 : std::abs(s.height) - 1, 1, row.data());
      EXPECT_EQ(std::count(row.begin(), row.end(), 0u), s.width);
    }
    if (uint64_t(s.width) * uint64_t(std::abs(s.height)) > PTRDIFF_MAX / sizeof(uint32_t)) {
      PictureReadResult whole;
      size_t largest = 0;
      {
        AllocationWatch watch;
        whole = ReadBmp(file.data(), file.size(), kAnyPictureSize);
        largest = watch.Largest();
      }
      EXPECT_EQ(whole.error, PictureError::kTooLarge);
      EXPECT_LT(largest, size_t{64} << 10);
    }
  }
}

// ---------------------------------------------------------------------------------------------
// Reading in bands

std::vector<uint8_t> HexBytes(const char* hex) {
  auto digit = [](char c) { return static_cast<uint8_t>(c <= '9' ? c - '0' : c - 'A' + 10); };
  std::vector<uint8_t> bytes;
  for (const char* s = hex; *s != '\0'; ++s) {
    if (*s == ' ') continue;
    bytes.push_back(static_cast<uint8_t>(digit(s[0]) * 16 + digit(s[1])));
    ++s;
  }
  return bytes;
}

// A run-length stream of every kind of command in a random order: runs and literals that often pass
// the right edge, ends of lines, deltas within a row and across rows, indices past the colour table;
// the end of bitmap once row `endRow` is reached (past the top, or below it).
std::vector<uint8_t> RandomRleStream(uint32_t seed, int bits, uint32_t width, uint32_t endRow) {
  uint32_t state = seed;
  auto next = [&](uint32_t below) {
    state = state * 1664525u + 1013904223u;
    return (state >> 8) % below;
  };
  std::vector<uint8_t> stream;
  for (uint32_t y = 0; y < endRow;) {
    const uint32_t kind = next(100);
    if (kind < 45) {
      stream.insert(stream.end(),
                    {static_cast<uint8_t>(1 + next(width / 3)), static_cast<uint8_t>(next(256))});
    } else if (kind < 75) {
      const uint32_t count = 3 + next(253);
      const uint32_t dataBytes = bits == 4 ? (count + 1) / 2 : count;
      stream.insert(stream.end(), {0, static_cast<uint8_t>(count)});
      for (uint32_t i = 0; i < dataBytes + (dataBytes & 1); ++i)
        stream.push_back(static_cast<uint8_t>(next(256)));
    } else if (kind < 90) {
      stream.insert(stream.end(), {0, 0});
      ++y;
    } else {
      const uint32_t rows = next(4) == 0 ? next(3) : 0;
      stream.insert(stream.end(), {0, 2, static_cast<uint8_t>(next(40)), static_cast<uint8_t>(rows)});
      y += rows;
    }
  }
  stream.insert(stream.end(), {0, 1});
  return stream;
}

// Run-length files: hand-written streams of the odd cases, each also cut short after every byte of its
// stream, and long random streams (several windows of a file read in pieces), whole and cut short.
std::vector<std::pair<std::string, std::vector<uint8_t>>> RunLengthFiles() {
  const struct {
    const char* name;
    int bits;
    int32_t width;
    int32_t height;
    const char* stream;
  } kStreams[] = {
      {"rle8 delta within a row, run past the end, delta across rows keeping x", 8, 5, 6,
       "0201 0002 0100 0203 0A04 0000 0002 0202 0105 0000 0000 0306 0000 0003 070809 00 0000 0201 0001"},
      {"rle8 literal past the end with padding, lines left at the edge, end of bitmap early", 8, 3, 7,
       "0005 0102030405 00 0000 0401 0000 0000 0302 0001 0203"},
      {"rle8 delta past the top", 8, 4, 4, "0201 0002 0101 0302 0002 0005 0404"},
      {"rle8 no end of bitmap", 8, 4, 3, "0101 0202 0000 0403 0000 0104"},
      {"rle4 runs, odd literal, deltas", 4, 7, 5,
       "0512 0000 0005 123450 00 0002 0201 0234 0000 0003 6780 0A9A 0002 0002 0001"},
  };
  const std::vector<uint32_t> palette = TestPalette(12);
  std::vector<std::pair<std::string, std::vector<uint8_t>>> files;
  for (const auto& c : kStreams) {
    const std::vector<uint8_t> stream = HexBytes(c.stream);
    for (size_t kept = 0; kept <= stream.size(); ++kept) {
      files.emplace_back(
          std::string(c.name) + ", " + std::to_string(kept) + " bytes of it",
          WriteBmpRle(
              c.width, c.height, c.bits, palette,
              std::vector<uint8_t>(stream.begin(), stream.begin() + static_cast<std::ptrdiff_t>(kept))));
    }
  }
  for (const int bits : {8, 4}) {
    for (const uint32_t seed : {1u, 2u}) {
      const std::vector<uint8_t> stream = RandomRleStream(seed, bits, 211, seed == 1 ? 1303 : 1000);
      const std::string name = "random rle" + std::to_string(bits) + " stream " + std::to_string(seed);
      files.emplace_back(name, WriteBmpRle(211, 1300, bits, palette, stream));
      files.emplace_back(
          name + ", cut short",
          WriteBmpRle(211, 1300, bits, palette, std::vector<uint8_t>(stream.begin(), stream.end() - 70001)));
    }
  }
  return files;
}

// Files of every kind the reader meets: the whole corpus, the refused headers, pixel arrays of several
// depths and row orders cut short at several points behind a bfSize, and run-length streams.
std::vector<std::pair<std::string, std::vector<uint8_t>>> FilesOfEveryKind() {
  std::vector<std::pair<std::string, std::vector<uint8_t>>> files = RunLengthFiles();
  for (const CorpusCase& c : kCorpus) files.emplace_back(c.file, CorpusFile(c.file));
  for (RefusalCase& c : RefusalCases()) files.emplace_back(c.name, std::move(c.file));
  const struct {
    int bits;
    bool topDown;
  } kCut[] = {{24, false}, {24, true}, {32, false}, {8, true}, {4, false}, {1, true}, {16, false}};
  for (const auto& c : kCut) {
    BmpFields f;
    f.width = 37;
    f.height = c.topDown ? -11 : 11;
    f.bitCount = static_cast<uint16_t>(c.bits);
    const std::vector<uint32_t> palette = TestPalette(size_t{1} << std::min(c.bits, 8));
    f.clrUsed = c.bits <= 8 ? static_cast<uint32_t>(palette.size()) : 0;
    std::vector<uint32_t> values;
    for (uint32_t i = 0; i < 37 * 11; ++i) values.push_back(c.bits <= 8 ? i % palette.size() : TestColour(i) | i << 24);
    const std::vector<uint8_t> table = c.bits <= 8 ? ColourTable(palette) : std::vector<uint8_t>{};
    const std::vector<uint8_t> whole = PackRows(37, 11, c.bits, c.topDown, values);
    for (const size_t kept : {whole.size(), whole.size() - 1, whole.size() / 2 + 3, size_t{5}, size_t{0}}) {
      std::vector<uint8_t> array(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(kept));
      files.emplace_back(std::to_string(c.bits) + (c.topDown ? " bits top-down, " : " bits, ") + std::to_string(kept) +
                             " bytes of pixels",
                         AssembleBmp(f, table, array));
    }
  }
  return files;
}

// Run-length compressed, as its info header says.
bool RunLength(const std::vector<uint8_t>& file) {
  const size_t info = file.size() >= 2 && file[0] == 'B' && file[1] == 'M' ? 14 : 0;
  if (file.size() < info + 20 || file[info] != 40) return false;
  const uint32_t compression = file[info + 16] | file[info + 17] << 8 | file[info + 18] << 16 | uint32_t{file[info + 19]} << 24;
  return compression == kBiRle8 || compression == kBiRle4;
}

// Every file gives the error ReadBmp gives, or the rows ReadBmp gives, whatever the height of the
// bands; every pixel of a band is written (the band starts out filled with another value), black
// ones included.
// A file's bytes as a file on disk gives them: each read counted, the largest noted.
class BytesAsFile final : public FileRange {
 public:
  explicit BytesAsFile(const std::vector<uint8_t>& bytes) : bytes_(bytes) {}
  size_t Read(uint64_t offset, size_t count, uint8_t* into) override {
    const size_t from = static_cast<size_t>(std::min<uint64_t>(offset, bytes_.size()));
    const size_t n = std::min(count, bytes_.size() - from);
    std::copy_n(bytes_.data() + from, n, into);
    largest = std::max(largest, count);
    return n;
  }
  size_t largest = 0;

 private:
  const std::vector<uint8_t>& bytes_;
};

// Every file decodes in bands as ReadBmp decodes it whole, from memory and read from the file band by
// band (a band's rows in one read of no more than they take, a bottom-up band from the file's end; a
// run-length stream in reads of at most 64 KiB), the bands asked for from the top.
TEST(BmpBands, GiveTheRefusalOrTheRowsOfTheWholeReading) {
  constexpr uint32_t kUnwritten = 0xDEADBEEF;
  size_t banded = 0;
  for (const auto& [name, file] : FilesOfEveryKind()) {
    SCOPED_TRACE(name);
    const PictureReadResult whole = Decode(file);
    for (const bool fromFile : {false, true}) {
      SCOPED_TRACE(fromFile ? "read from the file" : "in memory");
      BmpBands bands;
      BytesAsFile bytes(file);
      const PictureError opened =
          fromFile ? bands.Open(bytes, file.size()) : bands.Open(file.data(), file.size());
      ASSERT_EQ(opened, whole.error) << PictureErrorName(whole.error);
      if (!whole.ok()) {
        EXPECT_FALSE(bands.InBands());
        EXPECT_EQ(bands.Width(), 0);
        EXPECT_EQ(bands.Height(), 0);
        continue;
      }
      ASSERT_EQ(bands.Width(), whole.image.width);
      ASSERT_EQ(bands.Height(), whole.image.height);
      ASSERT_TRUE(bands.InBands());
      ++banded;
      const int32_t width = whole.image.width;
      const int32_t height = whole.image.height;
      for (const int32_t bandRows : {1, 3, 7, height}) {
        SCOPED_TRACE(std::to_string(bandRows) + " rows a band");
        std::vector<uint32_t> rows;
        bytes.largest = 0;
        for (int32_t first = 0; first < height; first += bandRows) {
          const int32_t count = std::min(bandRows, height - first);
          std::vector<uint32_t> band(static_cast<size_t>(width) * static_cast<size_t>(count), kUnwritten);
          bands.Decode(first, count, band.data());
          rows.insert(rows.end(), band.begin(), band.end());
        }
        ASSERT_EQ(rows, whole.image.pixels);
        if (fromFile && bandRows < height) {
          EXPECT_LE(bytes.largest,
                    RunLength(file) ? size_t{64} << 10 : std::max<size_t>(2048, file.size() / 2));
        }
      }
    }
  }
  EXPECT_GT(banded, 2 * 200u);  // the cut-short files, the run-length streams and the corpus, both ways
}

// A picture so high that the index of a run-length stream notes every second row only: a band that
// begins at a row of no entry of its own is decoded from the row below, whatever moved the decoding
// there (an end of line, a delta of one row or of several, with x kept), as ReadBmp has it.
TEST(BmpBands, RunLengthRowsOfAVeryHighPictureComeFromEveryFewRows) {
  constexpr int32_t kHeight = 300001;
  std::vector<uint8_t> stream;
  for (int32_t y = 0; y < kHeight - 2;) {
    const uint8_t colour = static_cast<uint8_t>(y % 11);
    switch (y % 5) {
      case 0:  // a run past the row's end, then an end of line or a delta of three rows
        if (y % 10 == 0) {
          stream.insert(stream.end(), {9, colour, 0, 2, 0, 3});
          y += 3;
        } else {
          stream.insert(stream.end(), {9, colour, 0, 0});
          y += 1;
        }
        break;
      case 1:  // a delta of one row: x kept
        stream.insert(stream.end(), {1, colour, 0, 2, 1, 1});
        y += 1;
        break;
      case 2:  // a literal, an end of line, a delta within the next row, a run, a delta of one row
        stream.insert(stream.end(), {0, 3, colour, 1, 2, 0, 0, 0, 0, 2, 1, 0, 1, colour, 0, 2, 2, 1});
        y += 2;
        break;
      default:  // a run from the x kept
        stream.insert(stream.end(), {7, colour, 0, 0});
        y += 1;
        break;
    }
  }
  stream.insert(stream.end(), {0, 1});
  const std::vector<uint8_t> file = WriteBmpRle(5, kHeight, 8, TestPalette(11), stream);
  const PictureReadResult whole = Decode(file);
  ASSERT_TRUE(whole.ok());
  for (const bool fromFile : {false, true}) {
    SCOPED_TRACE(fromFile ? "read from the file" : "in memory");
    BmpBands bands;
    BytesAsFile bytes(file);
    ASSERT_EQ(fromFile ? bands.Open(bytes, file.size()) : bands.Open(file.data(), file.size()),
              PictureError::kNone);
    for (const int32_t bandRows : {1, 4}) {
      std::vector<uint32_t> rows(whole.image.pixels.size(), 0xDEADBEEF);
      for (int32_t first = 0; first < kHeight; first += bandRows) {
        bands.Decode(first, std::min(bandRows, kHeight - first),
                     rows.data() + size_t{5} * static_cast<size_t>(first));
      }
      ASSERT_EQ(rows, whole.image.pixels) << bandRows << " rows a band";
    }
  }
}

TEST(BmpBands, RowsOutsideThePictureWriteNothing) {
  const std::vector<uint32_t> colours = TestPalette(6);
  const std::vector<uint8_t> file = testing::WriteBmp24(MakeImage(2, 3, colours));
  BmpBands bands;
  ASSERT_EQ(bands.Open(file.data(), file.size()), PictureError::kNone);
  std::vector<uint32_t> band(8, 0xDEADBEEF);
  for (const auto& [first, count] : std::vector<std::pair<int32_t, int32_t>>{{-1, 1}, {2, 2}, {3, 1}, {0, 0}, {0, 4}}) {
    bands.Decode(first, count, band.data());
    EXPECT_EQ(band, std::vector<uint32_t>(8, 0xDEADBEEF)) << "rows " << first << " + " << count;
  }
  bands.Decode(1, 2, band.data());
  EXPECT_EQ(std::vector<uint32_t>(band.begin(), band.begin() + 4), std::vector<uint32_t>(colours.begin() + 2, colours.end()));
}

}  // namespace
}  // namespace ty
