#include "core/bmp_header.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>

#include "core/bmp_reader.h"
#include "core/image.h"

namespace ty {
namespace bmp {
namespace {

constexpr size_t kFileHeaderSize = 14;
constexpr uint32_t kInfoHeaderSize = 40;  // BITMAPINFOHEADER
constexpr uint32_t kCoreHeaderSize = 12;  // BITMAPCOREHEADER (OS/2 1.x)
constexpr uint32_t kMaskBytes = 12;       // red, green and blue masks after a BI_BITFIELDS info header
constexpr uint32_t kMaxTableEntries = 256;

// Little-endian reads that cannot run off the end: a read past the end fails the cursor, and every
// later read then fails too, so a header is parsed straight through and checked once.
class ByteCursor {
 public:
  ByteCursor(const uint8_t* data, size_t size, size_t offset)
      : data_(data), size_(size), pos_(offset), ok_(offset <= size) {}

  bool Ok() const { return ok_; }

  uint16_t U16() {
    if (!Need(2)) return 0;
    const uint16_t v = static_cast<uint16_t>(data_[pos_] | (data_[pos_ + 1] << 8));
    pos_ += 2;
    return v;
  }
  uint32_t U32() {
    const uint32_t lo = U16();
    const uint32_t hi = U16();
    return lo | (hi << 16);
  }
  int32_t I32() {
    const uint32_t v = U32();
    return v <= INT32_MAX ? static_cast<int32_t>(v) : static_cast<int32_t>(v - 0x80000000u) + INT32_MIN;
  }

 private:
  bool Need(size_t n) {
    if (ok_ && n <= size_ - pos_) return true;
    ok_ = false;
    return false;
  }

