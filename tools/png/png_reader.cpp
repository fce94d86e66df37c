#include "tools/png/png_reader.h"

#include <cstring>

#include "tools/png/png_structure.h"

namespace ty {

bool LooksLikePng(const uint8_t* data, size_t size) {
  return size >= sizeof(png::kSignature) && std::memcmp(data, png::kSignature, sizeof(png::kSignature)) == 0;
}

bool StartsLikePng(const uint8_t* data, size_t size) {
  // A file of a byte or three that happen to begin the signature is not taken for a PNG file.
  const png::Signature signature = png::ReadSignature(data, size);
  return signature != png::Signature::kNone && (signature != png::Signature::kCut || size >= 4);
}

PictureReadResult ReadPng(const uint8_t* data, size_t size) {
  const png::Walk walk = png::WalkChunks(data, size);
  if (walk.error != PictureError::kNone) return RefusePicture(walk.error, walk.detail);
  return png::Decode(walk.header, walk.critical);
}

}  // namespace ty
