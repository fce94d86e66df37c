#include "core/conversion.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "core/picture_colors.h"
#include "core/picture_source.h"
#include "tests/support/bmp_writer.h"

namespace ty {
namespace {

std::vector<uint8_t> ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// The bmpsuite corpus, and pictures wide enough that a conversion takes them in several bands of
// rows: bottom-up and top-down, 24 and 32 bits, run-length rows, whole and cut short behind a bfSize.
std::vector<std::pair<std::string, std::vector<uint8_t>>> Files() {
  std::vector<std::pair<std::string, std::vector<uint8_t>>> files;
  const std::filesystem::path root = std::filesystem::path(TY_TEST_DATA_DIR) / "bmpsuite";
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
    if (entry.path().extension() == ".bmp") files.emplace_back(entry.path().filename().string(), ReadFile(entry.path()));
  }
  for (const int bits : {24, 32}) {
    for (const bool topDown : {false, true}) {
      testing::BmpFields f;
      f.width = 3001;
      f.height = topDown ? -9 : 9;
      f.bitCount = static_cast<uint16_t>(bits);
      std::vector<uint32_t> values;
      for (uint32_t i = 0; i < 3001 * 9; ++i) values.push_back(Rgb(i % 7 * 40, i / 3001 * 30, i % 3 == 0 ? 255 : 0));
      const std::vector<uint8_t> array = testing::PackRows(3001, 9, bits, topDown, values);
      const std::string name = std::to_string(bits) + (topDown ? " bits top-down" : " bits");
      files.emplace_back(name, testing::AssembleBmp(f, {}, array));
      files.emplace_back(name + ", cut short",
                         testing::AssembleBmp(f, {}, std::vector<uint8_t>(array.begin(), array.end() - 5000)));
    }
  }
  // Each row: runs of 200 pixels but the last, a literal, a delta within the row, the end of the line.
  std::vector<uint8_t> stream;
  for (uint8_t y = 0; y < 9; ++y) {
    for (uint8_t run = 0; run < 14; ++run)
      stream.insert(stream.end(), {200, static_cast<uint8_t>((y + run) % 5)});
    stream.insert(stream.end(), {0, 3, 4, y, 3, 0, 0, 2, 7, 0, 0, 0});
  }
  stream.insert(stream.end(), {0, 1});
  const std::vector<uint32_t> colours = {Rgb(0, 0, 0), Rgb(255, 255, 255), Rgb(255, 0, 0), Rgb(0, 255, 0),
                                         Rgb(0, 0, 255)};
  files.emplace_back("run-length", testing::WriteBmpRle(3001, 9, 8, colours, stream));
  stream.resize(stream.size() - 100);
  files.emplace_back("run-length, cut short", testing::WriteBmpRle(3001, 9, 8, colours, stream));
  return files;
}

// Palettes of the picture's own colours (most frequent first, so that most pixels match): few with
// one-byte symbols, more than sixteen, and symbols of other lengths.
std::vector<std::pair<std::string, ConversionSettings>> SettingsFor(const Image& picture) {
  const std::vector<ColorUse> uses = CountColors(picture);
  auto palette = [&](int count, auto symbol) {
    ConversionSettings settings = DefaultSettings();
    settings.colorCountIndex = count - kMinColorCount;
    for (int i = 0; i < count; ++i) {
      ColorEntry& entry = settings.palette[static_cast<size_t>(i)];
      entry.Color = uses.empty() ? 0 : uses[static_cast<size_t>(i) % uses.size()].color;
      entry.Symbol = symbol(i);
    }
    return settings;
  };
  return {
      {"8 colours", palette(8, [](int i) { return std::string(1, static_cast<char>('a' + i)); })},
      {"20 colours", palette(20, [](int i) { return std::string(1, static_cast<char>('A' + i)); })},
      {"symbols of 0 to 2 bytes", palette(5, [](int i) { return std::string(static_cast<size_t>(i % 3), '#'); })},
  };
}

// A source as the conversion sees it, counting how it is read.
class Recorded final : public PictureSource {
 public:
  explicit Recorded(PictureSource& source) : source_(source) {}
  int32_t Width() const override { return source_.Width(); }
  int32_t Height() const override { return source_.Height(); }
  bool InBands() const override { return source_.InBands(); }
  void Decode(int32_t first, int32_t count, uint32_t* dst) override {
    ++bands;
    rows += count;
    source_.Decode(first, count, dst);
  }
  const Image* InMemory() const override { return source_.InMemory(); }
  PictureError ReadWhole(Image& picture) override {
    ++wholeReads;
    return source_.ReadWhole(picture);
  }

  int bands = 0;
  int64_t rows = 0;
  int wholeReads = 0;

