#include "core/scan.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstring>
#include <stdexcept>
#include <vector>

// The shuffle matchers need SSSE3's byte shuffle (or its wider forms); they are compiled for x86 with
// GCC or Clang and used when the processor has the instructions, and the table lookups remain the
// way everywhere else.
#if (defined(__x86_64__) || defined(__i386__)) && (defined(__GNUC__) || defined(__clang__))
#define TY_SCAN_SHUFFLE 1
#include <immintrin.h>
#else
#define TY_SCAN_SHUFFLE 0
#endif
// 256- and 512-bit vectors: 64-bit x86 only, and not on Windows, where GCC cannot align the stack
// for them (its bug 54412).
#if TY_SCAN_SHUFFLE && defined(__x86_64__) && !defined(_WIN32)
#define TY_SCAN_WIDE 1
#else
#define TY_SCAN_WIDE 0
#endif

namespace ty {

namespace {

constexpr uint32_t kColorMask = 0x00FFFFFF;
// Multi-byte symbols are written in runs of pixels whose worst-case output fits this budget, so a
// long symbol never makes the scan reserve room for more than it can write before the next check.
constexpr uint64_t kRunByteBudget = uint64_t{1} << 20;
// The most pixels one quiet loop converts before it returns to the row. The single-byte loop sums
// whole PixelInfo values; over at most this many pixels the lower half (under 2^22 a pixel) cannot
// carry into the points.
constexpr uint32_t kMaxQuietPixels = 1024;
// The same when byte shuffles convert the pixels: they leave fewer than 64 to that loop.
constexpr uint32_t kMaxShuffledPixels = uint32_t{1} << 16;
// How far the text is grown (and zero-filled) ahead of the writing: little enough to stay in the
// cache until the bytes are written, enough to make the growing itself rare.
constexpr size_t kFillAhead = size_t{1} << 14;

// What the scan needs to know of a pixel, in one value so that the hot loop does one lookup:
//   bits 0-7 the symbol byte and bits 8-15 the symbol size (only when every symbol has at most
//   one byte), bits 16-23 the entry (1 + its index, 0: none), bits 32-63 the pixel's points.
using PixelInfo = uint64_t;

PixelInfo MakePixelInfo(uint32_t entry, uint32_t points, const std::string* singleByteSymbol) {
  PixelInfo info = PixelInfo{entry} << 16 | PixelInfo{points} << 32;
  if (singleByteSymbol != nullptr && !singleByteSymbol->empty())
    info |= static_cast<uint8_t>((*singleByteSymbol)[0]) | PixelInfo{1} << 8;
  return info;
}

uint32_t EntryOf(PixelInfo info) { return static_cast<uint32_t>(info >> 16) & 0xFF; }
uint32_t PointsOf(PixelInfo info) { return static_cast<uint32_t>(info >> 32); }

// The PixelInfo of every 24-bit colour in two table steps, without hashing, probing or branching:
// green and blue (the upper 16 bits) pick a block of 256 values, red the value in it. Upper parts
// that no entry uses share one block of "no entry". A linear search would cost up to 50
// comparisons a pixel, and a shortcut for runs of one colour would mispredict at every change.
class PixelTable {
 public:
  static constexpr int kLowBits = 8;
  static constexpr size_t kBlockSize = size_t{1} << kLowBits;
  static constexpr size_t kHighParts = size_t{1} << (24 - kLowBits);

  PixelTable() = default;  // empty until built (a scan that shuffles needs none)

  // infoOfEntry[v]: the value for the first entry v - 1 of a colour; infoOfEntry[0]: no entry.
  void Build(const Palette& palette, int colorCount,
             const std::array<PixelInfo, kMaxColorCount + 1>& infoOfEntry) {
    std::array<uint32_t, kMaxColorCount> highs{};
    size_t highCount = 0;
    for (int i = 0; i < colorCount; ++i) {
      const uint32_t color = palette[static_cast<size_t>(i)].Color;
      if ((color & ~kColorMask) != 0) continue;
      if (std::find(highs.begin(), highs.begin() + highCount, color >> kLowBits) == highs.begin() + highCount)
        highs[highCount++] = color >> kLowBits;
    }
    blocks_.assign((highCount + 1) * kBlockSize, infoOfEntry[0]);
    blockOfHigh_.assign(kHighParts, blocks_.data());
    for (size_t b = 0; b < highCount; ++b) blockOfHigh_[highs[b]] = blocks_.data() + (b + 1) * kBlockSize;
    // Backwards, so that of several entries with one colour the lowest is written last and wins.
    for (int i = colorCount - 1; i >= 0; --i) {
      const uint32_t color = palette[static_cast<size_t>(i)].Color;
      if ((color & ~kColorMask) != 0) continue;
      const size_t block = static_cast<size_t>(blockOfHigh_[color >> kLowBits] - blocks_.data());
      blocks_[block + (color & (kBlockSize - 1))] = infoOfEntry[static_cast<size_t>(i) + 1];
    }
  }
  PixelTable(const PixelTable&) = delete;
  PixelTable& operator=(const PixelTable&) = delete;

  // The lookups through a copy of the table's address: a loop that holds one in a local keeps it in
  // a register, as the bytes it writes cannot change it.
  class Lookups {
   public:
    explicit Lookups(const PixelInfo* const* blockOfHigh) : blockOfHigh_(blockOfHigh) {}

    PixelInfo Find(uint32_t pixel) const {
      return blockOfHigh_[(pixel & kColorMask) >> kLowBits][pixel & (kBlockSize - 1)];
    }

    // The same from the pixel's bytes in memory, where the parts need no shifting or masking and
    // the unused top byte is never read.
    PixelInfo FindAt(const uint32_t* pixel) const {
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
      const unsigned char* bytes = reinterpret_cast<const unsigned char*>(pixel);
      uint16_t high;
      std::memcpy(&high, bytes + 1, sizeof high);
      return blockOfHigh_[high][bytes[0]];
#else
      return Find(*pixel);
#endif
    }

