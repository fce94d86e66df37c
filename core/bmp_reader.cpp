#include "core/bmp_reader.h"

#include <algorithm>
#include <cstdint>
#include <new>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "core/bmp_header.h"
#include "core/bmp_rle.h"
#include "core/bmp_rows.h"

namespace ty {

PictureReadResult ReadBmp(const uint8_t* data, size_t size, uint64_t maxPixels) {
  bmp::Parsed parsed;
  std::string why;
  if (const PictureError error = bmp::Parse(data, size, maxPixels, parsed, why); error != PictureError::kNone)
    return RefusePicture(error, std::move(why));
  const bmp::Layout& layout = parsed.layout;

  // kMaxPicturePixels still allows half a gigabyte, more than a 32-bit process may find in one piece;
  // without a limit the pixels may not even be countable in the address space.
  PictureReadResult result;
  const uint64_t pixels = uint64_t{layout.width} * layout.height;
  if (pixels > result.image.pixels.max_size()) return RefusePicture(PictureError::kTooLarge);
  try {
    result.image.pixels.assign(static_cast<size_t>(pixels), 0);
  } catch (const std::bad_alloc&) {
    return RefusePicture(PictureError::kTooLarge);
  }
  Image& img = result.image;
  img.width = static_cast<int32_t>(layout.width);
  img.height = static_cast<int32_t>(layout.height);
  if (parsed.rle) {
    bmp::DecodeRle(img, layout, parsed.format);
  } else {
    const bool stream = img.pixels.size() * sizeof(uint32_t) >= bmp::kStreamedPictureBytes;
    bmp::DecodeBand(parsed, 0, layout.height, img.pixels.data(), stream);
  }
  return result;
}

static_assert(!std::is_copy_constructible_v<BmpBands> && !std::is_move_constructible_v<BmpBands>,
              "an open picture's parts belong to one BmpBands");

struct BmpBands::Parts : bmp::Parsed {
  FileRange* file = nullptr;  // where the pixel array is read from, when the file is not in memory
  std::vector<uint8_t> band;  // the stored rows of the band being decoded, read from the file
  bmp::RleBands rleBands;     // run-length rows: their index made at the first band
};

// Everything of a file a header can reach before its pixel array: the file header, the longest info
// header this reader takes, 256 colour entries and the masks.
constexpr size_t kHeadBytes = 2048;

BmpBands::BmpBands() : parts_(new Parts) {}
BmpBands::~BmpBands() = default;

PictureError BmpBands::Open(const uint8_t* data, size_t size, uint64_t maxPixels) {
  *parts_ = Parts{};
  detail_.clear();
  error_ = bmp::Parse(data, size, maxPixels, *parts_, detail_);
  return error_;
}

PictureError BmpBands::Open(FileRange& file, uint64_t size, uint64_t maxPixels) {
  *parts_ = Parts{};
  detail_.clear();
  // The header is parsed from the file's first bytes with the file's whole size: every byte it reads
  // lies within kHeadBytes (checked against the size as ever), and its pixel array is not touched.
  const size_t length = static_cast<size_t>(std::min<uint64_t>(size, SIZE_MAX));
  std::vector<uint8_t> head(std::min(length, kHeadBytes));
  head.resize(file.Read(0, head.size(), head.data()));
  if (head.size() < std::min(length, kHeadBytes)) {
    error_ = PictureError::kTruncated;  // shortened since its size was taken
    return error_;
  }
  error_ = bmp::Parse(head.data(), length, maxPixels, *parts_, detail_);
  parts_->layout.array = nullptr;
  parts_->file = &file;
  return error_;
}

int32_t BmpBands::Width() const {
  return error_ == PictureError::kNone ? static_cast<int32_t>(parts_->layout.width) : 0;
}
int32_t BmpBands::Height() const {
  return error_ == PictureError::kNone ? static_cast<int32_t>(parts_->layout.height) : 0;
}
bool BmpBands::InBands() const { return error_ == PictureError::kNone; }

void BmpBands::Decode(int32_t first, int32_t count, uint32_t* dst) const {
  if (!InBands() || first < 0 || count <= 0 || uint64_t(first) + uint64_t(count) > parts_->layout.height)
    return;
  Parts& p = *parts_;
  if (p.rle) {
    p.rleBands.Decode(p.layout, p.format, p.file, static_cast<uint32_t>(first), static_cast<uint32_t>(count),
                      dst);
    return;
  }
  if (p.file == nullptr) {
    bmp::DecodeBand(p, static_cast<uint32_t>(first), static_cast<uint32_t>(count), dst, false);
    return;
  }
  // The band's stored rows, one run of the file (a bottom-up file's band is read from its end), decoded
  // as a picture of those rows alone; what the file does not hold of them is black, as ever.
  const bmp::Layout& whole = p.layout;
  const uint32_t rows = static_cast<uint32_t>(count);
  const uint32_t storedFirst = whole.topDown ? static_cast<uint32_t>(first) : whole.height - first - rows;
  const uint64_t skipped = uint64_t{storedFirst} * whole.rowBytes;
  const uint64_t wanted = uint64_t{rows} * whole.rowBytes;
  const size_t held = skipped >= whole.arrayBytes
                          ? 0
                          : static_cast<size_t>(std::min<uint64_t>(wanted, whole.arrayBytes - skipped));
  p.band.resize(held);
  const size_t got = held == 0 ? 0 : p.file->Read(whole.arrayStart + skipped, held, p.band.data());
  bmp::Parsed band;
  band.layout = whole;
  band.layout.height = rows;
  band.layout.array = p.band.data();
  band.layout.arrayBytes = got;
  band.format = p.format;
  band.masked = p.masked;
  bmp::DecodeBand(band, 0, rows, dst, false);
}

}  // namespace ty