 private:
  PictureSource& source_;
};

// The text of the picture in memory, read in place: what the program's window converts.
std::string SavedTextOf(const Image& picture, const ConversionSettings& settings) {
  ImageSource source(picture);
  std::string bytes;
  EXPECT_EQ(ConvertToSavedText(settings, source, bytes), PictureError::kNone);
  return bytes;
}

// Every file converts band by band to exactly the bytes the whole picture gives, never read whole,
// or is refused with the reader's error (run-length rows too); shrunk too, each working
// row made from its band of the file's rows as Reduce makes it from the whole picture (the sizes of
// the corpus are rarely a multiple of the factor, so the bands differ in height).
TEST(Conversion, BmpFileInBandsGivesTheBytesOfTheWholePicture) {
  const auto shrinking = [](bool horizontal, int hIndex, bool vertical, int vIndex) {
    Compression compression;
    compression.shrink = true;
    compression.horizontal = horizontal;
    compression.horizontalFactorIndex = hIndex;
    compression.vertical = vertical;
    compression.verticalFactorIndex = vIndex;
    return compression;
  };
  const std::pair<const char*, Compression> kShrinking[] = {
      {"not shrunk", Compression()},
      {"x2 both ways", shrinking(true, 0, true, 0)},
      {"x6 across", shrinking(true, 2, false, 0)},
      {"x16 down, x4 across", shrinking(true, 1, true, 7)},
  };
  size_t converted = 0;
  for (const auto& [name, file] : Files()) {
    SCOPED_TRACE(name);
    const PictureReadResult read = ReadBmp(file.data(), file.size());
    for (const auto& [palette, paletteSettings] : SettingsFor(read.image)) {
      SCOPED_TRACE(palette);
      for (const auto& [shrunk, compression] : kShrinking) {
        SCOPED_TRACE(shrunk);
        ConversionSettings settings = paletteSettings;
        settings.compression = compression;
        std::string bytes = "left over";
        BmpSource bmp;
        Recorded source(bmp);
        PictureError error = bmp.Open(file.data(), file.size());
        if (error == PictureError::kNone) error = ConvertToSavedText(settings, source, bytes);
        if (!read.ok()) {
          EXPECT_EQ(error, read.error);
          continue;
        }
        ASSERT_EQ(error, PictureError::kNone);
        ASSERT_EQ(bytes, SavedTextOf(read.image, settings));
        ASSERT_TRUE(source.InBands());
        EXPECT_EQ(source.wholeReads, 0);
        const PictureSize working = WorkingSize(compression, read.image.width, read.image.height);
        if (working.width > 0 && working.height > 0) {
          EXPECT_EQ(source.rows, read.image.height);
        }
        ++converted;
      }
    }
  }
  EXPECT_GT(converted, 4u * 3u * 8u);  // the wide pictures alone give 96
}

// The conversion reads in bands a file that can be decoded so, shrunk or not; a picture in memory is
// read in place. Each way gives the text of the whole picture.
TEST(Conversion, ReadsInBandsOnlyWhatNeedsNoWholePicture) {
  const Image white = [] {
    Image picture;
    picture.width = 4;
    picture.height = 4;
    picture.pixels.assign(16, Rgb(255, 255, 255));
    return picture;
  }();
  const std::vector<uint8_t> plain = testing::WriteBmp24(white);
  const std::vector<uint8_t> runLength =
      testing::WriteBmpRle(4, 2, 8, {Rgb(0, 0, 0), Rgb(255, 255, 255)}, {4, 1, 0, 0, 4, 0, 0, 1});
  ConversionSettings shrinking = DefaultSettings();
  shrinking.compression.shrink = true;
  shrinking.compression.horizontal = true;
  enum class Read { kInBands, kWhole, kInPlace };
  const struct {
    const char* name;
    const std::vector<uint8_t>* file;  // nothing: the picture in memory
    ConversionSettings settings;
    Read expected;
    const char* firstRow;
  } kCases[] = {
      {"plain", &plain, DefaultSettings(), Read::kInBands, "____"},
      {"plain, shrunk", &plain, shrinking, Read::kInBands, "__"},
      {"run-length", &runLength, DefaultSettings(), Read::kInBands, "\xA7\xA7\xA7\xA7"},
      {"run-length, shrunk", &runLength, shrinking, Read::kInBands, "\xA7\xA7"},
      {"in memory", nullptr, DefaultSettings(), Read::kInPlace, "____"},
      {"in memory, shrunk", nullptr, shrinking, Read::kInPlace, "__"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    Image picture = white;
    BmpSource bmp;
    ImageSource inMemory(picture);
    PictureSource* read = &inMemory;
    if (c.file != nullptr) {
      const PictureReadResult whole = ReadBmp(c.file->data(), c.file->size());
      ASSERT_TRUE(whole.ok());
      picture = whole.image;
      ASSERT_EQ(bmp.Open(c.file->data(), c.file->size()), PictureError::kNone);
      read = &bmp;
    }
    Recorded source(*read);
    std::string bytes;
    ASSERT_EQ(ConvertToSavedText(c.settings, source, bytes), PictureError::kNone);
    EXPECT_EQ(bytes, SavedTextOf(picture, c.settings));
    EXPECT_EQ(bytes.substr(0, bytes.find("\r\n")), c.firstRow);
    EXPECT_EQ(source.bands > 0, c.expected == Read::kInBands);
    EXPECT_EQ(source.wholeReads, c.expected == Read::kWhole ? 1 : 0);
  }
}

}  // namespace
}  // namespace ty
