#include "core/bmp_reader.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cstdint>
#include <limits>
#include <new>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/cpu_features.h"

// 24- and 32-bit rows are reordered with SSSE3's byte shuffle where the processor has it (x86 with
// GCC or Clang); byte by byte everywhere else.
#if (defined(__x86_64__) || defined(__i386__)) && (defined(__GNUC__) || defined(__clang__))
#define TY_BMP_SHUFFLE 1
#include <immintrin.h>
#else
#define TY_BMP_SHUFFLE 0
#endif

namespace ty {
namespace {

constexpr uint32_t kBiRgb = 0;
constexpr uint32_t kBiRle8 = 1;
constexpr uint32_t kBiRle4 = 2;
constexpr uint32_t kBiBitfields = 3;

constexpr size_t kFileHeaderSize = 14;
constexpr uint32_t kInfoHeaderSize = 40;  // BITMAPINFOHEADER
constexpr uint32_t kCoreHeaderSize = 12;  // BITMAPCOREHEADER (OS/2 1.x)
constexpr uint32_t kMaskBytes = 12;       // red, green and blue masks after a BI_BITFIELDS info header
constexpr uint32_t kMaxTableEntries = 256;

// Little-endian reads that cannot run off the end: a read past the end fails the cursor, and every
// later read then fails too, so a header is parsed straight through and checked once.
class ByteCursor {
 public:
  ByteCursor(const uint8_t* data, size_t size, size_t offset)
      : data_(data), size_(size), pos_(offset), ok_(offset <= size) {}

  bool Ok() const { return ok_; }

  uint16_t U16() {
    if (!Need(2)) return 0;
    const uint16_t v = static_cast<uint16_t>(data_[pos_] | (data_[pos_ + 1] << 8));
    pos_ += 2;
    return v;
  }
  uint32_t U32() {
    const uint32_t lo = U16();
    const uint32_t hi = U16();
    return lo | (hi << 16);
  }
  int32_t I32() {
    const uint32_t v = U32();
    return v <= INT32_MAX ? static_cast<int32_t>(v) : static_cast<int32_t>(v - 0x80000000u) + INT32_MIN;
  }

 private:
  bool Need(size_t n) {
    if (ok_ && n <= size_ - pos_) return true;
    ok_ = false;
    return false;
  }

