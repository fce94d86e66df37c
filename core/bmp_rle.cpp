#include "core/bmp_rle.h"

#include <algorithm>
#include <cstdint>

namespace ty::bmp {
namespace {

// The most bytes one command takes: its two, then a delta's two or a literal's 255 bytes and padding.
constexpr size_t kRleCommandBytes = 2 + 256;

// A run-length stream held in memory.
class RleInMemory {
 public:
  RleInMemory(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  // The stream's bytes from pos on; `held`: how many of the `want` asked for there are.
  const uint8_t* Ahead(uint64_t pos, size_t want, size_t& held) const {
    held = pos >= size_ ? 0 : static_cast<size_t>(std::min<uint64_t>(want, size_ - pos));
    return data_ + (pos >= size_ ? size_ : pos);
  }

 private:
  const uint8_t* data_;
  size_t size_;
};

// Follows a run-length stream from `s` as the picture is drawn: runs and deltas are clipped to the
// picture (a run past the right edge does not wrap to the next row, a delta keeps its x in the rows it
// moves to), and once the position leaves the top nothing more can be drawn. Data that ends early
// (even inside a literal run) or an end of bitmap stops the picture there; pixels the data never sets
// keep what their rows held. Stops too at the first row above `lastRow`. rowOf(y) is where stored row y
// is drawn, or nullptr to follow that row without drawing it; entered(s, from) hears of each move from
// row `from` to a higher one, with the state there. The state where the walk stopped is returned.
template <class Bytes, class RowOf, class Entered>
RleState WalkRle(Bytes& bytes, const PixelFormat& f, uint32_t width, uint32_t height, RleState s,
                 uint32_t lastRow, RowOf rowOf, Entered entered) {
  const bool four = f.compression == kBiRle4;
  while (s.y < height && s.y <= lastRow) {
    size_t n = 0;
    const uint8_t* d = bytes.Ahead(s.pos, kRleCommandBytes, n);
    if (n < 2) break;
    const uint32_t count = d[0];
    const uint32_t value = d[1];
    d += 2;
    n -= 2;
    s.pos += 2;
    uint32_t* const row = rowOf(s.y);
    if (count > 0) {
      const uint32_t end = std::min(s.x + count, width);
      if (row != nullptr) {
        const uint32_t first = f.palette[four ? value >> 4 : value];
        const uint32_t second = f.palette[four ? value & 0xF : value];
        for (uint32_t i = s.x; i < end; ++i) row[i] = ((i - s.x) & 1) == 0 ? first : second;
      }
      s.x = end;
    } else if (value == 0) {
      const uint32_t from = s.y;
      s.x = 0;
      ++s.y;
      entered(s, from);
    } else if (value == 1) {
      break;
    } else if (value == 2) {
      if (n < 2) break;
      const uint32_t from = s.y;
      s.x = std::min(s.x + d[0], width);
      s.y += d[1];
      s.pos += 2;
      if (s.y != from) entered(s, from);
    } else {
      const size_t dataBytes = four ? (value + 1) / 2 : value;
      const size_t paddedBytes = (dataBytes + 1) & ~size_t{1};
      const size_t held = std::min(dataBytes, n);
      if (row != nullptr) {
        const uint32_t pixels = static_cast<uint32_t>(four ? std::min<size_t>(value, held * 2) : held);
        const uint32_t end = std::min(s.x + pixels, width);
        for (uint32_t i = s.x; i < end; ++i) {
          const uint32_t k = i - s.x;
          const uint32_t index = four ? (d[k / 2] >> ((k & 1) != 0 ? 0 : 4)) & 0xF : d[k];
          row[i] = f.palette[index];
        }
      }
      if (held < dataBytes || n < paddedBytes) break;
      s.pos += paddedBytes;
      s.x = std::min(s.x + value, width);
    }
  }
  return s;
}

template <class Bytes>
void IndexRle(Bytes& bytes, const Layout& l, const PixelFormat& f, RleIndex& index) {
  const uint32_t k =
      static_cast<uint32_t>((uint64_t{l.height} + RleIndex::kMostEntries - 1) / RleIndex::kMostEntries);
  const size_t entries = (l.height - 1) / k + 1;
  index.rowsPerEntry = k;
  index.entries.assign(entries, RleState{0, 0, RleIndex::kNotReached});
  index.entries[0] = RleState{};
  WalkRle(
      bytes, f, l.width, l.height, RleState{}, l.height - 1, [](uint32_t) -> uint32_t* { return nullptr; },
      [&](const RleState& s, uint32_t from) {
        for (size_t e = from / k + 1; e < entries && e * k <= s.y; ++e) index.entries[e] = s;
      });
}

// Rows first ... first + count - 1 (top row 0) of a run-length picture into dst, decoded from the
// entry of the index that reaches the lowest of them: exactly the pixels DecodeRle gives them.
template <class Bytes>
void DecodeRleBand(Bytes& bytes, const Layout& l, const PixelFormat& f, const RleIndex& index, uint32_t first,
                   uint32_t count, uint32_t* dst) {
  std::fill(dst, dst + size_t{count} * l.width, 0u);
  const uint32_t lowest = l.height - first - count;
  const uint32_t highest = l.height - 1 - first;
  const RleState& from = index.entries[lowest / index.rowsPerEntry];
  if (from.y == RleIndex::kNotReached) return;
  WalkRle(
      bytes, f, l.width, l.height, from, highest,
      [&](uint32_t storedRow) {
        return storedRow >= lowest ? dst + size_t{highest - storedRow} * l.width : nullptr;
      },
      [](const RleState&, uint32_t) {});
}

}  // namespace

void DecodeRle(Image& img, const Layout& l, const PixelFormat& f) {
  RleInMemory bytes(l.array, l.arrayBytes);
  WalkRle(
      bytes, f, l.width, l.height, RleState{}, l.height - 1,
      [&](uint32_t storedRow) { return img.Row(static_cast<int32_t>(l.height - 1 - storedRow)); },
      [](const RleState&, uint32_t) {});
}

const uint8_t* RleFromFile::Ahead(uint64_t pos, size_t want, size_t& held) {
  held = 0;
  if (pos >= size_) return window_.data();
  const size_t need = static_cast<size_t>(std::min<uint64_t>(want, size_ - pos));
  if (pos < start_ || pos + need > start_ + length_) Fill(pos, need);
  if (pos < start_ || pos >= start_ + length_) return window_.data();
  held = static_cast<size_t>(std::min<uint64_t>(need, start_ + length_ - pos));
  return window_.data() + (pos - start_);
}

void RleFromFile::Fill(uint64_t pos, size_t need) {
  window_.resize(kWindowBytes);
  const uint64_t end = std::min(size_, std::max(until_, pos + need));
  const uint64_t from = end - pos <= kWindowBytes ? (end > kWindowBytes ? end - kWindowBytes : 0) : pos;
  const size_t count = static_cast<size_t>(std::min<uint64_t>(kWindowBytes, size_ - from));
  const size_t got = file_->Read(offset_ + from, count, window_.data());
  start_ = from;
  length_ = std::min(got, count);
  if (length_ < count) size_ = from + length_;
}

void RleBands::Decode(const Layout& l, const PixelFormat& f, FileRange* file, uint32_t first, uint32_t count,
                      uint32_t* dst) {
  if (file == nullptr) {
    RleInMemory bytes(l.array, l.arrayBytes);
    if (index_.entries.empty()) IndexRle(bytes, l, f, index_);
    DecodeRleBand(bytes, l, f, index_, first, count, dst);
    return;
  }
  if (index_.entries.empty()) {
    fromFile_.Start(*file, l.arrayStart, l.arrayBytes);
    IndexRle(fromFile_, l, f, index_);
  }
  // The band's stretch of the stream ends where the next entry above it begins.
  const size_t above = (l.height - 1 - first) / index_.rowsPerEntry + 1;
  const bool ends = above < index_.entries.size() && index_.entries[above].y != RleIndex::kNotReached;
  fromFile_.ExpectEnd(ends ? index_.entries[above].pos + kRleCommandBytes : l.arrayBytes);
  DecodeRleBand(fromFile_, l, f, index_, first, count, dst);
}

}  // namespace ty::bmp
