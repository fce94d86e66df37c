#include "tools/png/png_source.h"

#include <utility>

namespace ty {

PictureError PngSource::Open(const uint8_t* data, size_t size) {
  walk_ = png::WalkChunks(data, size);
  detail_ = walk_.detail;
  return walk_.error;
}

PictureError PngSource::ReadWhole(Image& picture) {
  PictureReadResult read = png::Decode(walk_.header, walk_.critical);
  picture = std::move(read.image);
  detail_ = std::move(read.detail);
  return read.error;
}

}  // namespace ty
