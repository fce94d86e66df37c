#include "core/conversion.h"

#include <algorithm>
#include <vector>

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

// Rows for the scan from a source, decoded a band at a time when the scan reaches them.
class BandsOfSource final : public ScanRows {
 public:
  explicit BandsOfSource(PictureSource& source)
      : source_(source),
        width_(source.Width()),
        height_(source.Height()),
        bandRows_(static_cast<int32_t>(
            std::max<size_t>(1, kBandBytes / sizeof(uint32_t) / size_t(std::max<int32_t>(width_, 1))))),
        band_(size_t(std::max<int32_t>(width_, 0)) * size_t(std::clamp(height_, 0, bandRows_))) {}

  const uint32_t* Row(int32_t y) override {
    if (y < first_ || y >= first_ + count_) {
      first_ = y;
      count_ = std::min(bandRows_, height_ - y);
      source_.Decode(first_, count_, band_.data());
    }
    return band_.data() + size_t(y - first_) * size_t(width_);
  }

 private:
  PictureSource& source_;
  const int32_t width_;
  const int32_t height_;
  const int32_t bandRows_;
  std::vector<uint32_t> band_;
  int32_t first_ = 0;
  int32_t count_ = 0;
};

}  // namespace

bool Conversion::Misconfigured() const { return CompressionMisconfigured(settings_.compression); }

PictureError Conversion::Prepare(PictureSource& source) {
  const Compression& compression = settings_.compression;
  if (source.InBands() && !compression.shrink) {
    bands_ = &source;
    size_ = PictureSize{source.Width(), source.Height()};
    return PictureError::kNone;
  }
  const Image* whole = source.InMemory();
  if (whole == nullptr) {
    const PictureError error = source.ReadWhole(decoded_);
    if (error != PictureError::kNone) return error;
    whole = &decoded_;
  }
  working_ = &WorkingPicture(*whole, compression, reduced_);
  size_ = PictureSize{working_->width, working_->height};
  return PictureError::kNone;
}

ScanOutcome Conversion::Scan(ScanListener& listener, std::string& text, uint32_t pointsPerCall) {
  const int colorCount = ColorCount(settings_);
  if (bands_ == nullptr)
    return ty::Scan(*working_, settings_.palette, colorCount, listener, text, pointsPerCall);
  BandsOfSource rows(*bands_);
  return ty::Scan(size_.width, size_.height, rows, settings_.palette, colorCount, listener, text,
                  pointsPerCall);
}

PictureError ConvertToSavedText(const ConversionSettings& settings, PictureSource& source,
                                std::string& bytes) {
  bytes.clear();
  Conversion conversion(settings);
  const PictureError error = conversion.Prepare(source);
  if (error != PictureError::kNone) return error;
  ReserveSavedText(conversion.WorkingSize(), bytes);
  RunToEnd listener;
  conversion.Scan(listener, bytes, kQuietPoints);
  bytes.append(kSavedTextEnd);
  return PictureError::kNone;
}

}  // namespace ty
