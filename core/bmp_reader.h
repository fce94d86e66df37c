#pragma once
// Reading Windows bitmap files (.bmp) into an Image.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "core/image.h"
#include "core/picture_error.h"

namespace ty {

// The largest picture the program accepts, in pixels. Checked against the header before any
// allocation, so a hostile header cannot make the reader ask for gigabytes.
inline constexpr uint64_t kMaxPicturePixels = uint64_t{1} << 27;  // 134,217,728 (e.g. 16384 x 8192)

// No limit but the format's own: for a reader whose caller never holds the picture whole (ty-convert
// decodes it a band at a time). A picture decoded whole is still refused as too large when its pixels
// do not fit in the memory the process can address.
inline constexpr uint64_t kAnyPictureSize = UINT64_MAX;

// True when the bytes begin as a BMP file does: with "BM", or with an info header's size (a bitmap
// without its file header).
bool LooksLikeBmp(const uint8_t* data, size_t size);

// Decodes the bytes of a whole BMP file (with or without its 14-byte file header) into pixels as
// 0x00BBGGRR, top row first. Pixels the file does not give (a pixel array cut short behind a non-zero
// bfSize, RLE data that skips or stops early, indices past the colour table) are black (0). A
// refusal's detail says what is wrong where the header shows it plainly ("unsupported: 2 bits per
// pixel", "bad header: width 0"). Errors:
//   kTooShort     fewer than 14 bytes
//   kBadHeader    info-header size other than 40 or 12; width <= 0; height 0 or INT_MIN; a colour table
//                 claiming more than 256 entries; bfOffBits before the end of the headers (and masks)
//   kTruncated    info header or colour table cut short; bfOffBits at or past the end of the file; the
//                 pixel array cut short without a file header whose bfSize is not 0
//   kUnsupported  bit count, compression or combination the program does not read: bit counts other than
//                 1, 4, 8, 16, 24, 32; compressions other than BI_RGB, BI_RLE8 (8 bits), BI_RLE4 (4 bits),
//                 BI_BITFIELDS (16, 32 bits); bit-field masks that are not contiguous; RLE top-down or
//                 without a file header whose bfSize is not 0
//   kTooLarge     more than maxPixels pixels, or more memory than the process can get
PictureReadResult ReadBmp(const uint8_t* data, size_t size, uint64_t maxPixels = kMaxPicturePixels);

// Where the bytes of a file come from when they are read as they are needed rather than held.
class FileRange {
 public:
  virtual ~FileRange() = default;
  // Up to count bytes from offset into `into`; how many were read (fewer at the end of the file or on
  // an error of the system).
  virtual size_t Read(uint64_t offset, size_t count, uint8_t* into) = 0;
};

// The same reading a band of rows at a time, for a converter that never needs the whole picture in
// memory. Open checks the header exactly as ReadBmp does and gives the same error; Decode then gives
// rows exactly as ReadBmp has them. Run-length compressed rows are known only by following the stream
// in order: the first Decode follows it once to the end and notes where each row's part of it begins
// (16 bytes a row, or an entry every few rows: at most 4 MiB), and each band is then decoded from there.
// The bytes must stay valid and unchanged while the object decodes them. It is neither copied nor
// moved: what it holds of an open picture is its own.
class BmpBands {
 public:
  BmpBands();
  ~BmpBands();

  PictureError Open(const uint8_t* data, size_t size, uint64_t maxPixels = kMaxPicturePixels);
  // The same for a file of `size` bytes read as Decode needs its rows: a band's stored rows are read
  // in one call, a run-length stream 64 KiB at a time. Rows the file holds no more when they are read
  // are black, as a file cut short.
  // The file must stay open while the object decodes it.
  PictureError Open(FileRange& file, uint64_t size, uint64_t maxPixels = kMaxPicturePixels);
  // What Open found wrong, as ReadBmp's PictureReadResult::detail.
  const std::string& Detail() const { return detail_; }
  int32_t Width() const;  // 0 unless opened without an error
  int32_t Height() const;
  bool InBands() const;
  // Rows first ... first + count - 1 (top row 0) into dst, Width() pixels a row. Nothing is written
  // unless InBands() and the rows are in the picture.
  void Decode(int32_t first, int32_t count, uint32_t* dst) const;

 private:
  struct Parts;
  std::unique_ptr<Parts> parts_;
  PictureError error_ = PictureError::kTooShort;
  std::string detail_;
};

}  // namespace ty