   private:
    const PixelInfo* const* blockOfHigh_;
  };

  Lookups Get() const { return Lookups(blockOfHigh_.data()); }
  PixelInfo Find(uint32_t pixel) const { return Get().Find(pixel); }

 private:
  std::vector<PixelInfo> blocks_;
  std::vector<const PixelInfo*> blockOfHigh_;  // 64 Ki pointers: no shift and add for the block
};

// Entry v (1 + its index) costs v points: v - 1 failed comparisons and the pixel's own point; a
// pixel without an entry costs one point for each of the colorCount comparisons and its own.
std::array<PixelInfo, kMaxColorCount + 1> InfoOfEntries(const Palette& palette, int colorCount,
                                                        bool singleBytes) {
  std::array<PixelInfo, kMaxColorCount + 1> info{};
  info[0] = MakePixelInfo(0, static_cast<uint32_t>(colorCount) + 1, nullptr);
  for (int v = 1; v <= colorCount; ++v) {
    const std::string& symbol = palette[static_cast<size_t>(v - 1)].Symbol;
    info[static_cast<size_t>(v)] =
        MakePixelInfo(static_cast<uint32_t>(v), static_cast<uint32_t>(v), singleBytes ? &symbol : nullptr);
  }
  return info;
}

size_t LongestSymbol(const Palette& palette, int colorCount) {
  size_t longest = 0;
  for (int i = 0; i < colorCount; ++i)
    longest = std::max(longest, palette[static_cast<size_t>(i)].Symbol.size());
  return longest;
}

#if TY_SCAN_SHUFFLE

// Which bytes of 8 shuffled bytes are kept when the bits of a mask say so, in order, for the
// packing of a group's symbols without the pixels that write none.
struct PackTables {
  uint8_t low[256][8];   // indices 0-7 of the kept bytes, then "none" (0x80)
  uint8_t high[256][8];  // the same for bytes 8-15
  uint8_t count[256];    // how many are kept
};

constexpr PackTables MakePackTables() {
  PackTables t{};
  for (int mask = 0; mask < 256; ++mask) {
    int kept = 0;
    for (int bit = 0; bit < 8; ++bit) {
      if ((mask >> bit) & 1) {
        t.low[mask][kept] = static_cast<uint8_t>(bit);
        t.high[mask][kept] = static_cast<uint8_t>(bit + 8);
        ++kept;
      }
    }
    for (int k = kept; k < 8; ++k) t.low[mask][k] = t.high[mask][k] = 0x80;
    t.count[mask] = static_cast<uint8_t>(kept);
  }
  return t;
}

constexpr PackTables kPack = MakePackTables();

// Single-byte symbols for 16, 32 or 64 pixels at a time with byte shuffles, whatever the colours: each
// of a pixel's three colour bytes is split into its two halves, and a 16-entry table per half says
// which of 8 distinct palette colours (one "slice") have that half there. The colours that have all
// six halves of the pixel are its colour, so at most one bit stays set; that bit's half then picks
// the symbol and the pixel's points (with the top bit set when the symbol is written) from two more
// 16-entry tables. The symbols that are written are then packed together, 8 at a time.
//
// The points of a group are added up exactly only when the group could reach the listener call;
// before that, the sums of the groups are gathered in a vector and added up once.
class ShuffleMatcher {
 public:
  static constexpr int kMaxSlices = 2;  // more distinct colours go through PixelTable alone

  // The fastest matcher the processor runs.
  static ScanMatcher Best() {
    static const ScanMatcher best = [] {
#if TY_SCAN_WIDE
      if (__builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512vbmi2") &&
          __builtin_cpu_supports("popcnt")) {
        return ScanMatcher::kShuffle64;
      }
      if (__builtin_cpu_supports("avx2")) return ScanMatcher::kShuffle32;
#endif
      return __builtin_cpu_supports("ssse3") ? ScanMatcher::kShuffle16 : ScanMatcher::kTable;
    }();
    return best;
  }

  // Builds the tables for a matcher of Best() or slower; false for kTable and when the palette has
  // too many distinct colours. Single-byte symbols only.
  bool Build(const Palette& palette, int colorCount, ScanMatcher matcher) {
    std::array<uint32_t, kMaxColorCount> colors{};
    int distinct = 0;
    const uint32_t unmatchedPoints = static_cast<uint32_t>(colorCount) + 1;
    tables_ = Tables{};
    tables_.points[0][0][0] = static_cast<uint8_t>(unmatchedPoints);
    for (int i = 0; i < colorCount; ++i) {
      const ColorEntry& entry = palette[static_cast<size_t>(i)];
      if ((entry.Color & ~kColorMask) != 0) continue;
      if (std::find(colors.begin(), colors.begin() + distinct, entry.Color) != colors.begin() + distinct)
        continue;
      if (distinct == kMaxSlices * 8) return false;
      colors[static_cast<size_t>(distinct)] = entry.Color;
      const int slice = distinct / 8;
      const int bit = distinct % 8;
      for (int plane = 0; plane < 3; ++plane) {
        const uint32_t byte = (entry.Color >> (8 * plane)) & 0xFF;
        tables_.color[slice][2 * plane][byte & 0xF] |= static_cast<uint8_t>(1u << bit);
        tables_.color[slice][2 * plane + 1][byte >> 4] |= static_cast<uint8_t>(1u << bit);
      }
      // The colour's bit is an index into the tables of its half. A pixel's point byte is the sum,
      // modulo 256, over every slice and half; the unmatched value (slice 0, low half, index 0) is
      // part of it unless the bit is in that very half, so every other half holds its value less
      // the unmatched one.
      const int half = bit / 4;
      const int index = 1 << (bit % 4);
      const bool written = !entry.Symbol.empty();
      const uint32_t points = (static_cast<uint32_t>(i) + 1) | (written ? kWritten : 0);
      tables_.symbol[slice][half][index] = written ? static_cast<uint8_t>(entry.Symbol[0]) : 0;
      tables_.points[slice][half][index] =
          static_cast<uint8_t>(slice == 0 && half == 0 ? points : points + 256 - unmatchedPoints);
      ++distinct;
    }
    slices_ = std::max(1, (distinct + 7) / 8);
    maxPixelPoints_ = unmatchedPoints;
    matcher_ = matcher;
    return matcher != ScanMatcher::kTable;
  }

