#include "core/batch_convert.h"

#include <algorithm>

#include "core/reduce.h"
#include "core/scan.h"
#include "core/text_output.h"

namespace ty {

namespace {

// Nobody stops a batch conversion, and there are no messages to process.
class RunToEnd final : public ScanListener {
 public:
  bool ProcessMessages() override { return false; }
  void RowFinished(int32_t) override {}
};

// Each call of the listener is a virtual call; a batch run needs none of them.
constexpr uint32_t kQuietPoints = UINT32_MAX;

// The text of one byte a pixel and CR LF between rows, and the file's end: the scan reserves no
// less for the text itself, and never shrinks what is reserved, so the end fits in place. Longer
// symbols grow the text as the scan goes.
void ReserveSavedText(PictureSize size, std::string& bytes) {
  const uint64_t columns = static_cast<uint64_t>(std::max<int32_t>(size.width, 0));
  const uint64_t rows = static_cast<uint64_t>(std::max<int32_t>(size.height, 0));
  const uint64_t text = columns * rows + (rows > 0 ? 2 * (rows - 1) : 0);
  bytes.reserve(static_cast<size_t>(std::min<uint64_t>(text + kSavedTextEnd.size(), bytes.max_size())));
}

// About this many bytes of decoded pixels at a time: they stay in the processor's first-level cache
// from the decoding to the scan.
constexpr size_t kBandBytes = size_t{32} << 10;

// Rows for the scan from a BMP file, decoded a band at a time when the scan reaches them.
class BandsOfFile final : public ScanRows {
 public:
  explicit BandsOfFile(const BmpBands& file)
      : file_(file),
        width_(file.Width()),
        height_(file.Height()),
        bandRows_(static_cast<int32_t>(std::max<size_t>(1, kBandBytes / sizeof(uint32_t) / size_t(width_)))),
        band_(size_t(width_) * size_t(std::min(bandRows_, height_))) {}

  const uint32_t* Row(int32_t y) override {
    if (y < first_ || y >= first_ + count_) {
      first_ = y;
      count_ = std::min(bandRows_, height_ - y);
      file_.Decode(first_, count_, band_.data());
    }
    return band_.data() + size_t(y - first_) * size_t(width_);
  }

 private:
  const BmpBands& file_;
  const int32_t width_;
  const int32_t height_;
  const int32_t bandRows_;
  std::vector<uint32_t> band_;
  int32_t first_ = 0;
  int32_t count_ = 0;
};

}  // namespace

ConvertResult ConvertPicture(const Image& picture, const ConversionSettings& settings, std::string& text) {
  text.clear();
  const Compression& compression = settings.compression;
  if (CompressionMisconfigured(compression)) return ConvertResult::kMisconfigured;
  RunToEnd listener;
  Image reduced;
  Scan(WorkingPicture(picture, compression, reduced), settings.palette, ColorCount(settings), listener, text,
       kQuietPoints);
  return ConvertResult::kConverted;
}

ConvertResult ConvertToSavedText(const Image& picture, const ConversionSettings& settings, std::string& bytes) {
  bytes.clear();
  const Compression& compression = settings.compression;
  if (CompressionMisconfigured(compression)) return ConvertResult::kMisconfigured;
  ReserveSavedText(WorkingSize(compression, picture.width, picture.height), bytes);
  ConvertPicture(picture, settings, bytes);
  bytes.append(kSavedTextEnd);
  return ConvertResult::kConverted;
}

BandedResult ConvertBmpToSavedText(const uint8_t* data, size_t size, const ConversionSettings& settings,
                                   std::string& bytes, PictureError& error) {
  bytes.clear();
  if (settings.compression.shrink) return BandedResult::kNeedsWholePicture;
  BmpBands file;
  error = file.Open(data, size);
  if (error != PictureError::kNone) return BandedResult::kRefused;
  if (!file.InBands()) return BandedResult::kNeedsWholePicture;
  ReserveSavedText(PictureSize{file.Width(), file.Height()}, bytes);
  BandsOfFile rows(file);
  RunToEnd listener;
  Scan(file.Width(), file.Height(), rows, settings.palette, ColorCount(settings), listener, bytes, kQuietPoints);
  bytes.append(kSavedTextEnd);
  return BandedResult::kConverted;
}

int MatchingEntry(uint32_t color, const ConversionSettings& settings) {
  const int count = ColorCount(settings);
  for (int i = 0; i < count; ++i) {
    if (settings.palette[static_cast<size_t>(i)].Color == color) return i;
  }
  return -1;
}

std::vector<ColorUse> CountColors(const Image& picture) {
  std::vector<uint32_t> colors(picture.pixels.begin(), picture.pixels.end());
  std::sort(colors.begin(), colors.end());
  std::vector<ColorUse> uses;
  for (size_t i = 0; i < colors.size();) {
    size_t j = i;
    while (j < colors.size() && colors[j] == colors[i]) ++j;
    uses.push_back(ColorUse{colors[i], j - i});
    i = j;
  }
  std::stable_sort(uses.begin(), uses.end(), [](const ColorUse& a, const ColorUse& b) { return a.pixels > b.pixels; });
  return uses;
}

}  // namespace ty