  const uint8_t* data_;
  size_t size_;
  size_t pos_;
  bool ok_;
};

// One colour channel of a 16- or 32-bit pixel: the bits to shift down, the bits kept (at most the
// mask's top 8) and what each kept value expands to, already placed at the channel's byte.
struct Channel {
  uint32_t shift = 0;
  uint32_t mask = 0;
  std::array<uint32_t, 256> expanded{};
};

// Spreads a value of fewer than 8 bits over the whole byte by repeating its bit pattern from the top
// down, as Windows does when it converts such pixels: 5-bit 31 becomes 255, so white stays white.
uint32_t ExpandToByte(uint32_t v, uint32_t bits) {
  uint32_t out = 0;
  for (int shift = 8 - static_cast<int>(bits); shift > -static_cast<int>(bits);
       shift -= static_cast<int>(bits)) {
    out |= shift >= 0 ? v << shift : v >> -shift;
  }
  return out & 0xFF;
}

// A zero mask is accepted and gives that channel 0: such files exist (a 16-bit picture with no blue
// bits) and still have a clear meaning. A mask whose bits are not contiguous has none, so it is refused.
bool MakeChannel(uint32_t mask, uint32_t placeShift, Channel& ch) {
  if (mask == 0) return true;
  uint32_t low = 0;
  while (((mask >> low) & 1) == 0) ++low;
  uint32_t bits = 0;
  while (low + bits < 32 && ((mask >> (low + bits)) & 1) != 0) ++bits;
  if ((uint64_t{mask} >> low) != (uint64_t{1} << bits) - 1) return false;
  if (bits > 8) {
    low += bits - 8;
    bits = 8;
  }
  ch.shift = low;
  ch.mask = (1u << bits) - 1;
  for (uint32_t v = 0; v <= ch.mask; ++v) ch.expanded[v] = ExpandToByte(v, bits) << placeShift;
  return true;
}

struct PixelFormat {
  uint32_t bits = 0;
  uint32_t compression = kBiRgb;
  std::array<uint32_t, 256> palette{};  // entries the file does not give stay black
  Channel red, green, blue;             // 16 and 32 bits
};

inline uint32_t Masked(const PixelFormat& f, uint32_t px) {
  return f.red.expanded[(px >> f.red.shift) & f.red.mask] |
         f.green.expanded[(px >> f.green.shift) & f.green.mask] |
         f.blue.expanded[(px >> f.blue.shift) & f.blue.mask];
}

// Row decoders: `count` pixels from `src`, which the caller has checked holds them all.
void Row1(const uint8_t* src, uint32_t* dst, uint32_t count, const PixelFormat& f) {
  uint32_t x = 0;
  for (; x + 8 <= count; x += 8, ++src) {
    const uint32_t b = *src;
    for (uint32_t i = 0; i < 8; ++i) dst[x + i] = f.palette[(b >> (7 - i)) & 1];
  }
  for (uint32_t i = 0; x < count; ++x, ++i) dst[x] = f.palette[(*src >> (7 - i)) & 1];
}

void Row4(const uint8_t* src, uint32_t* dst, uint32_t count, const PixelFormat& f) {
  uint32_t x = 0;
  for (; x + 2 <= count; x += 2, ++src) {
    dst[x] = f.palette[*src >> 4];
    dst[x + 1] = f.palette[*src & 0xF];
  }
  if (x < count) dst[x] = f.palette[*src >> 4];
}

void Row8(const uint8_t* src, uint32_t* dst, uint32_t count, const PixelFormat& f) {
  for (uint32_t x = 0; x < count; ++x) dst[x] = f.palette[src[x]];
}

void Row16(const uint8_t* src, uint32_t* dst, uint32_t count, const PixelFormat& f) {
  for (uint32_t x = 0; x < count; ++x, src += 2) dst[x] = Masked(f, src[0] | (uint32_t{src[1]} << 8));
}

void Row24(const uint8_t* src, uint32_t* dst, uint32_t count, const PixelFormat&) {
  for (uint32_t x = 0; x < count; ++x, src += 3) {
    dst[x] = src[2] | (uint32_t{src[1]} << 8) | (uint32_t{src[0]} << 16);
  }
}

void Row32Rgb(const uint8_t* src, uint32_t* dst, uint32_t count, const PixelFormat&) {
  for (uint32_t x = 0; x < count; ++x, src += 4) {
    dst[x] = src[2] | (uint32_t{src[1]} << 8) | (uint32_t{src[0]} << 16);
  }
}

void Row32Masked(const uint8_t* src, uint32_t* dst, uint32_t count, const PixelFormat& f) {
  for (uint32_t x = 0; x < count; ++x, src += 4) {
    dst[x] =
        Masked(f, src[0] | (uint32_t{src[1]} << 8) | (uint32_t{src[2]} << 16) | (uint32_t{src[3]} << 24));
  }
}

using RowDecoder = void (*)(const uint8_t* src, uint32_t* dst, uint32_t count, const PixelFormat& f);

#if TY_BMP_SHUFFLE
// From this size on a picture is written past the caches (see Put4). Measured on a machine with 1 MB
// of level-2 cache per core: writing through the caches made reading and then converting a picture
// of 3 MB faster, of 4 MB and more slower.
constexpr size_t kStreamedPictureBytes = size_t{4} << 20;

// Stores 4 decoded pixels. A large picture is written past the caches (kStream): it would not stay
// in them anyway, and the processor then neither reads each line of the picture before writing it
// nor pushes other data out. The caller then ends the decoding with a store fence.
template <bool kStream>
__attribute__((target("ssse3"))) inline void Put4(uint32_t* dst, __m128i pixels) {
  if (kStream) {
    _mm_stream_si128(reinterpret_cast<__m128i*>(dst), pixels);
  } else {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst), pixels);
  }
}

// Makes the streamed stores visible to other threads as ordinary stores are (a thread that takes the
// picture after a lock sees it whole).
__attribute__((target("sse2"))) void EndStreaming() { _mm_sfence(); }

// Pixels one at a time up to where dst is 16-byte aligned, as streaming stores need.
inline uint32_t ToAligned(uint32_t* dst, uint32_t count) {
  const uint32_t misaligned = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(dst) / sizeof(uint32_t) % 4);
  return std::min(count, misaligned == 0 ? 0 : 4 - misaligned);
}