  // Converts the pixels of the whole groups in count as long as their points stay below
  // pointsLeft, writing their symbols at out (which has room for a byte a pixel) and adding their
  // points. Returns how many pixels it converted; atCall tells whether the next one reaches the
  // listener call.
  uint32_t Convert(const uint32_t* pixels, uint32_t count, uint32_t pointsLeft, char*& out, uint32_t& points,
                   bool& atCall) const {
    switch (matcher_) {
#if TY_SCAN_WIDE
      case ScanMatcher::kShuffle64:
        return slices_ == 1 ? Convert64<1>(pixels, count, pointsLeft, out, points, atCall)
                            : Convert64<2>(pixels, count, pointsLeft, out, points, atCall);
      case ScanMatcher::kShuffle32:
        return slices_ == 1 ? Convert32<1>(pixels, count, pointsLeft, out, points, atCall)
                            : Convert32<2>(pixels, count, pointsLeft, out, points, atCall);
#endif
      default:
        return slices_ == 1 ? Convert16<1>(pixels, count, pointsLeft, out, points, atCall)
                            : Convert16<2>(pixels, count, pointsLeft, out, points, atCall);
    }
  }

 private:
  static constexpr uint8_t kWritten = 0x80;  // in a point byte: the pixel writes its symbol
  static constexpr uint8_t kPointBits = 0x7F;

  struct Tables {
    alignas(16) uint8_t color[kMaxSlices][6][16];   // [slice][plane * 2 + half][half's value]
    alignas(16) uint8_t symbol[kMaxSlices][2][16];  // [slice][half of the bit][the bit in it]
    alignas(16) uint8_t points[kMaxSlices][2][16];  // added up modulo 256
  };

  // The pixels of a group before the one that reaches the call, from the group's point bytes; adds
  // their points.
  static uint32_t BeforeCall(const uint8_t* pointBytes, uint32_t pointsLeft, uint32_t& points) {
    uint32_t converted = 0;
    while (points + (pointBytes[converted] & kPointBits) < pointsLeft)
      points += pointBytes[converted++] & kPointBits;
    return converted;
  }

  template <int kSlices>
  __attribute__((target("ssse3"))) uint32_t Convert16(const uint32_t* pixels, uint32_t count,
                                                      uint32_t pointsLeft, char*& outRef, uint32_t& pointsRef,
                                                      bool& atCallRef) const {
    constexpr uint32_t kGroup = 16;
    const __m128i halfMask = _mm_set1_epi8(0x0F);
    const __m128i pointMask = _mm_set1_epi8(kPointBits);
    const __m128i byPlane = _mm_setr_epi8(0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15);
    const __m128i zero = _mm_setzero_si128();
    const uint32_t groupMaxPoints = kGroup * maxPixelPoints_;
    char* out = outRef;
    uint32_t points = pointsRef;
    bool atCall = false;
    __m128i pending = zero;  // point sums of the groups not yet added to points
    uint32_t slack = 0;      // what the groups gathered in pending may still use without reaching the call
    uint32_t i = 0;
    for (; i + kGroup <= count; i += kGroup) {
      const __m128i* p = reinterpret_cast<const __m128i*>(pixels + i);
      // Four pixels each with their bytes ordered by plane, then the 16 red, green and blue bytes.
      const __m128i a = _mm_shuffle_epi8(_mm_loadu_si128(p), byPlane);
      const __m128i b = _mm_shuffle_epi8(_mm_loadu_si128(p + 1), byPlane);
      const __m128i c = _mm_shuffle_epi8(_mm_loadu_si128(p + 2), byPlane);
      const __m128i d = _mm_shuffle_epi8(_mm_loadu_si128(p + 3), byPlane);
      const __m128i abLow = _mm_unpacklo_epi32(a, b);
      const __m128i cdLow = _mm_unpacklo_epi32(c, d);
      const __m128i abHigh = _mm_unpackhi_epi32(a, b);
      const __m128i cdHigh = _mm_unpackhi_epi32(c, d);
      const __m128i red = _mm_unpacklo_epi64(abLow, cdLow);
      const __m128i green = _mm_unpackhi_epi64(abLow, cdLow);
      const __m128i blue = _mm_unpacklo_epi64(abHigh, cdHigh);
      const __m128i redLow = _mm_and_si128(red, halfMask);
      const __m128i redHigh = _mm_and_si128(_mm_srli_epi16(red, 4), halfMask);
      const __m128i greenLow = _mm_and_si128(green, halfMask);
      const __m128i greenHigh = _mm_and_si128(_mm_srli_epi16(green, 4), halfMask);
      const __m128i blueLow = _mm_and_si128(blue, halfMask);
      const __m128i blueHigh = _mm_and_si128(_mm_srli_epi16(blue, 4), halfMask);
      __m128i symbol = zero;
      __m128i pointBytes = zero;
#pragma GCC unroll 2
      for (int s = 0; s < kSlices; ++s) {
        const auto& color = tables_.color[s];
        const __m128i bits = _mm_and_si128(
            _mm_and_si128(_mm_and_si128(Lookup16(color[0], redLow), Lookup16(color[1], redHigh)),
                          _mm_and_si128(Lookup16(color[2], greenLow), Lookup16(color[3], greenHigh))),
            _mm_and_si128(Lookup16(color[4], blueLow), Lookup16(color[5], blueHigh)));
        const __m128i low = _mm_and_si128(bits, halfMask);
        const __m128i high = _mm_and_si128(_mm_srli_epi16(bits, 4), halfMask);
        symbol = _mm_or_si128(
            symbol, _mm_or_si128(Lookup16(tables_.symbol[s][0], low), Lookup16(tables_.symbol[s][1], high)));
        pointBytes = _mm_add_epi8(pointBytes, _mm_add_epi8(Lookup16(tables_.points[s][0], low),
                                                           Lookup16(tables_.points[s][1], high)));
      }
      uint32_t kept = static_cast<uint32_t>(_mm_movemask_epi8(pointBytes));
      const __m128i sums = _mm_sad_epu8(_mm_and_si128(pointBytes, pointMask), zero);
      if (slack >= groupMaxPoints) {
        slack -= groupMaxPoints;
        pending = _mm_add_epi64(pending, sums);
      } else {
        points += Total16(pending);
        pending = zero;
        const uint32_t groupPoints = Total16(sums);
        if (groupPoints >= pointsLeft - points) {
          // The call falls in this group: the pixels before the one that reaches it.
          uint8_t bytes[kGroup];
          _mm_storeu_si128(reinterpret_cast<__m128i*>(bytes), pointBytes);
          const uint32_t converted = BeforeCall(bytes, pointsLeft, points);
          out = Pack16(out, symbol, kept & ((1u << converted) - 1));
          i += converted;
          atCall = true;
          break;
        }
        points += groupPoints;
        slack = pointsLeft - points - 1;
      }
      out = Pack16(out, symbol, kept);
    }
    points += Total16(pending);
    outRef = out;
    pointsRef = points;
    atCallRef = atCall;
    return i;
  }