  const uint8_t* data_;
  size_t size_;
  size_t pos_;
  bool ok_;
};

// Spreads a value of fewer than 8 bits over the whole byte by repeating its bit pattern from the top
// down, as Windows does when it converts such pixels: 5-bit 31 becomes 255, so white stays white.
uint32_t ExpandToByte(uint32_t v, uint32_t bits) {
  uint32_t out = 0;
  for (int shift = 8 - static_cast<int>(bits); shift > -static_cast<int>(bits);
       shift -= static_cast<int>(bits)) {
    out |= shift >= 0 ? v << shift : v >> -shift;
  }
  return out & 0xFF;
}

// A zero mask is accepted and gives that channel 0: such files exist (a 16-bit picture with no blue
// bits) and still have a clear meaning. A mask whose bits are not contiguous has none, so it is refused.
bool MakeChannel(uint32_t mask, uint32_t placeShift, Channel& ch) {
  if (mask == 0) return true;
  uint32_t low = 0;
  while (((mask >> low) & 1) == 0) ++low;
  uint32_t bits = 0;
  while (low + bits < 32 && ((mask >> (low + bits)) & 1) != 0) ++bits;
  if ((uint64_t{mask} >> low) != (uint64_t{1} << bits) - 1) return false;
  if (bits > 8) {
    low += bits - 8;
    bits = 8;
  }
  ch.shift = low;
  ch.mask = (1u << bits) - 1;
  for (uint32_t v = 0; v <= ch.mask; ++v) ch.expanded[v] = ExpandToByte(v, bits) << placeShift;
  return true;
}

bool FormatSupported(uint32_t bits, uint32_t compression) {
  switch (compression) {
    case kBiRgb:
      return bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32;
    case kBiRle8:
      return bits == 8;
    case kBiRle4:
      return bits == 4;
    case kBiBitfields:
      return bits == 16 || bits == 32;
    default:
      return false;
  }
}

// What a refused file's header says is wrong, as PictureReadResult::detail.
std::string Said(std::string_view what, int64_t value) { return std::string(what) + std::to_string(value); }

std::string UnsupportedFormat(uint32_t bits, uint32_t compression) {
  const std::string depth = std::to_string(bits) + " bits per pixel";
  if (compression == kBiRgb) return "unsupported: " + depth;
  if (compression == kBiRle8 || compression == kBiRle4 || compression == kBiBitfields) {
    return "unsupported: compression " + std::to_string(compression) + " with " + depth;
  }
  return "unsupported: compression " + std::to_string(compression);
}

}  // namespace

PictureError Parse(const uint8_t* data, size_t size, uint64_t maxPixels, Parsed& out, std::string& why) {
  if (data == nullptr || size < kFileHeaderSize) return PictureError::kTooShort;

  const bool hasFileHeader = data[0] == 'B' && data[1] == 'M';
  bool bfSizeSet = false;
  uint32_t offBits = 0;
  size_t infoStart = 0;
  if (hasFileHeader) {
    ByteCursor fileHeader(data, size, 2);
    bfSizeSet = fileHeader.U32() != 0;
    fileHeader.U32();  // two reserved words
    offBits = fileHeader.U32();
    infoStart = kFileHeaderSize;
  }

  ByteCursor info(data, size, infoStart);
  const uint32_t infoSize = info.U32();
  if (!info.Ok()) return PictureError::kTruncated;
  if (infoSize != kInfoHeaderSize && infoSize != kCoreHeaderSize) {
    why = Said("bad header: info header of ", infoSize) + " bytes";
    return PictureError::kBadHeader;
  }

  int64_t width = 0;
  int64_t signedHeight = 0;
  uint32_t bits = 0;
  uint32_t compression = kBiRgb;
  uint32_t clrUsed = 0;
  if (infoSize == kCoreHeaderSize) {
    // The OS/2 header's sizes are unsigned 16-bit values: such pictures are always bottom-up.
    width = info.U16();
    signedHeight = info.U16();
    info.U16();  // planes
    bits = info.U16();
  } else {
    width = info.I32();
    signedHeight = info.I32();
    // Planes is ignored: any value other than 1 is wrong, but the rest of the header still describes
    // the picture completely, so refusing it would only lose pictures that can be shown.
    info.U16();
    bits = info.U16();
    compression = info.U32();
    info.U32();  // biSizeImage: the size comes from width, height and bit count only
    info.U32();  // resolution
    info.U32();
    clrUsed = info.U32();
    info.U32();  // biClrImportant
  }
  if (!info.Ok()) return PictureError::kTruncated;

  if (width <= 0 || signedHeight == 0 || signedHeight == INT32_MIN) {
    why = width <= 0 ? Said("bad header: width ", width) : Said("bad header: height ", signedHeight);
    return PictureError::kBadHeader;
  }
  const bool topDown = signedHeight < 0;
  const uint64_t height = static_cast<uint64_t>(topDown ? -signedHeight : signedHeight);

  if (!FormatSupported(bits, compression)) {
    why = UnsupportedFormat(bits, compression);
    return PictureError::kUnsupported;
  }
  const bool rle = compression == kBiRle8 || compression == kBiRle4;
  // RLE data is shorter than the pixel array it stands for, so it is read only where the file header's
  // bfSize allows a short array; RLE pictures are bottom-up by definition.
  if (rle && (topDown || !hasFileHeader || !bfSizeSet)) {
    why = topDown ? "unsupported: run-length compressed from the top down"
                  : "unsupported: run-length compressed without the file's size";
    return PictureError::kUnsupported;
  }

  // An index of at most 8 bits can reach only 256 entries; a header claiming more (up to 2^32) is broken,
  // and is refused before anything is sized from it.
  uint64_t tableEntries = 0;
  if (bits <= 8) {
    tableEntries = clrUsed != 0 ? clrUsed : uint64_t{1} << bits;
    if (tableEntries > kMaxTableEntries) {
      why = Said("bad header: colour table of ", static_cast<int64_t>(tableEntries)) + " colours";
      return PictureError::kBadHeader;
    }
  }
  const bool masked = compression == kBiBitfields;

  if (uint64_t(width) * height > maxPixels) {
    why = Said("too large: ", width) + Said(" x ", static_cast<int64_t>(height)) + " pixels";
    return PictureError::kTooLarge;
  }
  const uint64_t rowBytes64 = (uint64_t(width) * bits + 31) / 32 * 4;
  const uint64_t arrayBytes64 = rowBytes64 * height;
  if (arrayBytes64 > std::numeric_limits<size_t>::max()) return PictureError::kTooLarge;

  const uint32_t entryBytes = infoSize == kCoreHeaderSize ? 3 : 4;
  const size_t tableStart = infoStart + infoSize;
  size_t arrayStart = 0;
  if (hasFileHeader) {
    // The colour table is whatever lies between the info header and bfOffBits. A smaller gap than the
    // entries claimed gives a shorter table (its missing entries draw black); a larger one is skipped.
    // bfOffBits inside the headers or masks is refused: the pixels would overlap them, and no reading
    // of such a file gives its colours a meaning.
    if (offBits < tableStart + (masked ? kMaskBytes : 0)) {
      why = Said("bad header: pixels at byte ", offBits) + ", inside the header";
      return PictureError::kBadHeader;
    }
    tableEntries = std::min<uint64_t>(tableEntries, (offBits - tableStart) / entryBytes);
    if (offBits >= size) {
      // bfOffBits at or past the end: the file holds no pixel at all. That is a pixel array cut short
      // to nothing, which bfSize allows as any other (the picture is then black); the colour table or
      // the masks before it must still be in the file whole.
      if (!bfSizeSet) return PictureError::kTruncated;
      const uint64_t tableBytes = masked ? kMaskBytes : tableEntries * entryBytes;
      if (tableBytes > size - tableStart) return PictureError::kTruncated;
    }
    arrayStart = std::min<size_t>(offBits, size);
  } else {
    // A bare bitmap has no bfOffBits: its table must be complete and the pixels follow it at once. As for
    // every 16-, 24- and 32-bit picture, biClrUsed there claims no table (only the masks are read).
    const uint64_t tableBytes = masked ? kMaskBytes : tableEntries * entryBytes;
    if (tableBytes > size - tableStart) return PictureError::kTruncated;
    arrayStart = tableStart + static_cast<size_t>(tableBytes);
  }

  PixelFormat& format = out.format;
  format = PixelFormat{};
  format.bits = bits;
  format.compression = compression;
  for (size_t i = 0; i < tableEntries; ++i) {
    const uint8_t* e = data + tableStart + i * entryBytes;
    format.palette[i] = Rgb(e[2], e[1], e[0]);
  }
  if (masked) {
    ByteCursor masks(data, size, tableStart);
    const uint32_t redMask = masks.U32();
    const uint32_t greenMask = masks.U32();
    const uint32_t blueMask = masks.U32();
    if (!MakeChannel(redMask, 0, format.red) || !MakeChannel(greenMask, 8, format.green) ||
        !MakeChannel(blueMask, 16, format.blue)) {
      why = "unsupported: bit-field masks not contiguous";
      return PictureError::kUnsupported;
    }
  } else if (bits == 16) {
    MakeChannel(0x7C00, 0, format.red);
    MakeChannel(0x03E0, 8, format.green);
    MakeChannel(0x001F, 16, format.blue);
  }

  // Without bfSize the whole array must be there; with it, what the file holds up to the array's size is
  // read and the rest of the picture is black. An RLE stream is read to the end of the file: a valid
  // stream may be longer than the uncompressed rows (short runs cost two bytes a pixel), and cutting it
  // at that size would lose the picture's last pixels.
  const size_t arrayBytes = static_cast<size_t>(arrayBytes64);
  const size_t held = rle ? size - arrayStart : std::min(size - arrayStart, arrayBytes);
  if (held < arrayBytes && !(hasFileHeader && bfSizeSet)) return PictureError::kTruncated;

  Layout& layout = out.layout;
  layout.width = static_cast<uint32_t>(width);
  layout.height = static_cast<uint32_t>(height);
  layout.topDown = topDown;
  layout.rowBytes = static_cast<size_t>(rowBytes64);
  layout.arrayStart = arrayStart;
  layout.array = data + arrayStart;
  layout.arrayBytes = held;
  out.rle = rle;
  out.masked = masked;
  return PictureError::kNone;
}

}  // namespace bmp

bool LooksLikeBmp(const uint8_t* data, size_t size) {
  if (size >= 2 && data[0] == 'B' && data[1] == 'M') return true;
  if (size < 4) return false;
  const uint32_t infoSize = bmp::ByteCursor(data, size, 0).U32();
  return infoSize == bmp::kInfoHeaderSize || infoSize == bmp::kCoreHeaderSize;
}

}  // namespace ty