// A row decoded with byte shuffles a step of several pixels at a time; the plain decoder takes the
// pixels before the first aligned one (when streaming) and those after the last whole step.
template <bool kStream, RowDecoder plain, uint32_t kSourceBytes, uint32_t kStepPixels,
          void (*step)(const uint8_t*, uint32_t*)>
__attribute__((target("ssse3"))) void ShuffledRow(const uint8_t* src, uint32_t* dst, uint32_t count,
                                                  const PixelFormat& f) {
  uint32_t x = kStream ? ToAligned(dst, count) : 0;
  plain(src, dst, x, f);
  src += kSourceBytes * x;
  for (; x + kStepPixels <= count; x += kStepPixels, src += kSourceBytes * kStepPixels) step(src, dst + x);
  plain(src, dst + x, count - x, f);
}

__attribute__((target("ssse3"))) inline __m128i Shuffled(const uint8_t* src, __m128i order) {
  return _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(src)), order);
}

// 16 pixels (48 bytes), 4 at a time: blue, green, red become red, green, blue and a zero top byte.
// The last four are taken from a load 4 bytes earlier, so no load reaches past the 48 bytes.
template <bool kStream>
__attribute__((target("ssse3"))) inline void Step24(const uint8_t* src, uint32_t* dst) {
  const __m128i first = _mm_setr_epi8(2, 1, 0, -1, 5, 4, 3, -1, 8, 7, 6, -1, 11, 10, 9, -1);
  const __m128i last = _mm_setr_epi8(6, 5, 4, -1, 9, 8, 7, -1, 12, 11, 10, -1, 15, 14, 13, -1);
  Put4<kStream>(dst, Shuffled(src, first));
  Put4<kStream>(dst + 4, Shuffled(src + 12, first));
  Put4<kStream>(dst + 8, Shuffled(src + 24, first));
  Put4<kStream>(dst + 12, Shuffled(src + 32, last));
}

// 4 pixels (16 bytes): the same reordering, the fourth byte dropped.
template <bool kStream>
__attribute__((target("ssse3"))) inline void Step32(const uint8_t* src, uint32_t* dst) {
  Put4<kStream>(dst, Shuffled(src, _mm_setr_epi8(2, 1, 0, -1, 6, 5, 4, -1, 10, 9, 8, -1, 14, 13, 12, -1)));
}

template <bool kStream>
constexpr RowDecoder Row24Shuffled = ShuffledRow<kStream, Row24, 3, 16, Step24<kStream>>;
template <bool kStream>
constexpr RowDecoder Row32RgbShuffled = ShuffledRow<kStream, Row32Rgb, 4, 4, Step32<kStream>>;
#endif

struct Layout {
  uint32_t width = 0;
  uint32_t height = 0;
  bool topDown = false;
  size_t rowBytes = 0;
  const uint8_t* array = nullptr;  // the pixel array as far as the file holds it
  size_t arrayBytes = 0;
  size_t arrayStart = 0;  // where it begins in the file
};

// Decodes picture rows first ... first + count - 1 (top row 0) into dst, width pixels a row: every
// whole row the file holds, then the whole pixels of a cut-short row; the rest is black. The rows are
// taken in file order, so that the file is read forwards. Bounds are checked per row, never per pixel,
// and the row decoder is a template argument so that each bit depth gets its own inlined loop.
template <RowDecoder decodeRow>
void DecodeRows(const Layout& l, const PixelFormat& f, uint32_t first, uint32_t count, uint32_t* dst) {
  const size_t wholeRows = std::min<size_t>(l.arrayBytes / l.rowBytes, l.height);
  const uint32_t storedFirst = l.topDown ? first : l.height - first - count;
  for (uint32_t r = storedFirst; r < storedFirst + count; ++r) {
    uint32_t* const row = dst + size_t{(l.topDown ? r : l.height - 1 - r) - first} * l.width;
    if (r < wholeRows) {
      decodeRow(l.array + r * l.rowBytes, row, l.width, f);
      continue;
    }
    std::fill(row, row + l.width, 0u);
    if (r == wholeRows) {
      const uint64_t partBits = uint64_t{l.arrayBytes - wholeRows * l.rowBytes} * 8;
      const uint32_t part = static_cast<uint32_t>(std::min<uint64_t>(partBits / f.bits, l.width));
      decodeRow(l.array + wholeRows * l.rowBytes, row, part, f);
    }
  }
}

