// Fuzz target: the reduction and the scan on what the reader accepts. The last bytes of the input
// choose the palette, the colour count, the compression and when a stop comes; the text must then
// be exactly what a plain reading of the rules gives.

#include "tests/fuzz/fuzz_targets.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "core/bmp_reader.h"
#include "core/conversion.h"
#include "core/picture_source.h"
#include "core/reduce.h"
#include "core/scan.h"
#include "core/settings_model.h"

namespace {

// Small pictures keep every run fast; the reader alone is fuzzed on large headers.
constexpr uint64_t kMaxFuzzPixels = 1u << 16;
constexpr size_t kTailBytes = 16;

class StopAt final : public ty::ScanListener {
 public:
  explicit StopAt(uint64_t call) : stopCall_(call) {}
  bool ProcessMessages() override { return ++calls_ >= stopCall_; }
  void RowFinished(int32_t) override { ++rows_; }
  uint64_t calls_ = 0;
  int32_t rows_ = 0;

 private:
  uint64_t stopCall_;
};

std::string Expected(const ty::Image& working, const ty::Palette& palette, int count) {
  std::string text;
  for (int32_t y = 0; y < working.height; ++y) {
    if (y > 0) text += "\r\n";
    for (int32_t x = 0; x < working.width; ++x) {
      for (int i = 0; i < count; ++i) {
        if (palette[static_cast<size_t>(i)].Color == working.At(x, y)) {
          text += palette[static_cast<size_t>(i)].Symbol;
          break;
        }
      }
    }
  }
  return text;
}

}  // namespace

int ty::fuzz::FuzzConvert(const uint8_t* data, size_t size) {
  if (size < kTailBytes) return 0;
  const uint8_t* tail = data + size - kTailBytes;
  const ty::PictureReadResult read = ty::ReadBmp(data, size - kTailBytes);
  if (!read.ok() || read.image.pixels.size() > kMaxFuzzPixels) return 0;
  const ty::Image& picture = read.image;

  ty::ConversionSettings settings = ty::DefaultSettings();
  settings.colorCountIndex = tail[0] % ty::kColorCountItems;
  const int count = ty::ColorCount(settings);
  for (int i = 0; i < count; ++i) {
    // Colours of the picture itself, so that entries match; some with a top byte, some repeated.
    const uint8_t pick = tail[1 + i % 8];
    ty::ColorEntry& entry = settings.palette[static_cast<size_t>(i)];
    entry.Color = picture.pixels[(static_cast<size_t>(pick) * 131 + static_cast<size_t>(i) * 17) %
                                 picture.pixels.size()];
    if (pick % 29 == 0) entry.Color |= 0x01000000;
    entry.Symbol = std::string(static_cast<size_t>(pick % 4), static_cast<char>('A' + i % 26));
  }
  ty::Compression& c = settings.compression;
  c.shrink = tail[9] & 1;
  c.horizontal = tail[9] & 2;
  c.vertical = tail[9] & 4;
  c.horizontalFactorIndex = tail[10] % 9;  // 8 is outside the list
  c.verticalFactorIndex = tail[11] % 9;
  const uint32_t pointsPerCall = 1 + tail[12] % 64;
  const uint64_t stopCall = tail[13] == 0 ? UINT64_MAX : tail[13];

  ty::Image working = picture;
  if (c.shrink && !ty::CompressionMisconfigured(c)) {
    const ty::PictureSize size = ty::WorkingSize(c, picture.width, picture.height);
    working = ty::Reduce(picture, size.width, size.height);
    if (working.width != size.width || working.height != size.height ||
        working.pixels.size() != static_cast<size_t>(size.width) * static_cast<size_t>(size.height)) {
      std::abort();
    }
  }

  // A batch conversion of the file (a few rows at a time unless it must be whole) gives the saved
  // text of the same rules.
  if (!ty::Conversion(settings).Misconfigured()) {
    ty::BmpSource source;
    std::string bytes;
    if (source.Open(data, size - kTailBytes) != ty::PictureError::kNone) std::abort();
    if (ty::ConvertToSavedText(settings, source, bytes) != ty::PictureError::kNone) std::abort();
    if (bytes != Expected(working, settings.palette, count) + "\r\n") std::abort();
  }
  StopAt listener(stopCall);
  std::string text;
  const ty::ScanOutcome outcome = ty::Scan(working, settings.palette, count, listener, text, pointsPerCall);
  if (outcome == ty::ScanOutcome::kStopped) {
    if (!text.empty()) std::abort();
    return 0;
  }
  if (listener.rows_ != working.height) std::abort();
  if (text != Expected(working, settings.palette, count)) std::abort();
  return 0;
}

#ifdef TY_FUZZ_ENTRY
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) { return ty::fuzz::FuzzConvert(data, size); }
#endif
