#include <spng.h>

#include <algorithm>
#include <cstring>

#include "tools/png/png_rows.h"

namespace ty::png {

bool DecodesRowsOf(const Header&) { return true; }

struct RowDecoder::Parts {
  FileRange& file;
  const Walk& walk;
  size_t piece = 0;  // where the decoder reads the file of the critical chunks: this piece,
  uint64_t at = 0;   // this far into it
  spng_ctx* ctx = nullptr;

  Parts(FileRange& f, const Walk& w) : file(f), walk(w) {}
  ~Parts() { spng_ctx_free(ctx); }

  // libspng's reads: exactly `length` bytes, or the end of the stream.
  static int Read(spng_ctx*, void* user, void* dst, size_t length) {
    Parts& parts = *static_cast<Parts*>(user);
    uint8_t* out = static_cast<uint8_t*>(dst);
    while (length > 0) {
      if (parts.piece >= parts.walk.pieces.size()) return SPNG_IO_EOF;
      const Piece& piece = parts.walk.pieces[parts.piece];
      const uint64_t size = piece.bytes.empty() ? piece.length : piece.bytes.size();
      if (parts.at >= size) {
        ++parts.piece;
        parts.at = 0;
        continue;
      }
      const size_t n = static_cast<size_t>(std::min<uint64_t>(length, size - parts.at));
      if (!piece.bytes.empty()) {
        std::memcpy(out, piece.bytes.data() + parts.at, n);
      } else if (parts.file.Read(piece.offset + parts.at, n, out) != n) {
        return SPNG_IO_ERROR;
      }
      parts.at += n;
      out += n;
      length -= n;
    }
    return 0;
  }
};

RowDecoder::RowDecoder(FileRange& file, const Walk& walk) : parts_(std::make_unique<Parts>(file, walk)) {
  // The same steps as the whole picture's decoding (png_decode_spng.cpp): RGBA with 8 bits a
  // channel, no transparency or gamma flag.
  spng_ctx* ctx = spng_ctx_new(0);
  parts_->ctx = ctx;
  if (ctx == nullptr) {
    error_ = PictureError::kTooLarge;
    return;
  }
  if (spng_set_png_stream(ctx, &Parts::Read, parts_.get()) != 0 ||
      spng_set_image_limits(ctx, walk.header.width, walk.header.height) != 0 ||
      spng_decode_image(ctx, nullptr, 0, SPNG_FMT_RGBA8, SPNG_DECODE_PROGRESSIVE) != 0) {
    error_ = PictureError::kBadHeader;
    detail_ = kDamagedPixels;
  }
}

RowDecoder::~RowDecoder() = default;

PictureError RowDecoder::Next(uint32_t* dst) {
  const uint32_t width = parts_->walk.header.width;
  if (error_ == PictureError::kNone) {
    // Decoded in place: four bytes a pixel, then each turned into its colour value.
    const int status = spng_decode_row(parts_->ctx, dst, size_t{width} * 4);
    const bool last = next_ + 1 == parts_->walk.header.height;
    if (status == SPNG_EMEM) {
      error_ = PictureError::kTooLarge;
    } else if (status != 0 && !(status == SPNG_EOI && last)) {
      error_ = PictureError::kBadHeader;
      detail_ = kDamagedPixels;
    }
  }
  ++next_;
  if (error_ != PictureError::kNone) {
    std::fill_n(dst, width, 0u);
    return error_;
  }
  const uint8_t* rgba = reinterpret_cast<const uint8_t*>(dst);
  for (uint32_t x = 0; x < width; ++x, rgba += 4) dst[x] = Rgb(rgba[0], rgba[1], rgba[2]);
  return PictureError::kNone;
}

}  // namespace ty::png
