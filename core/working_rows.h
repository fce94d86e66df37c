#pragma once
// The rows of the working picture of a source that decodes in bands, made as they are asked for:
// the source's rows a band at a time, and when the settings shrink, each working row made from the
// band of source rows that falls onto it, exactly as Reduce makes it. A few rows are held, never the
// picture.

#include <cstdint>
#include <optional>
#include <vector>

#include "core/picture_source.h"
#include "core/reduce.h"
#include "core/scan.h"
#include "core/settings_model.h"

namespace ty {

// About this many bytes of decoded pixels at a time: they stay in the processor's first-level cache
// from the decoding to their use.
inline constexpr size_t kBandBytes = size_t{32} << 10;

// Rows of a source (InBands()), decoded a band at a time when they are reached; asked in order.
class BandsOfSource final : public ScanRows {
 public:
  explicit BandsOfSource(PictureSource& source);
  const uint32_t* Row(int32_t y) override;

 private:
  PictureSource& source_;
  const int32_t width_;
  const int32_t height_;
  const int32_t bandRows_;
  std::vector<uint32_t> band_;
  int32_t first_ = 0;
  int32_t count_ = 0;
};

// Rows of a picture of sourceWidth x sourceHeight shrunk to width x height (0 < width <= sourceWidth,
// 0 < height <= sourceHeight), every pixel the AND of the source pixels that land on it (core/reduce.h),
// asked in order from the top; each source row is asked for once, in order.
class ShrunkRows final : public ScanRows {
 public:
  ShrunkRows(ScanRows& source, int32_t sourceWidth, int32_t sourceHeight, int32_t width, int32_t height);
  const uint32_t* Row(int32_t y) override;

 private:
  // The destination row source row t lands on.
  int32_t TargetRow(int32_t t) const;

  ScanRows& source_;
  const int32_t sourceWidth_;
  const int32_t sourceHeight_;
  const int32_t width_;
  const int32_t height_;
  std::vector<int32_t> columnStarts_;
  std::vector<uint32_t> merged_;
  std::vector<uint32_t> out_;
  int32_t nextSource_ = 0;  // the first source row not yet read
};

// The working picture's rows of a source that decodes in bands, with the settings' shrinking.
class WorkingRows final : public ScanRows {
 public:
  WorkingRows(PictureSource& source, const Compression& compression);
  PictureSize Size() const { return size_; }
  const uint32_t* Row(int32_t y) override;

 private:
  BandsOfSource bands_;
  PictureSize size_;
  std::optional<ShrunkRows> shrunk_;  // when the settings shrink to a size of any pixels
};

}  // namespace ty
