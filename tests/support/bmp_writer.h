#pragma once
// A tiny BMP writer for tests and benchmarks: makes files whose decoded pixels are known, and files
// whose headers say whatever a test needs them to say.

#include <cstdint>
#include <cstring>
#include <optional>
#include <vector>

#include "core/image.h"

namespace ty::testing {

inline constexpr uint32_t kBiRgb = 0;
inline constexpr uint32_t kBiRle8 = 1;
inline constexpr uint32_t kBiRle4 = 2;
inline constexpr uint32_t kBiBitfields = 3;

inline void PutLe16(std::vector<uint8_t>& out, uint32_t v) {
  out.push_back(static_cast<uint8_t>(v));
  out.push_back(static_cast<uint8_t>(v >> 8));
}
inline void PutLe32(std::vector<uint8_t>& out, uint32_t v) {
  PutLe16(out, v & 0xFFFF);
  PutLe16(out, v >> 16);
}

// The header fields of a file to build. The defaults make a well-formed file; tests change the rest.
struct BmpFields {
  int32_t width = 1;
  int32_t height = 1;  // as stored: negative for rows from the top down
  uint16_t planes = 1;
  uint16_t bitCount = 24;
  uint32_t compression = kBiRgb;
  uint32_t clrUsed = 0;
  uint32_t infoSize = 40;  // 12 writes the OS/2 header; any other size writes the 40-byte one, padded
                           // to that size if larger
  bool fileHeader = true;
  bool zeroBfSize = false;
  std::optional<uint32_t> offBits;  // default: right after the colour table
};

// Headers, then `table` (colour entries or masks), then `pixelArray`, as the fields describe them.
inline std::vector<uint8_t> AssembleBmp(const BmpFields& f, const std::vector<uint8_t>& table,
                                        const std::vector<uint8_t>& pixelArray) {
  const uint32_t headersSize = (f.fileHeader ? 14 : 0) + f.infoSize;
  const uint32_t naturalOffBits = headersSize + static_cast<uint32_t>(table.size());
  std::vector<uint8_t> out;
  out.reserve(naturalOffBits + pixelArray.size());
  if (f.fileHeader) {
    out.push_back('B');
    out.push_back('M');
    PutLe32(out, f.zeroBfSize ? 0 : naturalOffBits + static_cast<uint32_t>(pixelArray.size()));
    PutLe32(out, 0);
    PutLe32(out, f.offBits.value_or(naturalOffBits));
  }
  PutLe32(out, f.infoSize);
  if (f.infoSize == 12) {
    PutLe16(out, static_cast<uint32_t>(f.width));
    PutLe16(out, static_cast<uint32_t>(f.height));
    PutLe16(out, f.planes);
    PutLe16(out, f.bitCount);
  } else {
    PutLe32(out, static_cast<uint32_t>(f.width));
    PutLe32(out, static_cast<uint32_t>(f.height));
    PutLe16(out, f.planes);
    PutLe16(out, f.bitCount);
    PutLe32(out, f.compression);
    PutLe32(out, static_cast<uint32_t>(pixelArray.size()));
    PutLe32(out, 2835);
    PutLe32(out, 2835);
    PutLe32(out, f.clrUsed);
    PutLe32(out, 0);
    while (out.size() < headersSize) out.push_back(0);
  }
  out.insert(out.end(), table.begin(), table.end());
  out.insert(out.end(), pixelArray.begin(), pixelArray.end());
  return out;
}

// Colour-table entries (blue, green, red and, with 4-byte entries, a reserved 0).
inline std::vector<uint8_t> ColourTable(const std::vector<uint32_t>& colours, int entryBytes = 4) {
  std::vector<uint8_t> out;
  for (uint32_t c : colours) {
    out.push_back(static_cast<uint8_t>(c >> 16));
    out.push_back(static_cast<uint8_t>(c >> 8));
    out.push_back(static_cast<uint8_t>(c));
    if (entryBytes == 4) out.push_back(0);
  }
  return out;
}

inline std::vector<uint8_t> MaskTable(uint32_t red, uint32_t green, uint32_t blue) {
  std::vector<uint8_t> out;
  PutLe32(out, red);
  PutLe32(out, green);
  PutLe32(out, blue);
  return out;
}

// Packs one value per pixel (rows top first, as in Image) into padded rows in the file's row order:
// colour-table indices (1, 4, 8 bits, leftmost pixel in the high bits), 0x00BBGGRR colours (24 bits),
// or the raw little-endian pixel value (16, 32 bits).
inline std::vector<uint8_t> PackRows(int32_t width, int32_t height, int bits, bool topDown,
                                     const std::vector<uint32_t>& values) {
  const size_t rowBytes = (static_cast<size_t>(width) * bits + 31) / 32 * 4;
  std::vector<uint8_t> out(rowBytes * static_cast<size_t>(height), 0);
  for (int32_t r = 0; r < height; ++r) {
    const int32_t y = topDown ? r : height - 1 - r;
    uint8_t* row = out.data() + static_cast<size_t>(r) * rowBytes;
    for (int32_t x = 0; x < width; ++x) {
      const uint32_t v = values[static_cast<size_t>(y) * width + x];
      if (bits < 8) {
        const int perByte = 8 / bits;
        row[x / perByte] |= static_cast<uint8_t>(v << (8 - bits * (x % perByte + 1)));
      } else if (bits == 24) {
        row[x * 3] = static_cast<uint8_t>(v >> 16);
        row[x * 3 + 1] = static_cast<uint8_t>(v >> 8);
        row[x * 3 + 2] = static_cast<uint8_t>(v);
      } else {
        for (int b = 0; b < bits / 8; ++b) row[x * (bits / 8) + b] = static_cast<uint8_t>(v >> (8 * b));
      }
    }
  }
  return out;
}

// A whole uncompressed file from per-pixel values as PackRows takes them; the fields' height sign picks
// the row order.
inline std::vector<uint8_t> WriteBmp(const BmpFields& f, const std::vector<uint8_t>& table,
                                     const std::vector<uint32_t>& values) {
  const int32_t rows = f.height < 0 ? -f.height : f.height;
  return AssembleBmp(f, table, PackRows(f.width, rows, f.bitCount, f.height < 0, values));
}

// An indexed file (1, 4 or 8 bits) with a 40- or 12-byte header, with or without the file header.
inline std::vector<uint8_t> WriteBmpIndexed(int32_t width, int32_t height, int bits,
                                            const std::vector<uint32_t>& palette,
                                            const std::vector<uint32_t>& indices, bool topDown = false,
                                            uint32_t infoSize = 40, bool fileHeader = true) {
  BmpFields f;
  f.width = width;
  f.height = topDown ? -height : height;
  f.bitCount = static_cast<uint16_t>(bits);
  f.clrUsed = static_cast<uint32_t>(palette.size());
  f.infoSize = infoSize;
  f.fileHeader = fileHeader;
  return WriteBmp(f, ColourTable(palette, infoSize == 12 ? 3 : 4), indices);
}

// A file whose pixel array is a hand-written RLE8 or RLE4 stream, with a file header and bfSize set.
inline std::vector<uint8_t> WriteBmpRle(int32_t width, int32_t height, int bits,
                                        const std::vector<uint32_t>& palette,
                                        const std::vector<uint8_t>& stream) {
  BmpFields f;
  f.width = width;
  f.height = height;
  f.bitCount = static_cast<uint16_t>(bits);
  f.compression = bits == 8 ? kBiRle8 : kBiRle4;
  f.clrUsed = static_cast<uint32_t>(palette.size());
  return AssembleBmp(f, ColourTable(palette), stream);
}

// A 24-bit BI_RGB file with a 14-byte file header and a 40-byte info header.
inline std::vector<uint8_t> WriteBmp24(const Image& img, bool topDown = false) {
  BmpFields f;
  f.width = img.width;
  f.height = topDown ? -img.height : img.height;
  return WriteBmp(f, {}, img.pixels);
}

}  // namespace ty::testing
