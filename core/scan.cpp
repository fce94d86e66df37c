#include "core/scan.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstring>
#include <vector>

#include "core/cpu_features.h"
#include "core/scan_text.h"
#include "core/shuffle_steps.h"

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

#if TY_SHUFFLE_STEPS

// Each shuffle width's steps, when this build has them and the processor runs them.
const shuffle::Steps* StepsOf(ScanMatcher matcher) {
  const CpuFeatures& cpu = ProcessorFeatures();
  switch (matcher) {
    case ScanMatcher::kShuffle16:
      return cpu.ssse3 ? &shuffle::kSteps16 : nullptr;
#if TY_SHUFFLE_WIDE
    case ScanMatcher::kShuffle32:
      return cpu.avx2 ? &shuffle::kSteps32 : nullptr;
    case ScanMatcher::kShuffle64:
      return cpu.avx512bw && cpu.avx512vbmi2 && cpu.popcnt ? &shuffle::kSteps64 : nullptr;
#endif
    default:
      return nullptr;
  }
}

// Single-byte symbols for 16, 32 or 64 pixels at a time with byte shuffles, for palettes of at most
// 16 distinct colours (core/shuffle_step.h).
class ShuffleMatcher {
 public:
  // Builds the tables for the matcher (one that this processor runs); false for kTable and when the
  // palette has too many distinct colours. Single-byte symbols only.
  bool Build(const Palette& palette, int colorCount, ScanMatcher matcher) {
    const shuffle::Steps* steps = StepsOf(matcher);
    if (steps == nullptr) return false;
    std::array<uint32_t, kMaxColorCount> colors{};
    int distinct = 0;
    const uint32_t unmatchedPoints = static_cast<uint32_t>(colorCount) + 1;
    tables_ = shuffle::Tables{};
    tables_.points[0][0][0] = static_cast<uint8_t>(unmatchedPoints);
    for (int i = 0; i < colorCount; ++i) {
      const ColorEntry& entry = palette[static_cast<size_t>(i)];
      if ((entry.Color & ~kColorMask) != 0) continue;
      if (std::find(colors.begin(), colors.begin() + distinct, entry.Color) != colors.begin() + distinct)
        continue;
      if (distinct == shuffle::kMaxSlices * 8) return false;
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
      const uint32_t points = (static_cast<uint32_t>(i) + 1) | (written ? shuffle::kWritten : 0);
      tables_.symbol[slice][half][index] = written ? static_cast<uint8_t>(entry.Symbol[0]) : 0;
      tables_.points[slice][half][index] =
          static_cast<uint8_t>(slice == 0 && half == 0 ? points : points + 256 - unmatchedPoints);
      ++distinct;
    }
    tables_.maxPixelPoints = unmatchedPoints;
    step_ = steps->bySlices[std::max(1, (distinct + 7) / 8) - 1];
    return true;
  }

  // The step over the pixels (shuffle::Step); the pixel after the converted ones reaches the call
  // when progress.atCall is set.
  uint32_t Convert(const uint32_t* pixels, uint32_t count, uint32_t pointsLeft,
                   shuffle::Progress& progress) const {
    return step_(tables_, pixels, count, pointsLeft, progress);
  }

 private:
  shuffle::Tables tables_{};
  shuffle::Step step_ = nullptr;
};

