#pragma once
// A PNG file as a conversion's source (core/picture_source.h): Open walks the chunks (the structure,
// every CRC, the header, the size limit), ReadWhole decodes the pixels. Together they give what
// ReadPng gives, refusals included. The picture is read whole: the decoders give no bands.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/picture_source.h"
#include "tools/png/png_structure.h"

namespace ty {

class PngSource final : public PictureSource {
 public:
  // ReadPng's error for a file whose chunks it refuses. The bytes are not needed after Open.
  PictureError Open(const uint8_t* data, size_t size);
  int32_t Width() const override { return static_cast<int32_t>(walk_.header.width); }
  int32_t Height() const override { return static_cast<int32_t>(walk_.header.height); }
  bool InBands() const override { return false; }
  void Decode(int32_t, int32_t, uint32_t*) override {}  // never asked: not in bands
  // ReadPng's error for pixels the decoder cannot use.
  PictureError ReadWhole(Image& picture) override;

 private:
  png::Walk walk_;
};

}  // namespace ty
