// Replays the PNG fuzz target's inputs in the ordinary test run, under the sanitizers: the corpus
// (its seeds) and every input the fuzzer ever found failing (tests/data/fuzz/png_reader).

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "tests/png/png_test_files.h"

namespace ty::fuzz {

int FuzzPngReader(const uint8_t* data, size_t size);  // tests/fuzz/fuzz_png_reader.cpp

}  // namespace ty::fuzz

namespace ty::testing::png {
namespace {

namespace fs = std::filesystem;

TEST(FuzzReplay, PngReaderOnTheCorpusAndFoundInputs) {
  std::vector<fs::path> files = CorpusPngs();
  const fs::path found = fs::path(TY_TEST_DATA_DIR) / "fuzz" / "png_reader";
  for (const auto& entry : fs::directory_iterator(found)) {
    if (entry.is_regular_file() && entry.path().filename() != "README.md") files.push_back(entry.path());
  }
  EXPECT_GE(files.size(), 48u) << "the stored inputs are missing";
  for (const fs::path& file : files) {
    SCOPED_TRACE(file.string());
    const Bytes bytes = ReadFile(file);
    EXPECT_EQ(ty::fuzz::FuzzPngReader(bytes.data(), bytes.size()), 0);
  }
}

}  // namespace
}  // namespace ty::testing::png