  __attribute__((target("ssse3"))) static __m128i Lookup16(const uint8_t (&table)[16], __m128i index) {
    return _mm_shuffle_epi8(_mm_load_si128(reinterpret_cast<const __m128i*>(table)), index);
  }

  // Writes the 8 bytes of symbols that order names ("none" after the kept ones) and moves past
  // the kept ones.
  __attribute__((target("ssse3"))) static char* Put8(char* out, __m128i symbols, const uint8_t (&order)[8],
                                                     uint32_t kept) {
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out),
                     _mm_shuffle_epi8(symbols, _mm_loadl_epi64(reinterpret_cast<const __m128i*>(order))));
    return out + kept;
  }

  // Writes the symbols whose bits are set in kept, in order.
  __attribute__((target("ssse3"))) static char* Pack16(char* out, __m128i symbols, uint32_t kept) {
    out = Put8(out, symbols, kPack.low[kept & 0xFF], kPack.count[kept & 0xFF]);
    return Put8(out, symbols, kPack.high[kept >> 8], kPack.count[kept >> 8]);
  }

  __attribute__((target("ssse3"))) static uint32_t Total16(__m128i sums) {
    return static_cast<uint32_t>(_mm_cvtsi128_si32(sums)) +
           static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_unpackhi_epi64(sums, sums)));
  }

