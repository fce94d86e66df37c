#pragma once
// Where a conversion takes its picture from: a file decoded a band of rows at a time just ahead of
// the scan, a file decoded whole, or a picture already in memory. The conversion (core/conversion.h)
// chooses between bands and the whole picture; a source only says what it can do.

#include <cstddef>
#include <cstdint>
#include <string>

#include "core/bmp_reader.h"
#include "core/image.h"

namespace ty {

class PictureSource {
 public:
  virtual ~PictureSource() = default;
  virtual int32_t Width() const = 0;
  virtual int32_t Height() const = 0;
  // Whether Decode gives any band of rows on its own, so that the picture need never be held whole.
  virtual bool InBands() const = 0;
  // Rows first ... first + count - 1 (top row 0) into dst, Width() pixels a row; asked only of a
  // source InBands(), for rows of the picture.
  virtual void Decode(int32_t first, int32_t count, uint32_t* dst) = 0;
  // Why Decode could not give every row it was asked for, for a file found damaged part-way (Detail()
  // says more; the rows from there on were black); kNone while it could.
  virtual PictureError DecodeError() const { return PictureError::kNone; }
  // The picture itself when it is in memory already: read in place, never copied.
  virtual const Image* InMemory() const { return nullptr; }
  // The whole picture decoded into `picture`, or the reason it cannot be read (`picture` then empty).
  virtual PictureError ReadWhole(Image& picture) = 0;
  // What is wrong, in plain words (PictureReadResult::detail), when the last Open or ReadWhole
  // refused the picture and the reader knew; empty otherwise.
  const std::string& Detail() const { return detail_; }

 protected:
  std::string detail_;
};

// A picture in memory, such as the program's loaded picture. It must stay while it is read.
class ImageSource final : public PictureSource {
 public:
  explicit ImageSource(const Image& picture) : picture_(picture) {}
  int32_t Width() const override { return picture_.width; }
  int32_t Height() const override { return picture_.height; }
  bool InBands() const override { return false; }
  void Decode(int32_t first, int32_t count, uint32_t* dst) override;
  const Image* InMemory() const override { return &picture_; }
  PictureError ReadWhole(Image& picture) override;

 private:
  const Image& picture_;
};

// A BMP file: its header checked by Open, then its rows decoded in bands (BmpBands, run-length
// compressed rows too), or the whole picture decoded by ReadBmp. The bytes must stay valid and
// unchanged while the source is read.
class BmpSource final : public PictureSource {
 public:
  // Pictures of more than maxPixels pixels are refused as too large.
  explicit BmpSource(uint64_t maxPixels = kMaxPicturePixels) : maxPixels_(maxPixels) {}
  // ReadBmp's error for a file it refuses.
  PictureError Open(const uint8_t* data, size_t size);
  // The same for a file of `size` bytes that is read as the rows are needed, never held whole unless
  // ReadWhole asks for it. The file must stay open while the source is read.
  PictureError Open(FileRange& file, uint64_t size);
  int32_t Width() const override { return bands_.Width(); }
  int32_t Height() const override { return bands_.Height(); }
  bool InBands() const override { return bands_.InBands(); }
  void Decode(int32_t first, int32_t count, uint32_t* dst) override { bands_.Decode(first, count, dst); }
  PictureError ReadWhole(Image& picture) override;

 private:
  const uint64_t maxPixels_;
  BmpBands bands_;
  const uint8_t* data_ = nullptr;
  size_t size_ = 0;
  FileRange* file_ = nullptr;
};

}  // namespace ty