// Where the decoding of a run-length stream stands: the offset of its next command in the stream and
// the pixel that command draws at, y counted from the bottom (RLE pictures are always stored bottom-up).
struct RleState {
  uint64_t pos = 0;
  uint32_t x = 0;
  uint32_t y = 0;
};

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

// The whole picture, its pixels black where the stream sets none.
void DecodeRle(Image& img, const Layout& l, const PixelFormat& f) {
  RleInMemory bytes(l.array, l.arrayBytes);
  WalkRle(
      bytes, f, l.width, l.height, RleState{}, l.height - 1,
      [&](uint32_t storedRow) { return img.Row(static_cast<int32_t>(l.height - 1 - storedRow)); },
      [](const RleState&, uint32_t) {});
}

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
  const uint8_t* Ahead(uint64_t pos, size_t want, size_t& held) {
    held = 0;
    if (pos >= size_) return window_.data();
    const size_t need = static_cast<size_t>(std::min<uint64_t>(want, size_ - pos));
    if (pos < start_ || pos + need > start_ + length_) Fill(pos, need);
    if (pos < start_ || pos >= start_ + length_) return window_.data();
    held = static_cast<size_t>(std::min<uint64_t>(need, start_ + length_ - pos));
    return window_.data() + (pos - start_);
  }

 private:
  static constexpr size_t kWindowBytes = size_t{64} << 10;

  void Fill(uint64_t pos, size_t need) {
    window_.resize(kWindowBytes);
    const uint64_t end = std::min(size_, std::max(until_, pos + need));
    const uint64_t from = end - pos <= kWindowBytes ? (end > kWindowBytes ? end - kWindowBytes : 0) : pos;
    const size_t count = static_cast<size_t>(std::min<uint64_t>(kWindowBytes, size_ - from));
    const size_t got = file_->Read(offset_ + from, count, window_.data());
    start_ = from;
    length_ = std::min(got, count);
    if (length_ < count) size_ = from + length_;
  }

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

bool FormatSupported(uint32_t bits, uint32_t compression) {
  switch (compression) {
    case kBiRgb:
      return bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32;
    case kBiRle8:
      return bits == 8;
    case kBiRle4:
      return bits == 4;
    case kBiBitfields:
      return bits == 16 || bits == 32;
    default:
      return false;
  }
}

// A file's header read and checked: everything ReadBmp finds out before it decodes a pixel.
struct Parsed {
  Layout layout;
  PixelFormat format;
  bool rle = false;
  bool masked = false;
};

// What a refused file's header says is wrong, as PictureReadResult::detail.
std::string Said(std::string_view what, int64_t value) { return std::string(what) + std::to_string(value); }

std::string UnsupportedFormat(uint32_t bits, uint32_t compression) {
  const std::string depth = std::to_string(bits) + " bits per pixel";
  if (compression == kBiRgb) return "unsupported: " + depth;
  if (compression == kBiRle8 || compression == kBiRle4 || compression == kBiBitfields) {
    return "unsupported: compression " + std::to_string(compression) + " with " + depth;
  }
  return "unsupported: compression " + std::to_string(compression);
}