#if TY_SCAN_WIDE
  // The same 32 pixels at a time: each half of a 256-bit vector holds 16 pixels, as above.
  template <int kSlices>
  __attribute__((target("avx2"))) uint32_t Convert32(const uint32_t* pixels, uint32_t count,
                                                     uint32_t pointsLeft, char*& outRef, uint32_t& pointsRef,
                                                     bool& atCallRef) const {
    constexpr uint32_t kGroup = 32;
    const __m256i halfMask = _mm256_set1_epi8(0x0F);
    const __m256i pointMask = _mm256_set1_epi8(kPointBits);
    const __m256i byPlane = _mm256_setr_epi8(0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15, 0, 4, 8,
                                             12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15);
    const __m256i zero = _mm256_setzero_si256();
    const uint32_t groupMaxPoints = kGroup * maxPixelPoints_;
    char* out = outRef;
    uint32_t points = pointsRef;
    bool atCall = false;
    __m256i pending = zero;
    uint32_t slack = 0;
    uint32_t i = 0;
    for (; i + kGroup <= count; i += kGroup) {
      const __m128i* p = reinterpret_cast<const __m128i*>(pixels + i);
      const __m256i a = Load32(p, byPlane);
      const __m256i b = Load32(p + 1, byPlane);
      const __m256i c = Load32(p + 2, byPlane);
      const __m256i d = Load32(p + 3, byPlane);
      const __m256i abLow = _mm256_unpacklo_epi32(a, b);
      const __m256i cdLow = _mm256_unpacklo_epi32(c, d);
      const __m256i abHigh = _mm256_unpackhi_epi32(a, b);
      const __m256i cdHigh = _mm256_unpackhi_epi32(c, d);
      const __m256i red = _mm256_unpacklo_epi64(abLow, cdLow);
      const __m256i green = _mm256_unpackhi_epi64(abLow, cdLow);
      const __m256i blue = _mm256_unpacklo_epi64(abHigh, cdHigh);
      const __m256i redLow = _mm256_and_si256(red, halfMask);
      const __m256i redHigh = _mm256_and_si256(_mm256_srli_epi16(red, 4), halfMask);
      const __m256i greenLow = _mm256_and_si256(green, halfMask);
      const __m256i greenHigh = _mm256_and_si256(_mm256_srli_epi16(green, 4), halfMask);
      const __m256i blueLow = _mm256_and_si256(blue, halfMask);
      const __m256i blueHigh = _mm256_and_si256(_mm256_srli_epi16(blue, 4), halfMask);
      __m256i symbol = zero;
      __m256i pointBytes = zero;
#pragma GCC unroll 2
      for (int s = 0; s < kSlices; ++s) {
        const auto& color = tables_.color[s];
        const __m256i bits = _mm256_and_si256(
            _mm256_and_si256(_mm256_and_si256(Lookup32(color[0], redLow), Lookup32(color[1], redHigh)),
                             _mm256_and_si256(Lookup32(color[2], greenLow), Lookup32(color[3], greenHigh))),
            _mm256_and_si256(Lookup32(color[4], blueLow), Lookup32(color[5], blueHigh)));
        const __m256i low = _mm256_and_si256(bits, halfMask);
        const __m256i high = _mm256_and_si256(_mm256_srli_epi16(bits, 4), halfMask);
        symbol = _mm256_or_si256(symbol, _mm256_or_si256(Lookup32(tables_.symbol[s][0], low),
                                                         Lookup32(tables_.symbol[s][1], high)));
        pointBytes = _mm256_add_epi8(pointBytes, _mm256_add_epi8(Lookup32(tables_.points[s][0], low),
                                                                 Lookup32(tables_.points[s][1], high)));
      }
      const uint32_t kept = static_cast<uint32_t>(_mm256_movemask_epi8(pointBytes));
      const __m256i sums = _mm256_sad_epu8(_mm256_and_si256(pointBytes, pointMask), zero);
      if (slack >= groupMaxPoints) {
        slack -= groupMaxPoints;
        pending = _mm256_add_epi64(pending, sums);
      } else {
        points += Total32(pending);
        pending = zero;
        const uint32_t groupPoints = Total32(sums);
        if (groupPoints >= pointsLeft - points) {
          uint8_t bytes[kGroup];
          _mm256_storeu_si256(reinterpret_cast<__m256i*>(bytes), pointBytes);
          const uint32_t converted = BeforeCall(bytes, pointsLeft, points);  // under 32
          out = Pack32(out, symbol, kept & ((1u << converted) - 1));
          i += converted;
          atCall = true;
          break;
        }
        points += groupPoints;
        slack = pointsLeft - points - 1;
      }
      out = Pack32(out, symbol, kept);
    }
    points += Total32(pending);
    outRef = out;
    pointsRef = points;
    atCallRef = atCall;
    return i;
  }

  // Pixels 4k ... 4k + 3 and the four 16 pixels later, each with their bytes ordered by plane.
  __attribute__((target("avx2"))) static __m256i Load32(const __m128i* p, __m256i byPlane) {
    return _mm256_shuffle_epi8(
        _mm256_inserti128_si256(_mm256_castsi128_si256(_mm_loadu_si128(p)), _mm_loadu_si128(p + 4), 1),
        byPlane);
  }

  __attribute__((target("avx2"))) static __m256i Lookup32(const uint8_t (&table)[16], __m256i index) {
    return _mm256_shuffle_epi8(
        _mm256_broadcastsi128_si256(_mm_load_si128(reinterpret_cast<const __m128i*>(table))), index);
  }

  __attribute__((target("avx2"))) static char* Pack32(char* out, __m256i symbols, uint32_t kept) {
    out = Pack16(out, _mm256_castsi256_si128(symbols), kept & 0xFFFF);
    return Pack16(out, _mm256_extracti128_si256(symbols, 1), kept >> 16);
  }

  __attribute__((target("avx2"))) static uint32_t Total32(__m256i sums) {
    return Total16(_mm_add_epi64(_mm256_castsi256_si128(sums), _mm256_extracti128_si256(sums, 1)));
  }

  // GCC 12's AVX-512 intrinsics start some results from a deliberately undefined value, which its
  // own uninitialised-use warnings then report.
