#include "tools/png/png_source.h"

#include <algorithm>
#include <new>
#include <utility>

#ifdef TY_PNG_ROWS
#include "tools/png/png_rows.h"
#endif

namespace ty {

#ifdef TY_PNG_ROWS
constexpr bool kDecodesRows = true;
#else
constexpr bool kDecodesRows = false;
namespace png {
// Never made where rows are not decoded: only destroyed.
class RowDecoder {};
}  // namespace png
#endif

PngSource::PngSource(uint64_t maxPixels) : maxPixels_(maxPixels) {}

PngSource::~PngSource() = default;

PictureError PngSource::Open(const uint8_t* data, size_t size) {
  memory_.emplace(data, size);
  return Open(*memory_, size);
}

PictureError PngSource::Open(FileRange& file, uint64_t size) {
  file_ = &file;
  rows_.reset();
  decodeError_ = PictureError::kNone;
  // A picture decoded whole is held: within the limit of the pictures the program holds.
  const uint64_t heldLimit = std::min(maxPixels_, kMaxPicturePixels);
  walk_ = png::WalkChunks(file, size, kDecodesRows ? maxPixels_ : heldLimit, heldLimit);
#ifdef TY_PNG_ROWS
  if (walk_.error == PictureError::kNone && !walk_.header.interlaced && !png::DecodesRowsOf(walk_.header)) {
    walk_.error = PictureError::kTooLarge;
    walk_.detail = png::TooLarge(walk_.header);
    walk_.pieces.clear();
  }
#endif
  detail_ = walk_.detail;
  return walk_.error;
}

bool PngSource::InBands() const {
  return kDecodesRows && file_ != nullptr && !walk_.pieces.empty() && !walk_.header.interlaced;
}

void PngSource::Decode(int32_t first, int32_t count, uint32_t* dst) {
  if (!InBands() || count <= 0 || first < 0 || first + count > Height()) return;
#ifdef TY_PNG_ROWS
  if (rows_ == nullptr || uint32_t(first) < rows_->NextRow())
    rows_ = std::make_unique<png::RowDecoder>(*file_, walk_);
  while (rows_->NextRow() < uint32_t(first)) rows_->Next(dst);  // rows passed over, overwritten below
  const size_t width = walk_.header.width;
  for (int32_t k = 0; k < count; ++k) {
    const PictureError error = rows_->Next(dst + size_t(k) * width);
    if (error != PictureError::kNone && decodeError_ == PictureError::kNone) {
      decodeError_ = error;
      detail_ = rows_->Detail();
    }
  }
#else
  (void)dst;
#endif
}

PictureError PngSource::ReadWhole(Image& picture) {
  picture = Image();
  if (file_ == nullptr || walk_.pieces.empty()) return PictureError::kBadHeader;
  // The decoder of the whole picture takes the file of the critical chunks in memory.
  std::vector<uint8_t> critical;
  try {
    critical.resize(static_cast<size_t>(walk_.CriticalSize()));
  } catch (const std::bad_alloc&) {
    return PictureError::kTooLarge;
  }
  size_t at = 0;
  for (const png::Piece& piece : walk_.pieces) {
    if (!piece.bytes.empty()) {
      std::copy(piece.bytes.begin(), piece.bytes.end(), critical.begin() + static_cast<ptrdiff_t>(at));
      at += piece.bytes.size();
    } else {
      const size_t length = static_cast<size_t>(piece.length);
      if (file_->Read(piece.offset, length, critical.data() + at) != length) {
        detail_ = "the file ended while it was read";
        return PictureError::kTruncated;
      }
      at += length;
    }
  }
  PictureReadResult read = png::Decode(walk_.header, critical);
  picture = std::move(read.image);
  detail_ = std::move(read.detail);
  return read.error;
}

}  // namespace ty