// The checks of ReadBmp in their order, each refusal with its error and, where the header says it
// plainly, what is wrong in `why`; kNone and `out` filled in when the pixels can be decoded.
PictureError Parse(const uint8_t* data, size_t size, uint64_t maxPixels, Parsed& out, std::string& why) {
  if (data == nullptr || size < kFileHeaderSize) return PictureError::kTooShort;

  const bool hasFileHeader = data[0] == 'B' && data[1] == 'M';
  bool bfSizeSet = false;
  uint32_t offBits = 0;
  size_t infoStart = 0;
  if (hasFileHeader) {
    ByteCursor fileHeader(data, size, 2);
    bfSizeSet = fileHeader.U32() != 0;
    fileHeader.U32();  // two reserved words
    offBits = fileHeader.U32();
    infoStart = kFileHeaderSize;
  }

  ByteCursor info(data, size, infoStart);
  const uint32_t infoSize = info.U32();
  if (!info.Ok()) return PictureError::kTruncated;
  if (infoSize != kInfoHeaderSize && infoSize != kCoreHeaderSize) {
    why = Said("bad header: info header of ", infoSize) + " bytes";
    return PictureError::kBadHeader;
  }

  int64_t width = 0;
  int64_t signedHeight = 0;
  uint32_t bits = 0;
  uint32_t compression = kBiRgb;
  uint32_t clrUsed = 0;
  if (infoSize == kCoreHeaderSize) {
    // The OS/2 header's sizes are unsigned 16-bit values: such pictures are always bottom-up.
    width = info.U16();
    signedHeight = info.U16();
    info.U16();  // planes
    bits = info.U16();
  } else {
    width = info.I32();
    signedHeight = info.I32();
    // Planes is ignored: any value other than 1 is wrong, but the rest of the header still describes
    // the picture completely, so refusing it would only lose pictures that can be shown.
    info.U16();
    bits = info.U16();
    compression = info.U32();
    info.U32();  // biSizeImage: the size comes from width, height and bit count only
    info.U32();  // resolution
    info.U32();
    clrUsed = info.U32();
    info.U32();  // biClrImportant
  }
  if (!info.Ok()) return PictureError::kTruncated;

  if (width <= 0 || signedHeight == 0 || signedHeight == INT32_MIN) {
    why = width <= 0 ? Said("bad header: width ", width) : Said("bad header: height ", signedHeight);
    return PictureError::kBadHeader;
  }
  const bool topDown = signedHeight < 0;
  const uint64_t height = static_cast<uint64_t>(topDown ? -signedHeight : signedHeight);

  if (!FormatSupported(bits, compression)) {
    why = UnsupportedFormat(bits, compression);
    return PictureError::kUnsupported;
  }
  const bool rle = compression == kBiRle8 || compression == kBiRle4;
  // RLE data is shorter than the pixel array it stands for, so it is read only where the file header's
  // bfSize allows a short array; RLE pictures are bottom-up by definition.
  if (rle && (topDown || !hasFileHeader || !bfSizeSet)) {
    why = topDown ? "unsupported: run-length compressed from the top down"
                  : "unsupported: run-length compressed without the file's size";
    return PictureError::kUnsupported;
  }

  // An index of at most 8 bits can reach only 256 entries; a header claiming more (up to 2^32) is broken,
  // and is refused before anything is sized from it.
  uint64_t tableEntries = 0;
  if (bits <= 8) {
    tableEntries = clrUsed != 0 ? clrUsed : uint64_t{1} << bits;
    if (tableEntries > kMaxTableEntries) {
      why = Said("bad header: colour table of ", static_cast<int64_t>(tableEntries)) + " colours";
      return PictureError::kBadHeader;
    }
  }
  const bool masked = compression == kBiBitfields;

  if (uint64_t(width) * height > maxPixels) {
    why = Said("too large: ", width) + Said(" x ", static_cast<int64_t>(height)) + " pixels";
    return PictureError::kTooLarge;
  }
  const uint64_t rowBytes64 = (uint64_t(width) * bits + 31) / 32 * 4;
  const uint64_t arrayBytes64 = rowBytes64 * height;
  if (arrayBytes64 > std::numeric_limits<size_t>::max()) return PictureError::kTooLarge;

  const uint32_t entryBytes = infoSize == kCoreHeaderSize ? 3 : 4;
  const size_t tableStart = infoStart + infoSize;
  size_t arrayStart = 0;
  if (hasFileHeader) {
    // The colour table is whatever lies between the info header and bfOffBits. A smaller gap than the
    // entries claimed gives a shorter table (its missing entries draw black); a larger one is skipped.
    // bfOffBits inside the headers or masks is refused: the pixels would overlap them, and no reading
    // of such a file gives its colours a meaning.
    if (offBits < tableStart + (masked ? kMaskBytes : 0)) {
      why = Said("bad header: pixels at byte ", offBits) + ", inside the header";
      return PictureError::kBadHeader;
    }
    tableEntries = std::min<uint64_t>(tableEntries, (offBits - tableStart) / entryBytes);
    if (offBits >= size) {
      // bfOffBits at or past the end: the file holds no pixel at all. That is a pixel array cut short
      // to nothing, which bfSize allows as any other (the picture is then black); the colour table or
      // the masks before it must still be in the file whole.
      if (!bfSizeSet) return PictureError::kTruncated;
      const uint64_t tableBytes = masked ? kMaskBytes : tableEntries * entryBytes;
      if (tableBytes > size - tableStart) return PictureError::kTruncated;
    }
    arrayStart = std::min<size_t>(offBits, size);
  } else {
    // A bare bitmap has no bfOffBits: its table must be complete and the pixels follow it at once. As for
    // every 16-, 24- and 32-bit picture, biClrUsed there claims no table (only the masks are read).
    const uint64_t tableBytes = masked ? kMaskBytes : tableEntries * entryBytes;
    if (tableBytes > size - tableStart) return PictureError::kTruncated;
    arrayStart = tableStart + static_cast<size_t>(tableBytes);
  }

  PixelFormat& format = out.format;
  format = PixelFormat{};
  format.bits = bits;
  format.compression = compression;
  for (size_t i = 0; i < tableEntries; ++i) {
    const uint8_t* e = data + tableStart + i * entryBytes;
    format.palette[i] = Rgb(e[2], e[1], e[0]);
  }
  if (masked) {
    ByteCursor masks(data, size, tableStart);
    const uint32_t redMask = masks.U32();
    const uint32_t greenMask = masks.U32();
    const uint32_t blueMask = masks.U32();
    if (!MakeChannel(redMask, 0, format.red) || !MakeChannel(greenMask, 8, format.green) ||
        !MakeChannel(blueMask, 16, format.blue)) {
      why = "unsupported: bit-field masks not contiguous";
      return PictureError::kUnsupported;
    }
  } else if (bits == 16) {
    MakeChannel(0x7C00, 0, format.red);
    MakeChannel(0x03E0, 8, format.green);
    MakeChannel(0x001F, 16, format.blue);
  }

  // Without bfSize the whole array must be there; with it, what the file holds up to the array's size is
  // read and the rest of the picture is black. An RLE stream is read to the end of the file: a valid
  // stream may be longer than the uncompressed rows (short runs cost two bytes a pixel), and cutting it
  // at that size would lose the picture's last pixels.
  const size_t arrayBytes = static_cast<size_t>(arrayBytes64);
  const size_t held = rle ? size - arrayStart : std::min(size - arrayStart, arrayBytes);
  if (held < arrayBytes && !(hasFileHeader && bfSizeSet)) return PictureError::kTruncated;

  Layout& layout = out.layout;
  layout.width = static_cast<uint32_t>(width);
  layout.height = static_cast<uint32_t>(height);
  layout.topDown = topDown;
  layout.rowBytes = static_cast<size_t>(rowBytes64);
  layout.arrayStart = arrayStart;
  layout.array = data + arrayStart;
  layout.arrayBytes = held;
  out.rle = rle;
  out.masked = masked;
  return PictureError::kNone;
}

