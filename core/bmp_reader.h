#pragma once
// Reading Windows bitmap files (.bmp) into an Image.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "image.h"

namespace ty {

// The largest picture the program accepts, in pixels. Checked against the header before any
// allocation, so a hostile header cannot make the reader ask for gigabytes.
inline constexpr uint64_t kMaxPicturePixels = uint64_t{1} << 27;  // 134,217,728 (e.g. 16384 x 8192)

enum class BmpError {
  kNone = 0,
  kTooShort,      // fewer than 14 bytes
  kBadHeader,     // info-header size other than 40 or 12, zero or negative width, zero height...
  kTruncated,     // info header, colour table or (without the bfSize allowance) pixel array cut short
  kUnsupported,   // bit count, compression or combination the program does not read
  kTooLarge,      // more than kMaxPicturePixels pixels
};

std::string_view BmpErrorName(BmpError e);

struct BmpReadResult {
  Image image;                       // empty unless error == kNone
  BmpError error = BmpError::kNone;
  bool ok() const { return error == BmpError::kNone; }
};

// Decodes the bytes of a whole BMP file (with or without its 14-byte file header).
BmpReadResult ReadBmp(const uint8_t* data, size_t size);

}  // namespace ty
