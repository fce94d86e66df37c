// Fuzz target: the BMP reader on any bytes. Every accepted picture must be whole and within the
// limit; nothing may read or write outside its buffers (the sanitizers watch that).

#include "tests/fuzz/fuzz_targets.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "core/bmp_reader.h"

int ty::fuzz::FuzzBmpReader(const uint8_t* data, size_t size) {
  const ty::BmpReadResult result = ty::ReadBmp(data, size);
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
  return 0;
}

#ifdef TY_FUZZ_ENTRY
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) { return ty::fuzz::FuzzBmpReader(data, size); }
#endif
