#pragma once
// The rows of a run-length compressed BMP picture (BI_RLE8, BI_RLE4), known only by following its
// stream in order: the whole picture at once, or a band of rows at a time from an index of where each
// row's part of the stream begins.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/bmp_header.h"
#include "core/bmp_reader.h"
#include "core/image.h"

namespace ty::bmp {

// The whole picture, its pixels black where the stream sets none.
void DecodeRle(Image& img, const Layout& l, const PixelFormat& f);

// Where the decoding of a run-length stream stands: the offset of its next command in the stream and
// the pixel that command draws at, y counted from the bottom (RLE pictures are always stored bottom-up).
struct RleState {
  uint64_t pos = 0;
  uint32_t x = 0;
  uint32_t y = 0;
};

// A run-length stream read from its file a window at a time, for a picture decoded in bands.
class RleFromFile {
 public:
  // The stream: `size` bytes of `file` from `offset` on.
  void Start(FileRange& file, uint64_t offset, uint64_t size) {
    file_ = &file;
    offset_ = offset;
    size_ = size;
    until_ = size;
    start_ = 0;
    length_ = 0;
  }
  // Where the bytes about to be followed end, as far as is known: a window that must be read takes
  // them all when they fit, and then the bytes before them (bands are asked for from the top, and the
  // top rows are the stream's last).
  void ExpectEnd(uint64_t end) { until_ = std::min(end, size_); }
  // The stream's bytes from pos on; `held`: how many of the `want` asked for there are. A read that
  // finds the file shorter than it was ends the stream there, as a file cut short.
  const uint8_t* Ahead(uint64_t pos, size_t want, size_t& held);

 private:
  static constexpr size_t kWindowBytes = size_t{64} << 10;

  void Fill(uint64_t pos, size_t need);

  FileRange* file_ = nullptr;
  uint64_t offset_ = 0;  // where the stream begins in the file
  uint64_t size_ = 0;    // its length: the rest of the file
  uint64_t until_ = 0;
  std::vector<uint8_t> window_;
  uint64_t start_ = 0;  // the stream's bytes in the window
  size_t length_ = 0;
};

// Where the decoding of each stretch of a run-length picture's rows begins, found by following the
// whole stream once, so that any band of rows is decoded from there alone. An entry for every row, or
// for every few rows of a picture so high that the index would take more than 4 MiB.
struct RleIndex {
  static constexpr uint32_t kNotReached = UINT32_MAX;  // as y: the stream stops below those rows
  static constexpr size_t kMostEntries = size_t{1} << 18;

  uint32_t rowsPerEntry = 1;
  // entries[i]: the first state of the walk at or above row i * rowsPerEntry (counted from the bottom).
  std::vector<RleState> entries;
};

// The rows of one run-length picture a band at a time, from memory or from its file: the first band
// follows the whole stream once and makes the index.
class RleBands {
 public:
  // Rows first ... first + count - 1 (top row 0) into dst, exactly the pixels DecodeRle gives them.
  // `file`: where the stream is read from, nullptr when l.array holds it.
  void Decode(const Layout& l, const PixelFormat& f, FileRange* file, uint32_t first, uint32_t count,
              uint32_t* dst);

 private:
  RleIndex index_;
  RleFromFile fromFile_;
};

}  // namespace ty::bmp
