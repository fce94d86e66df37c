#include "core/batch_convert.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/bmp_writer.h"

namespace ty {
namespace {

std::vector<uint8_t> ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// The bmpsuite corpus, and pictures wide enough that a conversion takes them in several bands of
// rows: bottom-up and top-down, 24 and 32 bits, whole and cut short behind a bfSize.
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

// Every file converts band by band to exactly the bytes the whole picture gives, or is refused with
// the reader's error, or (run-length rows) is left to the whole picture.
TEST(BandedConversion, GivesTheBytesOfTheWholePicture) {
  size_t converted = 0;
  for (const auto& [name, file] : Files()) {
    SCOPED_TRACE(name);
    const PictureReadResult read = ReadBmp(file.data(), file.size());
    for (const auto& [palette, settings] : SettingsFor(read.image)) {
      SCOPED_TRACE(palette);
      std::string bytes = "left over";
      PictureError error = PictureError::kNone;
      const BandedResult result = ConvertBmpToSavedText(file.data(), file.size(), settings, bytes, error);
      if (!read.ok()) {
        EXPECT_EQ(result, BandedResult::kRefused);
        EXPECT_EQ(error, read.error);
        EXPECT_TRUE(bytes.empty());
        continue;
      }
      if (result == BandedResult::kNeedsWholePicture) {
        EXPECT_TRUE(bytes.empty());
        continue;
      }
      ASSERT_EQ(result, BandedResult::kConverted);
      std::string whole;
      ConvertToSavedText(read.image, settings, whole);
      ASSERT_EQ(bytes, whole);
      ++converted;
    }
  }
  EXPECT_GT(converted, 3u * 8u);  // the wide pictures alone give 24
}

TEST(BandedConversion, LeavesShrinkingAndRunLengthRowsToTheWholePicture) {
  const std::vector<uint8_t> plain = testing::WriteBmp24([] {
    Image picture;
    picture.width = 4;
    picture.height = 4;
    picture.pixels.assign(16, Rgb(255, 255, 255));
    return picture;
  }());
  const std::vector<uint8_t> runLength =
      testing::WriteBmpRle(4, 2, 8, {Rgb(0, 0, 0), Rgb(255, 255, 255)}, {4, 1, 0, 0, 4, 0, 0, 1});
  ConversionSettings shrinking = DefaultSettings();
  shrinking.compression.shrink = true;
  shrinking.compression.horizontal = true;
  const struct {
    const char* name;
    const std::vector<uint8_t>& file;
    ConversionSettings settings;
    BandedResult expected;
  } kCases[] = {
      {"plain", plain, DefaultSettings(), BandedResult::kConverted},
      {"plain, shrunk", plain, shrinking, BandedResult::kNeedsWholePicture},
      {"run-length", runLength, DefaultSettings(), BandedResult::kNeedsWholePicture},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(ReadBmp(c.file.data(), c.file.size()).ok());
    std::string bytes;
    PictureError error = PictureError::kNone;
    EXPECT_EQ(ConvertBmpToSavedText(c.file.data(), c.file.size(), c.settings, bytes, error), c.expected);
    EXPECT_EQ(bytes.empty(), c.expected != BandedResult::kConverted);
  }
}

}  // namespace
}  // namespace ty