#if !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wuninitialized"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
  // The same 64 pixels at a time. Each 128-bit lane of the planes then holds 4 pixels of each of the
  // four loads, and one permutation of 32-bit parts puts the symbols and points back in order.
  template <int kSlices>
  __attribute__((target("avx512bw,avx512vbmi2,popcnt"))) uint32_t Convert64(
      const uint32_t* pixels, uint32_t count, uint32_t pointsLeft, char*& outRef, uint32_t& pointsRef,
      bool& atCallRef) const {
    constexpr uint32_t kGroup = 64;
    const __m512i halfMask = _mm512_set1_epi8(0x0F);
    const __m512i pointMask = _mm512_set1_epi8(kPointBits);
    const __m512i byPlane =
        _mm512_broadcast_i32x4(_mm_setr_epi8(0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15));
    const __m512i inOrder = _mm512_setr_epi32(0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15);
    const __m512i zero = _mm512_setzero_si512();
    const uint32_t groupMaxPoints = kGroup * maxPixelPoints_;
    char* out = outRef;
    uint32_t points = pointsRef;
    bool atCall = false;
    __m512i pending = zero;
    uint32_t slack = 0;
    uint32_t i = 0;
    for (; i + kGroup <= count; i += kGroup) {
      const uint32_t* p = pixels + i;
      const __m512i a = _mm512_shuffle_epi8(_mm512_loadu_si512(p), byPlane);
      const __m512i b = _mm512_shuffle_epi8(_mm512_loadu_si512(p + 16), byPlane);
      const __m512i c = _mm512_shuffle_epi8(_mm512_loadu_si512(p + 32), byPlane);
      const __m512i d = _mm512_shuffle_epi8(_mm512_loadu_si512(p + 48), byPlane);
      const __m512i abLow = _mm512_unpacklo_epi32(a, b);
      const __m512i cdLow = _mm512_unpacklo_epi32(c, d);
      const __m512i abHigh = _mm512_unpackhi_epi32(a, b);
      const __m512i cdHigh = _mm512_unpackhi_epi32(c, d);
      const __m512i red = _mm512_unpacklo_epi64(abLow, cdLow);
      const __m512i green = _mm512_unpackhi_epi64(abLow, cdLow);
      const __m512i blue = _mm512_unpacklo_epi64(abHigh, cdHigh);
      const __m512i redLow = _mm512_and_si512(red, halfMask);
      const __m512i redHigh = _mm512_and_si512(_mm512_srli_epi16(red, 4), halfMask);
      const __m512i greenLow = _mm512_and_si512(green, halfMask);
      const __m512i greenHigh = _mm512_and_si512(_mm512_srli_epi16(green, 4), halfMask);
      const __m512i blueLow = _mm512_and_si512(blue, halfMask);
      const __m512i blueHigh = _mm512_and_si512(_mm512_srli_epi16(blue, 4), halfMask);
      __m512i symbol = zero;
      __m512i pointBytes = zero;
#pragma GCC unroll 2
      for (int s = 0; s < kSlices; ++s) {
        const auto& color = tables_.color[s];
        const __m512i bits = _mm512_and_si512(
            _mm512_and_si512(_mm512_and_si512(Lookup64(color[0], redLow), Lookup64(color[1], redHigh)),
                             _mm512_and_si512(Lookup64(color[2], greenLow), Lookup64(color[3], greenHigh))),
            _mm512_and_si512(Lookup64(color[4], blueLow), Lookup64(color[5], blueHigh)));
        const __m512i low = _mm512_and_si512(bits, halfMask);
        const __m512i high = _mm512_and_si512(_mm512_srli_epi16(bits, 4), halfMask);
        symbol = _mm512_or_si512(symbol, _mm512_or_si512(Lookup64(tables_.symbol[s][0], low),
                                                         Lookup64(tables_.symbol[s][1], high)));
        pointBytes = _mm512_add_epi8(pointBytes, _mm512_add_epi8(Lookup64(tables_.points[s][0], low),
                                                                 Lookup64(tables_.points[s][1], high)));
      }
      symbol = _mm512_permutexvar_epi32(inOrder, symbol);
      pointBytes = _mm512_permutexvar_epi32(inOrder, pointBytes);
      uint64_t kept = _mm512_movepi8_mask(pointBytes);
      const __m512i sums = _mm512_sad_epu8(_mm512_and_si512(pointBytes, pointMask), zero);
      if (slack >= groupMaxPoints) {
        slack -= groupMaxPoints;
        pending = _mm512_add_epi64(pending, sums);
      } else {
        points += Total64(pending);
        pending = zero;
        const uint32_t groupPoints = Total64(sums);
        if (groupPoints >= pointsLeft - points) {
          uint8_t bytes[kGroup];
          _mm512_storeu_si512(bytes, pointBytes);
          const uint32_t converted = BeforeCall(bytes, pointsLeft, points);  // under 64
          kept &= (uint64_t{1} << converted) - 1;
          _mm512_storeu_si512(out, _mm512_maskz_compress_epi8(kept, symbol));
          out += __builtin_popcountll(kept);
          i += converted;
          atCall = true;
          break;
        }
        points += groupPoints;
        slack = pointsLeft - points - 1;
      }
      _mm512_storeu_si512(out, _mm512_maskz_compress_epi8(kept, symbol));
      out += __builtin_popcountll(kept);
    }
    points += Total64(pending);
    outRef = out;
    pointsRef = points;
    atCallRef = atCall;
    return i;
  }

  __attribute__((target("avx512bw"))) static __m512i Lookup64(const uint8_t (&table)[16], __m512i index) {
    return _mm512_shuffle_epi8(
        _mm512_broadcast_i32x4(_mm_load_si128(reinterpret_cast<const __m128i*>(table))), index);
  }

  __attribute__((target("avx512bw"))) static uint32_t Total64(__m512i sums) {
    return static_cast<uint32_t>(_mm512_reduce_add_epi64(sums));
  }
#if !defined(__clang__)
#pragma GCC diagnostic pop
#endif
#endif  // TY_SCAN_WIDE

  Tables tables_{};
  int slices_ = 1;
  uint32_t maxPixelPoints_ = 1;
  ScanMatcher matcher_ = ScanMatcher::kTable;
};

#endif  // TY_SCAN_SHUFFLE

// The PixelInfo of a pixel by a walk through the palette's distinct colours: for the few pixels the
// byte shuffles leave (the ends of rows, the pixels around a listener call), where building a
// PixelTable would cost more than the walks.
class ColorList {
 public:
  ColorList(const Palette& palette, int colorCount,
            const std::array<PixelInfo, kMaxColorCount + 1>& infoOfEntry)
      : none_(infoOfEntry[0]) {
    for (int i = 0; i < colorCount; ++i) {
      const uint32_t color = palette[static_cast<size_t>(i)].Color;
      if ((color & ~kColorMask) != 0) continue;
      if (std::find(colors_.begin(), colors_.begin() + count_, color) != colors_.begin() + count_) continue;
      colors_[count_] = color;
      infos_[count_] = infoOfEntry[static_cast<size_t>(i) + 1];
      ++count_;
    }
  }

  PixelInfo Find(uint32_t pixel) const {
    const uint32_t color = pixel & kColorMask;
    for (size_t i = 0; i < count_; ++i) {
      if (colors_[i] == color) return infos_[i];
    }
    return none_;
  }

 private:
  std::array<uint32_t, kMaxColorCount> colors_{};
  std::array<PixelInfo, kMaxColorCount> infos_{};
  size_t count_ = 0;
  PixelInfo none_;
};