using BandDecoder = void (*)(const Layout&, const PixelFormat&, uint32_t, uint32_t, uint32_t*);

// The decoder of the picture's rows that any processor runs, one per bit depth.
BandDecoder PlainDecoder(const Parsed& p) {
  switch (p.format.bits) {
    case 1:
      return DecodeRows<Row1>;
    case 4:
      return DecodeRows<Row4>;
    case 8:
      return DecodeRows<Row8>;
    case 16:
      return DecodeRows<Row16>;
    case 24:
      return DecodeRows<Row24>;
    default:
      return p.masked ? DecodeRows<Row32Masked> : DecodeRows<Row32Rgb>;
  }
}

// Decodes rows first ... first + count - 1 of a picture whose rows are not run-length compressed.
// `stream`: dst is a whole large picture, written past the caches.
void DecodeBand(const Parsed& p, uint32_t first, uint32_t count, uint32_t* dst, bool stream) {
#if TY_BMP_SHUFFLE
  const bool rgb = p.format.bits == 24 || (p.format.bits == 32 && !p.masked);
  if (rgb && ProcessorFeatures().ssse3) {
    const bool bits32 = p.format.bits == 32;
    const BandDecoder shuffled =
        stream ? (bits32 ? DecodeRows<Row32RgbShuffled<true>> : DecodeRows<Row24Shuffled<true>>)
               : (bits32 ? DecodeRows<Row32RgbShuffled<false>> : DecodeRows<Row24Shuffled<false>>);
    shuffled(p.layout, p.format, first, count, dst);
    if (stream) EndStreaming();
    return;
  }
#else
  static_cast<void>(stream);
#endif
  PlainDecoder(p)(p.layout, p.format, first, count, dst);
}

}  // namespace

bool LooksLikeBmp(const uint8_t* data, size_t size) {
  if (size >= 2 && data[0] == 'B' && data[1] == 'M') return true;
  if (size < 4) return false;
  const uint32_t infoSize = ByteCursor(data, size, 0).U32();
  return infoSize == kInfoHeaderSize || infoSize == kCoreHeaderSize;
}

