#include "core/reduce.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <vector>

namespace ty {

// starts[i] is the first source index that lands on destination index i, starts[size] the source
// size. With 0 < size <= sourceSize every destination index receives at least one source index:
// the centres lie less than one destination pixel apart and the first and last fall within half a
// pixel of the ends.
int32_t SpanTarget(int32_t t, int32_t sourceSize, int32_t size) {
  const uint64_t twiceSource = 2 * static_cast<uint64_t>(sourceSize);
  const uint64_t centre = (2 * static_cast<uint64_t>(t) + 1) * static_cast<uint64_t>(size);
  return static_cast<int32_t>((centre + twiceSource - 1) / twiceSource - 1);
}

std::vector<int32_t> SpanStarts(int32_t sourceSize, int32_t size) {
  std::vector<int32_t> starts(static_cast<size_t>(size) + 1);
  int32_t next = 0;
  for (int32_t t = 0; t < sourceSize; ++t) {
    const int32_t target = SpanTarget(t, sourceSize, size);
    while (next <= target) starts[static_cast<size_t>(next++)] = t;
  }
  starts[static_cast<size_t>(size)] = sourceSize;
  return starts;
}

void AndColumns(const uint32_t* merged, const std::vector<int32_t>& colStarts, int32_t width, uint32_t* out) {
  const int32_t step = colStarts[1] - colStarts[0];
  const bool uniform = static_cast<int64_t>(step) * width == colStarts[static_cast<size_t>(width)];
  if (uniform && step == 1) {
    std::memcpy(out, merged, static_cast<size_t>(width) * sizeof(uint32_t));
  } else if (uniform && step == 2) {
    for (int32_t i = 0; i < width; ++i) out[i] = merged[2 * i] & merged[2 * i + 1];
  } else {
    for (int32_t i = 0; i < width; ++i) {
      const int32_t end = colStarts[static_cast<size_t>(i) + 1];
      uint32_t value = merged[colStarts[static_cast<size_t>(i)]];
      for (int32_t t = colStarts[static_cast<size_t>(i)] + 1; t < end; ++t) value &= merged[t];
      out[i] = value;
    }
  }
}

Image Reduce(const Image& source, int32_t width, int32_t height) {
  Image out;
  out.width = std::clamp(width, int32_t{0}, std::max(source.width, int32_t{0}));
  out.height = std::clamp(height, int32_t{0}, std::max(source.height, int32_t{0}));
  if (out.width == 0 || out.height == 0) return out;
  out.pixels.resize(static_cast<size_t>(out.width) * static_cast<size_t>(out.height));

  const std::vector<int32_t> colStarts = SpanStarts(source.width, out.width);
  const std::vector<int32_t> rowStarts = SpanStarts(source.height, out.height);
  const size_t sourceWidth = static_cast<size_t>(source.width);
  std::vector<uint32_t> merged;
  for (int32_t r = 0; r < out.height; ++r) {
    const int32_t firstRow = rowStarts[static_cast<size_t>(r)];
    const int32_t endRow = rowStarts[static_cast<size_t>(r) + 1];
    const uint32_t* rowValues = source.Row(firstRow);
    if (endRow - firstRow > 1) {
      merged.assign(rowValues, rowValues + sourceWidth);
      for (int32_t y = firstRow + 1; y < endRow; ++y) {
        const uint32_t* next = source.Row(y);
        for (size_t t = 0; t < sourceWidth; ++t) merged[t] &= next[t];
      }
      rowValues = merged.data();
    }
    AndColumns(rowValues, colStarts, out.width, out.Row(r));
  }
  return out;
}

PictureSize WorkingSize(const Compression& compression, int32_t width, int32_t height) {
  PictureSize size{width, height};
  if (compression.shrink && compression.horizontal) size.width = width / HorizontalFactor(compression);
  if (compression.shrink && compression.vertical) size.height = height / VerticalFactor(compression);
  return size;
}

const Image& WorkingPicture(const Image& loaded, const Compression& compression, Image& reduced) {
  if (!compression.shrink) return loaded;
  const PictureSize size = WorkingSize(compression, loaded.width, loaded.height);
  reduced = Reduce(loaded, size.width, size.height);
  return reduced;
}

}  // namespace ty
