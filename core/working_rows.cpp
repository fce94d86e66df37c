#include "core/working_rows.h"

#include <algorithm>
#include <cstring>

namespace ty {

BandsOfSource::BandsOfSource(PictureSource& source)
    : source_(source),
      width_(source.Width()),
      height_(source.Height()),
      bandRows_(static_cast<int32_t>(
          std::max<size_t>(1, kBandBytes / sizeof(uint32_t) / size_t(std::max<int32_t>(width_, 1))))),
      band_(size_t(std::max<int32_t>(width_, 0)) * size_t(std::clamp(height_, 0, bandRows_))) {}

const uint32_t* BandsOfSource::Row(int32_t y) {
  if (y < first_ || y >= first_ + count_) {
    first_ = y;
    count_ = std::min(bandRows_, height_ - y);
    source_.Decode(first_, count_, band_.data());
  }
  return band_.data() + size_t(y - first_) * size_t(width_);
}

ShrunkRows::ShrunkRows(ScanRows& source, int32_t sourceWidth, int32_t sourceHeight, int32_t width,
                       int32_t height)
    : source_(source),
      sourceWidth_(sourceWidth),
      sourceHeight_(sourceHeight),
      width_(width),
      height_(height),
      columnStarts_(SpanStarts(sourceWidth, width)),
      merged_(static_cast<size_t>(sourceWidth)),
      out_(static_cast<size_t>(width)) {}

int32_t ShrunkRows::TargetRow(int32_t t) const { return SpanTarget(t, sourceHeight_, height_); }

const uint32_t* ShrunkRows::Row(int32_t y) {
  // The source rows up to this row's band were read for the rows before it; every source row lands on
  // some row, so the band starts at the next one. The last row takes every source row left.
  const size_t width = static_cast<size_t>(sourceWidth_);
  const uint32_t* first = source_.Row(nextSource_++);
  const uint32_t* values = first;
  bool merging = false;
  while (nextSource_ < sourceHeight_ && (y == height_ - 1 || TargetRow(nextSource_) <= y)) {
    if (!merging) {
      std::memcpy(merged_.data(), first, width * sizeof(uint32_t));
      merging = true;
    }
    const uint32_t* next = source_.Row(nextSource_++);
    for (size_t t = 0; t < width; ++t) merged_[t] &= next[t];
    values = merged_.data();
  }
  AndColumns(values, columnStarts_, width_, out_.data());
  return out_.data();
}

WorkingRows::WorkingRows(PictureSource& source, const Compression& compression)
    : bands_(source), size_(WorkingSize(compression, source.Width(), source.Height())) {
  const bool shrinks = size_.width != source.Width() || size_.height != source.Height();
  if (shrinks && size_.width > 0 && size_.height > 0)
    shrunk_.emplace(bands_, source.Width(), source.Height(), size_.width, size_.height);
}

const uint32_t* WorkingRows::Row(int32_t y) {
  if (shrunk_) return shrunk_->Row(y);
  if (size_.width <= 0) return nullptr;
  return bands_.Row(y);
}

}  // namespace ty