#endif  // TY_SHUFFLE_STEPS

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
          ScanListener& listener, std::string& text, TextSink* sink, uint32_t pointsPerCall,
          ScanMatcher fastest)
      : rows_(rows),
        palette_(palette),
        width_(std::max(width, int32_t{0})),
        height_(std::max(height, int32_t{0})),
        colorCount_(colorCount),
        listener_(listener),
        text_(text, sink),
        pointsPerCall_(std::max(pointsPerCall, uint32_t{1})),
        countdown_(pointsPerCall_),
        longestSymbol_(LongestSymbol(palette, colorCount)),
        singleBytes_(longestSymbol_ <= 1),
        infoOfEntry_(InfoOfEntries(palette, colorCount, singleBytes_)),
        colorList_(palette, colorCount, infoOfEntry_) {
#if TY_SHUFFLE_STEPS
    const ScanMatcher matcher = std::min(fastest, FastestScanMatcher());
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
    text_.Start(width_, height_);
    // With fewer points left than a pixel can use, the quiet loops would mostly start and give up.
    const uint32_t maxPixelPoints = static_cast<uint32_t>(colorCount_) + 1;
    for (int32_t y = 0; y < height_; ++y) {
      if (stopPending_ || text_.SinkFailed()) return Stopped();
      if (y > 0) text_.Append("\r\n", 2);
      const uint32_t* row = width_ > 0 ? rows_.Row(y) : nullptr;
      int32_t x = 0;
      while (x < width_) {
        if (stopPending_ || text_.SinkFailed()) return Stopped();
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
    return text_.Finish() ? ScanOutcome::kFinished : Stopped();
  }

 private:
  void Point() {
    if (--countdown_ != 0) return;
    countdown_ = pointsPerCall_;
    if (listener_.ProcessMessages()) stopPending_ = true;
  }

  ScanOutcome Stopped() {
    text_.Discard();
    return ScanOutcome::kStopped;
  }

  // The quiet loops convert pixels, up to count of them, as long as no listener call falls on one,
  // and return how many they converted; the pixel after them (if any) reaches the call.
  uint32_t QuietSingleBytes(const uint32_t* pixels, uint32_t count) {
#if TY_SHUFFLE_STEPS
    if (shuffled_) return QuietShuffled(pixels, count);
#endif
    return QuietTable(pixels, count);
  }

  uint32_t QuietTable(const uint32_t* pixels, uint32_t count) {
    char* const start = text_.Room(count);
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
    text_.Wrote(static_cast<size_t>(out - start));
    countdown_ -= static_cast<uint32_t>(sum >> 32);
    return i;
  }

#if TY_SHUFFLE_STEPS
  // Whole groups with shuffles, the fewer than 64 pixels after them one by one through the colour
  // list (none when the call falls in a group: the matcher stops right before the pixel that
  // reaches it). The sum of PixelInfo values works as above.
  uint32_t QuietShuffled(const uint32_t* pixels, uint32_t count) {
    char* const start = text_.Room(count);
    shuffle::Progress progress{start, 0, false};
    uint32_t i = shuffle_.Convert(pixels, count, countdown_, progress);
    char* out = progress.out;
    uint32_t points = progress.points;
    if (!progress.atCall) {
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
    text_.Wrote(static_cast<size_t>(out - start));
    countdown_ -= points;
    return i;
  }
#endif

  uint32_t QuietAnyBytes(const uint32_t* pixels, uint32_t count) {
    const uint64_t runLength = std::max<uint64_t>(1, kRunByteBudget / longestSymbol_);
    uint32_t i = 0;
    while (i < count) {
      const uint32_t runEnd = static_cast<uint32_t>(std::min<uint64_t>(count, i + runLength));
      char* const start = text_.Room(static_cast<uint64_t>(runEnd - i) * longestSymbol_);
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
      text_.Wrote(static_cast<size_t>(out - start));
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
    text_.Append(symbol.data(), symbol.size());
  }

  ScanRows& rows_;
  const Palette& palette_;
  const int32_t width_;
  const int32_t height_;
  const int colorCount_;
  ScanListener& listener_;
  ScanText text_;
  const uint32_t pointsPerCall_;
  uint32_t countdown_;  // points left until the next listener call, at least 1
  bool stopPending_ = false;
  const size_t longestSymbol_;
  const bool singleBytes_;
  const std::array<PixelInfo, kMaxColorCount + 1> infoOfEntry_;
  const ColorList colorList_;  // for the pixels the shuffles leave
  PixelTable table_;           // built unless the shuffles convert the pixels
  bool shuffled_ = false;
  uint32_t maxQuietPixels_ = kMaxQuietPixels;
#if TY_SHUFFLE_STEPS
  ShuffleMatcher shuffle_;
#endif
};

}  // namespace

ScanMatcher FastestScanMatcher() {
#if TY_SHUFFLE_STEPS
  static const ScanMatcher fastest = [] {
    for (const ScanMatcher matcher :
         {ScanMatcher::kShuffle64, ScanMatcher::kShuffle32, ScanMatcher::kShuffle16}) {
      if (StepsOf(matcher) != nullptr) return matcher;
    }
    return ScanMatcher::kTable;
  }();
  return fastest;
#else
  return ScanMatcher::kTable;
#endif
}

bool ScanMatcherAvailable(ScanMatcher matcher) { return matcher <= FastestScanMatcher(); }

ScanOutcome Scan(int32_t width, int32_t height, ScanRows& rows, const Palette& palette, int colorCount,
                 ScanListener& listener, std::string& text, uint32_t pointsPerCall, ScanMatcher fastest) {
  ScanRun run(width, height, rows, palette, std::clamp(colorCount, kMinColorCount, kMaxColorCount), listener,
              text, nullptr, pointsPerCall, fastest);
  return run.Run();
}

ScanOutcome Scan(int32_t width, int32_t height, ScanRows& rows, const Palette& palette, int colorCount,
                 ScanListener& listener, TextSink& sink, uint32_t pointsPerCall, ScanMatcher fastest) {
  std::string chunk;
  ScanRun run(width, height, rows, palette, std::clamp(colorCount, kMinColorCount, kMaxColorCount), listener,
              chunk, &sink, pointsPerCall, fastest);
  return run.Run();
}

ScanOutcome Scan(const Image& working, const Palette& palette, int colorCount, ScanListener& listener,
                 std::string& text, uint32_t pointsPerCall, ScanMatcher fastest) {
  RowsOfImage rows(working);
  return Scan(working.width, working.height, rows, palette, colorCount, listener, text, pointsPerCall,
              fastest);
}

}  // namespace ty
