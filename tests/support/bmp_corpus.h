#pragma once
// The BMP files of a test folder that the reader takes, for tests that hold every way of reading a
// picture to the same result over a whole corpus.

#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "core/bmp_reader.h"
#include "core/picture_colors.h"
#include "tests/support/whole_files.h"

namespace ty::testing {

struct ReadableBmp {
  std::string name;  // the file's name, to say which file a failure is about
  std::vector<uint8_t> bytes;
  std::vector<ColorUse> uses;  // the picture's colours, most used first
};

// Every .bmp below `folder`, in any depth, that reads whole as a picture; the files the reader
// refuses are left to the reader's own tests.
inline std::vector<ReadableBmp> ReadableBmpsBelow(const std::filesystem::path& folder) {
  std::vector<ReadableBmp> found;
  for (const auto& file : std::filesystem::recursive_directory_iterator(folder)) {
    if (file.path().extension() != ".bmp") continue;
    ReadableBmp bmp{file.path().filename().string(), ReadBytes(file.path()), {}};
    const PictureReadResult read = ReadBmp(bmp.bytes.data(), bmp.bytes.size());
    if (!read.ok()) continue;
    bmp.uses = CountColors(read.image);
    found.push_back(std::move(bmp));
  }
  return found;
}

}  // namespace ty::testing
