// Replays every stored input of the fuzz targets (the seeds and every input a fuzzer ever found
// failing) in the ordinary test run, under the sanitizers.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/fuzz/fuzz_targets.h"

namespace fs = std::filesystem;

namespace ty::fuzz {
namespace {

std::vector<fs::path> FilesBelow(const fs::path& folder) {
  std::vector<fs::path> files;
  if (!fs::exists(folder)) return files;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    if (entry.is_regular_file() && entry.path().filename() != "README.md") files.push_back(entry.path());
  }
  return files;
}

std::vector<uint8_t> Bytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void Replay(int (*target)(const uint8_t*, size_t), const std::vector<fs::path>& files, size_t atLeast) {
  EXPECT_GE(files.size(), atLeast) << "the stored inputs are missing";
  for (const fs::path& file : files) {
    SCOPED_TRACE(file.string());
    const std::vector<uint8_t> bytes = Bytes(file);
    EXPECT_EQ(target(bytes.data(), bytes.size()), 0);
  }
}

const fs::path kData = TY_TEST_DATA_DIR;

TEST(FuzzReplay, BmpReaderOnTheCorpusAndFoundInputs) {
  std::vector<fs::path> files = FilesBelow(kData / "bmpsuite");
  for (const fs::path& f : FilesBelow(kData / "fuzz" / "bmp_reader")) files.push_back(f);
  Replay(FuzzBmpReader, files, 80);
}

TEST(FuzzReplay, ConvertOnTheCorpusAndFoundInputs) {
  std::vector<fs::path> files = FilesBelow(kData / "bmpsuite");
  for (const fs::path& f : FilesBelow(kData / "fuzz" / "convert")) files.push_back(f);
  Replay(FuzzConvert, files, 80);
}

TEST(FuzzReplay, SettingsOnTheSeedsAndFoundInputs) {
  Replay(FuzzSettings, FilesBelow(kData / "fuzz" / "settings"), 3);
}

}  // namespace
}  // namespace ty::fuzz