class ScanRun {
 public:
  ScanRun(int32_t width, int32_t height, ScanRows& rows, const Palette& palette, int colorCount,
          ScanListener& listener, std::string& text, uint32_t pointsPerCall, ScanMatcher fastest)
      : rows_(rows),
        palette_(palette),
        width_(std::max(width, int32_t{0})),
        height_(std::max(height, int32_t{0})),
        colorCount_(colorCount),
        listener_(listener),
        text_(text),
        pointsPerCall_(std::max(pointsPerCall, uint32_t{1})),
        countdown_(pointsPerCall_),
        longestSymbol_(LongestSymbol(palette, colorCount)),
        singleBytes_(longestSymbol_ <= 1),
        infoOfEntry_(InfoOfEntries(palette, colorCount, singleBytes_)),
        colorList_(palette, colorCount, infoOfEntry_) {
#if TY_SCAN_SHUFFLE
    const ScanMatcher matcher = std::min(fastest, ShuffleMatcher::Best());
    if (singleBytes_ && shuffle_.Build(palette, colorCount, matcher)) {
      shuffled_ = true;
      maxQuietPixels_ = kMaxShuffledPixels;
      return;
    }
#else
    static_cast<void>(fastest);
#endif
    table_.Build(palette, colorCount, infoOfEntry_);
  }

  ScanOutcome Run() {
    text_.clear();
    ReserveText();
    // With fewer points left than a pixel can use, the quiet loops would mostly start and give up.
    const uint32_t maxPixelPoints = static_cast<uint32_t>(colorCount_) + 1;
    for (int32_t y = 0; y < height_; ++y) {
      if (stopPending_) return Stopped();
      if (y > 0) {
        char* out = Room(2);
        out[0] = '\r';
        out[1] = '\n';
        pos_ += 2;
      }
      const uint32_t* row = width_ > 0 ? rows_.Row(y) : nullptr;
      int32_t x = 0;
      while (x < width_) {
        if (stopPending_) return Stopped();
        if (countdown_ > maxPixelPoints) {
          const uint32_t ahead = std::min(static_cast<uint32_t>(width_ - x), maxQuietPixels_);
          const uint32_t quiet =
              singleBytes_ ? QuietSingleBytes(row + x, ahead) : QuietAnyBytes(row + x, ahead);
          x += static_cast<int32_t>(quiet);
          if (quiet == ahead) continue;
        }
        // The pixel at x reaches the next listener call.
        if (!ExactPixel(row[x])) return Stopped();
        ++x;
      }
      Point();
      listener_.RowFinished(y);
    }
    text_.resize(pos_);
    return ScanOutcome::kFinished;
  }

 private:
  void Point() {
    if (--countdown_ != 0) return;
    countdown_ = pointsPerCall_;
    if (listener_.ProcessMessages()) stopPending_ = true;
  }

  ScanOutcome Stopped() {
    text_.clear();
    return ScanOutcome::kStopped;
  }

  // One byte a pixel at most is the common case, and then the whole text is reserved at once.
  // Longer symbols start from the same guess and grow the text as they go, so that a long symbol
  // that few pixels match does not reserve a multiple of the picture.
  void ReserveText() {
    const uint64_t pixels = static_cast<uint64_t>(width_) * static_cast<uint64_t>(height_);
    const uint64_t lineBreaks = height_ > 0 ? 2 * static_cast<uint64_t>(height_ - 1) : 0;
    const uint64_t guess = std::min<uint64_t>(pixels + lineBreaks, text_.max_size());
    text_.reserve(static_cast<size_t>(guess));
  }

  // Makes room for `bytes` more bytes after pos_ and returns where they go. The text grows ahead
  // in large steps within what is reserved: each growth fills the new part, and many small ones
  // would cost more than the writing itself.
  char* Room(uint64_t bytes) {
    if (bytes > text_.max_size() - pos_) throw std::length_error("converted text too long");
    const size_t end = pos_ + static_cast<size_t>(bytes);
    if (end > text_.size()) {
      const size_t ahead = std::min(text_.capacity(), text_.size() + std::min(text_.size(), kFillAhead));
      text_.resize(std::max(end, ahead));
    }
    return &text_[0] + pos_;
  }

  // The quiet loops convert pixels, up to count of them, as long as no listener call falls on one,
  // and return how many they converted; the pixel after them (if any) reaches the call.
  uint32_t QuietSingleBytes(const uint32_t* pixels, uint32_t count) {
#if TY_SCAN_SHUFFLE
    if (shuffled_) return QuietShuffled(pixels, count);
#endif
    return QuietTable(pixels, count);
  }

