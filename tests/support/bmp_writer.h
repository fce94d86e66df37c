#pragma once
// A tiny BMP writer for tests and benchmarks: makes files whose decoded pixels are known.

#include <cstdint>
#include <cstring>
#include <vector>

#include "core/image.h"

namespace ty::testing {

inline void PutLe16(std::vector<uint8_t>& out, uint32_t v) {
  out.push_back(static_cast<uint8_t>(v));
  out.push_back(static_cast<uint8_t>(v >> 8));
}
inline void PutLe32(std::vector<uint8_t>& out, uint32_t v) {
  PutLe16(out, v & 0xFFFF);
  PutLe16(out, v >> 16);
}

// A 24-bit BI_RGB file with a 14-byte file header and a 40-byte info header.
inline std::vector<uint8_t> WriteBmp24(const Image& img, bool topDown = false) {
  const uint32_t rowBytes = (static_cast<uint32_t>(img.width) * 3 + 3) & ~3u;
  const uint32_t pixelBytes = rowBytes * static_cast<uint32_t>(img.height);
  std::vector<uint8_t> out;
  out.reserve(54 + pixelBytes);
  out.push_back('B');
  out.push_back('M');
  PutLe32(out, 54 + pixelBytes);
  PutLe32(out, 0);
  PutLe32(out, 54);
  PutLe32(out, 40);
  PutLe32(out, static_cast<uint32_t>(img.width));
  PutLe32(out, static_cast<uint32_t>(topDown ? -img.height : img.height));
  PutLe16(out, 1);
  PutLe16(out, 24);
  PutLe32(out, 0);  // BI_RGB
  PutLe32(out, pixelBytes);
  PutLe32(out, 2835);
  PutLe32(out, 2835);
  PutLe32(out, 0);
  PutLe32(out, 0);
  for (int32_t r = 0; r < img.height; ++r) {
    const int32_t y = topDown ? r : img.height - 1 - r;
    const uint32_t* row = img.Row(y);
    for (int32_t x = 0; x < img.width; ++x) {
      out.push_back(static_cast<uint8_t>(row[x] >> 16));  // blue
      out.push_back(static_cast<uint8_t>(row[x] >> 8));   // green
      out.push_back(static_cast<uint8_t>(row[x]));        // red
    }
    for (uint32_t pad = static_cast<uint32_t>(img.width) * 3; pad < rowBytes; ++pad) out.push_back(0);
  }
  return out;
}

}  // namespace ty::testing
