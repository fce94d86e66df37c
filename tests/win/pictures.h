#pragma once
// Pictures whose every pixel a test knows, written as BMP files for the program to load.

#include <string>

#include "core/image.h"
#include "tests/support/bmp_writer.h"
#include "tests/win/driver.h"

namespace ty::testing {

// Four quadrants of distinct colours, none of them symmetric in red and blue, so that a picture
// shown mirrored, upside down or with swapped channels differs from it.
inline Image QuadrantPicture(int width, int height) {
  Image image;
  image.width = width;
  image.height = height;
  image.pixels.resize(static_cast<size_t>(width) * static_cast<size_t>(height));
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const bool right = x >= width / 2;
      const bool bottom = y >= height / 2;
      image.Row(y)[x] = bottom ? (right ? Rgb(240, 220, 10) : Rgb(30, 60, 220))
                               : (right ? Rgb(20, 180, 60) : Rgb(200, 30, 40));
    }
  }
  return image;
}

// Writes the picture as a 24-bit BMP with bottom-up rows (the common layout) and returns the path.
inline std::wstring WritePicture(const std::wstring& path, const Image& image) {
  return WriteWholeFile(path, WriteBmp24(image)) ? path : std::wstring();
}

inline std::wstring WriteQuadrantPicture(const TempFolder& folder, int width, int height) {
  return WritePicture(
      folder.File(L"quadrants-" + std::to_wstring(width) + L"x" + std::to_wstring(height) + L".bmp"),
      QuadrantPicture(width, height));
}

// 8192 x 8192 pixels at one bit each (8 MB): a run long enough to process its messages many
// times, from a small file. Every pixel is the table's first colour.
inline std::wstring WriteLongRunPicture(const std::wstring& path, uint32_t colour0, uint32_t colour1) {
  BmpFields f;
  f.width = 8192;
  f.height = 8192;
  f.bitCount = 1;
  f.clrUsed = 2;
  const bool written =
      WriteWholeFile(path, AssembleBmp(f, ColourTable({colour0, colour1}), std::vector<uint8_t>(8192 / 8 * 8192, 0)));
  return written ? path : std::wstring();
}

}  // namespace ty::testing