  uint32_t QuietTable(const uint32_t* pixels, uint32_t count) {
    char* const start = Room(count);
    char* out = start;
    // Sums whole PixelInfo values: the points in the upper half stay exact because the lower half
    // cannot carry over count pixels, and so the sum stays below limit exactly as long as the
    // points stay below the countdown.
    uint64_t sum = 0;
    const uint64_t limit = uint64_t{countdown_} << 32;
    const PixelTable::Lookups table = table_.Get();
    constexpr uint32_t kGroup = 8;
    uint32_t i = 0;
    // Groups of pixels without a look at the limit in between; the group in which the call falls
    // is taken back and done pixel by pixel.
    for (; i + kGroup <= count; i += kGroup) {
      char* const groupOut = out;
      const uint64_t groupSum = sum;
      const uint32_t* const group = pixels + i;
#pragma GCC unroll 8
      for (uint32_t k = 0; k < kGroup; ++k) {
        const PixelInfo info = table.FindAt(group + k);
        *out = static_cast<char>(info);  // written always, kept only when the size is 1
        out += static_cast<uint8_t>(info >> 8);
        sum += info;
      }
      if (sum >= limit) {
        out = groupOut;
        sum = groupSum;
        break;
      }
    }
    for (; i < count; ++i) {
      const PixelInfo info = table.Find(pixels[i]);
      if (sum + info >= limit) break;
      *out = static_cast<char>(info);
      out += static_cast<uint8_t>(info >> 8);
      sum += info;
    }
    pos_ += static_cast<size_t>(out - start);
    countdown_ -= static_cast<uint32_t>(sum >> 32);
    return i;
  }

#if TY_SCAN_SHUFFLE
  // Whole groups with shuffles, the fewer than 64 pixels after them one by one through the colour
  // list (none when the call falls in a group: the matcher stops right before the pixel that
  // reaches it). The sum of PixelInfo values works as above.
  uint32_t QuietShuffled(const uint32_t* pixels, uint32_t count) {
    char* const start = Room(count);
    char* out = start;
    uint32_t points = 0;
    bool atCall = false;
    uint32_t i = shuffle_.Convert(pixels, count, countdown_, out, points, atCall);
    if (!atCall) {
      uint64_t sum = uint64_t{points} << 32;
      const uint64_t limit = uint64_t{countdown_} << 32;
      for (; i < count; ++i) {
        const PixelInfo info = colorList_.Find(pixels[i]);
        if (sum + info >= limit) break;
        *out = static_cast<char>(info);
        out += static_cast<uint8_t>(info >> 8);
        sum += info;
      }
      points = static_cast<uint32_t>(sum >> 32);
    }
    pos_ += static_cast<size_t>(out - start);
    countdown_ -= points;
    return i;
  }
#endif

  uint32_t QuietAnyBytes(const uint32_t* pixels, uint32_t count) {
    const uint64_t runLength = std::max<uint64_t>(1, kRunByteBudget / longestSymbol_);
    uint32_t i = 0;
    while (i < count) {
      const uint32_t runEnd = static_cast<uint32_t>(std::min<uint64_t>(count, i + runLength));
      char* const start = Room(static_cast<uint64_t>(runEnd - i) * longestSymbol_);
      char* out = start;
      for (; i < runEnd; ++i) {
        const PixelInfo info = table_.Find(pixels[i]);  // never shuffled: longer symbols
        if (PointsOf(info) >= countdown_) break;
        countdown_ -= PointsOf(info);
        if (const uint32_t entry = EntryOf(info); entry != 0) {
          const std::string& symbol = palette_[entry - 1].Symbol;
          std::memcpy(out, symbol.data(), symbol.size());
          out += symbol.size();
        }
      }
      pos_ += static_cast<size_t>(out - start);
      if (i < runEnd) break;
    }
    return i;
  }

  // A pixel within reach of the next listener call: its comparisons are walked one by one so that
  // the call and a stop it asks for fall exactly where they belong. Returns false when stopped.
  bool ExactPixel(uint32_t pixel) {
    const PixelInfo info = shuffled_ ? colorList_.Find(pixel) : table_.Find(pixel);
    const uint32_t entry = EntryOf(info);
    if (PointsOf(info) < countdown_) {
      countdown_ -= PointsOf(info);
      AppendSymbol(entry);
      return true;
    }
    const uint32_t failedComparisons = entry != 0 ? entry - 1 : static_cast<uint32_t>(colorCount_);
    for (uint32_t i = 0; i < failedComparisons; ++i) {
      if (stopPending_) return false;
      Point();
    }
    if (entry != 0) {
      if (stopPending_) return false;
      AppendSymbol(entry);
    }
    Point();
    return true;
  }

  void AppendSymbol(uint32_t entry) {
    if (entry == 0) return;
    const std::string& symbol = palette_[entry - 1].Symbol;
    if (symbol.empty()) return;
    std::memcpy(Room(symbol.size()), symbol.data(), symbol.size());
    pos_ += symbol.size();
  }

  ScanRows& rows_;
  const Palette& palette_;
  const int32_t width_;
  const int32_t height_;
  const int colorCount_;
  ScanListener& listener_;
  std::string& text_;
  const uint32_t pointsPerCall_;
  uint32_t countdown_;  // points left until the next listener call, at least 1
  bool stopPending_ = false;
  size_t pos_ = 0;  // length of the text so far; text_ may be longer while the scan runs
  const size_t longestSymbol_;
  const bool singleBytes_;
  const std::array<PixelInfo, kMaxColorCount + 1> infoOfEntry_;
  const ColorList colorList_;  // for the pixels the shuffles leave
  PixelTable table_;           // built unless the shuffles convert the pixels
  bool shuffled_ = false;
  uint32_t maxQuietPixels_ = kMaxQuietPixels;
#if TY_SCAN_SHUFFLE
  ShuffleMatcher shuffle_;
#endif
};

}  // namespace

bool ScanMatcherAvailable(ScanMatcher matcher) {
#if TY_SCAN_SHUFFLE
  return matcher <= ShuffleMatcher::Best();
#else
  return matcher == ScanMatcher::kTable;
#endif
}

ScanOutcome Scan(int32_t width, int32_t height, ScanRows& rows, const Palette& palette, int colorCount,
                 ScanListener& listener, std::string& text, uint32_t pointsPerCall, ScanMatcher fastest) {
  ScanRun run(width, height, rows, palette, std::clamp(colorCount, kMinColorCount, kMaxColorCount), listener,
              text, pointsPerCall, fastest);
  return run.Run();
}

ScanOutcome Scan(const Image& working, const Palette& palette, int colorCount, ScanListener& listener,
                 std::string& text, uint32_t pointsPerCall, ScanMatcher fastest) {
  class RowsOfImage final : public ScanRows {
   public:
    explicit RowsOfImage(const Image& image) : image_(image) {}
    const uint32_t* Row(int32_t y) override { return image_.Row(y); }

   private:
    const Image& image_;
  };
  RowsOfImage rows(working);
  return Scan(working.width, working.height, rows, palette, colorCount, listener, text, pointsPerCall, fastest);
}

}  // namespace ty
