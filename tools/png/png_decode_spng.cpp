// The decoder of the Linux build: libspng, on the critical chunks the walk kept.

#include <spng.h>

#include <memory>
#include <new>

#include "tools/png/png_structure.h"

namespace ty::png {
namespace {

struct ContextDeleter {
  void operator()(spng_ctx* ctx) const { spng_ctx_free(ctx); }
};

}  // namespace

PictureReadResult Decode(const Header& header, const std::vector<uint8_t>& critical) {
  // The zlib stream's Adler-32 is checked, as the Windows build's decoder checks it.
  std::unique_ptr<spng_ctx, ContextDeleter> ctx(spng_ctx_new(0));
  if (!ctx) return RefusePicture(PictureError::kTooLarge);
  if (spng_set_png_buffer(ctx.get(), critical.data(), critical.size()) != 0 ||
      spng_set_image_limits(ctx.get(), header.width, header.height) != 0) {
    return RefusePicture(PictureError::kBadHeader, kDamagedPixels);
  }
  size_t bytes = 0;
  if (spng_decoded_image_size(ctx.get(), SPNG_FMT_RGBA8, &bytes) != 0) {
    return RefusePicture(PictureError::kBadHeader, kDamagedPixels);
  }

  PictureReadResult result;
  Image& image = result.image;
  const size_t pixels = static_cast<size_t>(header.width) * header.height;
  if (bytes != pixels * 4) return RefusePicture(PictureError::kBadHeader, kDamagedPixels);
  try {
    image.pixels.resize(pixels);
  } catch (const std::bad_alloc&) {
    return RefusePicture(PictureError::kTooLarge);
  }
  // RGBA with 8 bits a channel, decoded straight into the picture's memory and turned into colour
  // values in place. No transparency or gamma flag: the stored colours, alpha as the file has it.
  const int status = spng_decode_image(ctx.get(), image.pixels.data(), bytes, SPNG_FMT_RGBA8, 0);
  if (status == SPNG_EMEM) return RefusePicture(PictureError::kTooLarge);
  if (status != 0) return RefusePicture(PictureError::kBadHeader, kDamagedPixels);
  const uint8_t* rgba = reinterpret_cast<const uint8_t*>(image.pixels.data());
  for (size_t i = 0; i < pixels; ++i, rgba += 4) image.pixels[i] = Rgb(rgba[0], rgba[1], rgba[2]);
  image.width = static_cast<int32_t>(header.width);
  image.height = static_cast<int32_t>(header.height);
  return result;
}

}  // namespace ty::png
