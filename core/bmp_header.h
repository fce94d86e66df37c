#pragma once
// What a BMP file's headers say about its pixels, read and checked once: the parts of the reader
// (the rows, the run-length streams, the whole picture and the bands) decode from this alone.
// The rest of the program includes core/bmp_reader.h.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/picture_error.h"

namespace ty::bmp {

constexpr uint32_t kBiRgb = 0;
constexpr uint32_t kBiRle8 = 1;
constexpr uint32_t kBiRle4 = 2;
constexpr uint32_t kBiBitfields = 3;

// One colour channel of a 16- or 32-bit pixel: the bits to shift down, the bits kept (at most the
// mask's top 8) and what each kept value expands to, already placed at the channel's byte.
struct Channel {
  uint32_t shift = 0;
  uint32_t mask = 0;
  std::array<uint32_t, 256> expanded{};
};

struct PixelFormat {
  uint32_t bits = 0;
  uint32_t compression = kBiRgb;
  std::array<uint32_t, 256> palette{};  // entries the file does not give stay black
  Channel red, green, blue;             // 16 and 32 bits
};

struct Layout {
  uint32_t width = 0;
  uint32_t height = 0;
  bool topDown = false;
  size_t rowBytes = 0;
  const uint8_t* array = nullptr;  // the pixel array as far as the file holds it
  size_t arrayBytes = 0;
  size_t arrayStart = 0;  // where it begins in the file
};

// A file's header read and checked: everything ReadBmp finds out before it decodes a pixel.
struct Parsed {
  Layout layout;
  PixelFormat format;
  bool rle = false;
  bool masked = false;
};

// The checks of ReadBmp in their order, each refusal with its error and, where the header says it
// plainly, what is wrong in `why`; kNone and `out` filled in when the pixels can be decoded.
PictureError Parse(const uint8_t* data, size_t size, uint64_t maxPixels, Parsed& out, std::string& why);

}  // namespace ty::bmp
