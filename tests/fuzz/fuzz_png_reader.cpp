// Fuzz target: the PNG reader (our chunk walk, then libspng) on any bytes. Each input is read as it
// is, which exercises the walk's checks, and again with the CRC of every whole chunk put right, so
// that mutations get past the CRCs to the chunk order, the IHDR and the decoder. Every accepted
// picture must be whole, of the IHDR's size and within the limit; nothing may read or write outside
// its buffers (the sanitizers watch that).

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "core/bmp_reader.h"
#include "tools/png/png_reader.h"
#include "tools/png/png_structure.h"

namespace ty::fuzz {

int FuzzPngReader(const uint8_t* data, size_t size);  // a PNG file

}  // namespace ty::fuzz

namespace {

// Pictures up to this size are decoded; larger ones under the limit are skipped so that each run
// stays fast (the walk refuses those over the limit before allocating, and that is still read).
constexpr uint64_t kMaxFuzzPixels = uint64_t{1} << 20;

uint32_t BigEndian32(const uint8_t* p) {
  return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | uint32_t{p[3]};
}

void CheckOne(const uint8_t* data, size_t size) {
  if (size >= 24) {
    const uint64_t pixels = uint64_t{BigEndian32(data + 16)} * uint64_t{BigEndian32(data + 20)};
    if (pixels > kMaxFuzzPixels && pixels <= ty::kMaxPicturePixels) return;
  }
  const ty::PictureReadResult result = ty::ReadPng(data, size);
  if (!result.ok()) {
    if (!result.image.pixels.empty()) std::abort();
    return;
  }
  // Accepted: a PNG file whose IHDR (the first chunk, after the signature) gives the size.
  if (!ty::LooksLikePng(data, size) || size < 33) std::abort();
  const ty::Image& image = result.image;
  if (image.width <= 0 || image.height <= 0) std::abort();
  if (static_cast<uint32_t>(image.width) != BigEndian32(data + 16) ||
      static_cast<uint32_t>(image.height) != BigEndian32(data + 20)) {
    std::abort();
  }
  const uint64_t pixels = static_cast<uint64_t>(image.width) * static_cast<uint64_t>(image.height);
  if (pixels > ty::kMaxPicturePixels || image.pixels.size() != pixels) std::abort();
  for (uint32_t p : image.pixels) {
    if (p > 0xFFFFFF) std::abort();  // colour values only: red, green, blue
  }
}

// A copy with the CRC of every whole chunk after the signature recomputed.
std::vector<uint8_t> WithCrcsPutRight(const uint8_t* data, size_t size) {
  std::vector<uint8_t> copy(data, data + size);
  for (size_t pos = 8; size >= 8 && size - pos >= 12;) {
    const uint32_t length = BigEndian32(copy.data() + pos);
    if (length > size - pos - 12) break;
    const uint32_t crc = ty::png::Crc32(0, copy.data() + pos + 4, size_t{length} + 4);
    for (size_t i = 0; i < 4; ++i) copy[pos + 8 + length + i] = static_cast<uint8_t>(crc >> (24 - 8 * i));
    pos += size_t{length} + 12;
  }
  return copy;
}

}  // namespace

int ty::fuzz::FuzzPngReader(const uint8_t* data, size_t size) {
  CheckOne(data, size);
  const std::vector<uint8_t> fixed = WithCrcsPutRight(data, size);
  CheckOne(fixed.data(), fixed.size());
  return 0;
}

#ifdef TY_FUZZ_ENTRY
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) { return ty::fuzz::FuzzPngReader(data, size); }
#endif