PictureReadResult ReadBmp(const uint8_t* data, size_t size, uint64_t maxPixels) {
  Parsed parsed;
  std::string why;
  if (const PictureError error = Parse(data, size, maxPixels, parsed, why); error != PictureError::kNone)
    return RefusePicture(error, std::move(why));
  const Layout& layout = parsed.layout;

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
    DecodeRle(img, layout, parsed.format);
  } else {
#if TY_BMP_SHUFFLE
    const bool stream = img.pixels.size() * sizeof(uint32_t) >= kStreamedPictureBytes;
#else
    const bool stream = false;
#endif
    DecodeBand(parsed, 0, layout.height, img.pixels.data(), stream);
  }
  return result;
}

struct BmpBands::Parts : Parsed {
  FileRange* file = nullptr;  // where the pixel array is read from, when the file is not in memory
  std::vector<uint8_t> band;  // the stored rows of the band being decoded, read from the file
  RleIndex rleIndex;          // run-length rows: made at the first band
  RleFromFile rleFile;
};

// Everything of a file a header can reach before its pixel array: the file header, the longest info
// header this reader takes, 256 colour entries and the masks.
constexpr size_t kHeadBytes = 2048;

BmpBands::BmpBands() : parts_(new Parts) {}
BmpBands::~BmpBands() = default;

PictureError BmpBands::Open(const uint8_t* data, size_t size, uint64_t maxPixels) {
  *parts_ = Parts{};
  detail_.clear();
  error_ = Parse(data, size, maxPixels, *parts_, detail_);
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
  error_ = Parse(head.data(), length, maxPixels, *parts_, detail_);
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
  if (parts_->rle) {
    DecodeRunLength(static_cast<uint32_t>(first), static_cast<uint32_t>(count), dst);
    return;
  }
  if (parts_->file == nullptr) {
    DecodeBand(*parts_, static_cast<uint32_t>(first), static_cast<uint32_t>(count), dst, false);
    return;
  }
  // The band's stored rows, one run of the file (a bottom-up file's band is read from its end), decoded
  // as a picture of those rows alone; what the file does not hold of them is black, as ever.
  Parts& p = *parts_;
  const Layout& whole = p.layout;
  const uint32_t rows = static_cast<uint32_t>(count);
  const uint32_t storedFirst = whole.topDown ? static_cast<uint32_t>(first) : whole.height - first - rows;
  const uint64_t skipped = uint64_t{storedFirst} * whole.rowBytes;
  const uint64_t wanted = uint64_t{rows} * whole.rowBytes;
  const size_t held = skipped >= whole.arrayBytes
                          ? 0
                          : static_cast<size_t>(std::min<uint64_t>(wanted, whole.arrayBytes - skipped));
  p.band.resize(held);
  const size_t got = held == 0 ? 0 : p.file->Read(whole.arrayStart + skipped, held, p.band.data());
  Parsed band;
  band.layout = whole;
  band.layout.height = rows;
  band.layout.array = p.band.data();
  band.layout.arrayBytes = got;
  band.format = p.format;
  band.masked = p.masked;
  DecodeBand(band, 0, rows, dst, false);
}

void BmpBands::DecodeRunLength(uint32_t first, uint32_t count, uint32_t* dst) const {
  Parts& p = *parts_;
  const Layout& l = p.layout;
  RleIndex& index = p.rleIndex;
  if (p.file == nullptr) {
    RleInMemory bytes(l.array, l.arrayBytes);
    if (index.entries.empty()) IndexRle(bytes, l, p.format, index);
    DecodeRleBand(bytes, l, p.format, index, first, count, dst);
    return;
  }
  RleFromFile& bytes = p.rleFile;
  if (index.entries.empty()) {
    bytes.Start(*p.file, l.arrayStart, l.arrayBytes);
    IndexRle(bytes, l, p.format, index);
  }
  // The band's stretch of the stream ends where the next entry above it begins.
  const size_t above = (l.height - 1 - first) / index.rowsPerEntry + 1;
  const bool ends = above < index.entries.size() && index.entries[above].y != RleIndex::kNotReached;
  bytes.ExpectEnd(ends ? index.entries[above].pos + kRleCommandBytes : l.arrayBytes);
  DecodeRleBand(bytes, l, p.format, index, first, count, dst);
}

}  // namespace ty
