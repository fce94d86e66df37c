// Fuzz target: the BMP reader on any bytes. Every accepted picture must be whole and within the
// limit; nothing may read or write outside its buffers (the sanitizers watch that).

#include "tests/fuzz/fuzz_targets.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "core/bmp_reader.h"

int ty::fuzz::FuzzBmpReader(const uint8_t* data, size_t size) {
  const ty::PictureReadResult result = ty::ReadBmp(data, size);
  // Reading in bands checks the header to the same outcome.
  ty::BmpBands bands;
  if (bands.Open(data, size) != result.error) std::abort();
  if (!result.ok()) {
    if (!result.image.pixels.empty()) std::abort();
    return 0;
  }
  const ty::Image& image = result.image;
  if (image.width <= 0 || image.height <= 0) std::abort();
  const uint64_t pixels = static_cast<uint64_t>(image.width) * static_cast<uint64_t>(image.height);
  if (pixels > ty::kMaxPicturePixels || image.pixels.size() != pixels) std::abort();
  for (uint32_t p : image.pixels) {
    if (p > 0xFFFFFF) std::abort();  // colour values only: red, green, blue
  }
  // ... and gives the same rows, in bands of a few rows.
  if (bands.InBands()) {
    const int32_t bandRows = 1 + static_cast<int32_t>(size % 4);
    std::vector<uint32_t> band(static_cast<size_t>(image.width) * static_cast<size_t>(bandRows));
    for (int32_t first = 0; first < image.height; first += bandRows) {
      const int32_t count = std::min(bandRows, image.height - first);
      std::fill(band.begin(), band.end(), 0xFF000000u);
      bands.Decode(first, count, band.data());
      if (!std::equal(band.begin(), band.begin() + static_cast<std::ptrdiff_t>(image.width) * count, image.Row(first))) {
        std::abort();
      }
    }
  }
  return 0;
}

#ifdef TY_FUZZ_ENTRY
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) { return ty::fuzz::FuzzBmpReader(data, size); }
#endif
