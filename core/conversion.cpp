#include "core/conversion.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "core/text_output.h"
#include "core/working_rows.h"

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

// The rows of the working picture as the scan's exact matching reads them under another rule: with
// nearest matching, each pixel given the colour of the entry it maps to (so the scan itself stays
// the one of the program); the pixels of no entry found on the way. A run of one colour, which a
// drawn picture is made of, is resolved once.
class ResolvedRows final : public ScanRows {
 public:
  ResolvedRows(ScanRows& rows, int32_t width, ResolvedPalette& palette, UnmatchedPixels* unmatched)
      : rows_(rows),
        width_(std::max<int32_t>(width, 0)),
        palette_(palette),
        unmatched_(unmatched),
        mapped_(palette.Rule().nearest ? size_t(width_) : 0) {}

  const uint32_t* Row(int32_t y) override {
    const uint32_t* const row = rows_.Row(y);
    if (width_ == 0) return row;
    const bool mapping = !mapped_.empty();
    uint32_t* const out = mapped_.data();
    uint32_t last = row[0];
    uint32_t index = palette_.Index(last);
    uint32_t lastMapped = palette_.MappedAt(index);
    bool lastUnmatched = palette_.At(index).entry < 0;
    int32_t x = 0;
    while (x < width_) {
      // Eight pixels of the run's colour are taken at once when none of them is noted: a loop the
      // compiler makes into a few vector instructions. Where the colour changes, the eight are
      // taken one by one, so that a picture of no runs costs one failed look per eight pixels.
      if (x + kBlock <= width_ && !(lastUnmatched && unmatched_ != nullptr)) {
        uint32_t differ = 0;
        for (int32_t k = 0; k < kBlock; ++k) differ |= row[x + k] ^ last;
        if (differ == 0) {
          if (mapping) std::fill_n(out + x, kBlock, lastMapped);
          x += kBlock;
          continue;
        }
      }
      for (const int32_t end = std::min(x + kBlock, width_); x < end; ++x) {
        const uint32_t pixel = row[x];
        if (pixel != last) {
          last = pixel;
          index = palette_.Index(pixel);
          lastMapped = palette_.MappedAt(index);
          lastUnmatched = palette_.At(index).entry < 0;
        }
        if (mapping) out[x] = lastMapped;
        if (lastUnmatched && unmatched_ != nullptr) Note(x, y, index);
      }
    }
    return mapping ? out : row;
  }

 private:
  void Note(int32_t x, int32_t y, uint32_t index) {
    unmatched_->Note(x, y, palette_.ColorAt(index),
                     [&]() -> const ResolvedColor& { return palette_.At(index); });
  }

  static constexpr int32_t kBlock = 8;

  ScanRows& rows_;
  const int32_t width_;
  ResolvedPalette& palette_;
  UnmatchedPixels* const unmatched_;
  std::vector<uint32_t> mapped_;  // the row as the scan reads it, with nearest matching
};

}  // namespace

Conversion::Conversion(const ConversionSettings& settings, const ColorMatchRule& rule)
    : settings_(settings), rule_(rule) {}

bool Conversion::Misconfigured() const { return CompressionMisconfigured(settings_.compression); }

PictureError Conversion::Prepare(PictureSource& source) {
  if (!source.InBands()) return ReadWorking(source);
  bands_ = &source;
  size_ = ty::WorkingSize(settings_.compression, source.Width(), source.Height());
  return PictureError::kNone;
}

PictureError Conversion::PrepareWhole(PictureSource& source) { return ReadWorking(source); }

// The working picture made whole: the picture in memory itself, or decoded, shrunk as the settings say.
PictureError Conversion::ReadWorking(PictureSource& source) {
  bands_ = nullptr;
  const Image* whole = source.InMemory();
  if (whole == nullptr) {
    const PictureError error = source.ReadWhole(decoded_);
    if (error != PictureError::kNone) return error;
    whole = &decoded_;
  }
  working_ = &WorkingPicture(*whole, settings_.compression, reduced_);
  size_ = PictureSize{working_->width, working_->height};
  return PictureError::kNone;
}

std::vector<uint32_t> Conversion::TakeWorkingPixels() {
  if (working_ == &decoded_) return std::move(decoded_.pixels);
  if (working_ == &reduced_) return std::move(reduced_.pixels);
  return working_->pixels;
}

ScanOutcome Conversion::Scan(ScanListener& listener, std::string& text, uint32_t pointsPerCall) {
  return ScanInto(listener, text, pointsPerCall);
}

ScanOutcome Conversion::Scan(ScanListener& listener, TextSink& sink, uint32_t pointsPerCall) {
  return ScanInto(listener, sink, pointsPerCall);
}

namespace {

// The text of rows that were read: none once the source has failed, so that the scan stops.
class WhileSourceReads final : public TextSink {
 public:
  WhileSourceReads(TextSink& sink, const PictureSource* source) : sink_(sink), source_(source) {}
  bool Take(std::string_view chunk) override {
    return (source_ == nullptr || source_->DecodeError() == PictureError::kNone) && sink_.Take(chunk);
  }

 private:
  TextSink& sink_;
  const PictureSource* const source_;
};

}  // namespace

SinkOutcome Conversion::SaveTo(TextSink& sink) {
  RunToEnd listener;
  WhileSourceReads text(sink, bands_);
  const bool taken = Scan(listener, text, kQuietPoints) == ScanOutcome::kFinished && text.Take(kSavedTextEnd);
  SinkOutcome outcome;
  outcome.source = SourceError();
  outcome.refused = !taken && outcome.source == PictureError::kNone;
  return outcome;
}

template <typename Text>
ScanOutcome Conversion::ScanInto(ScanListener& listener, Text& text, uint32_t pointsPerCall) {
  const int colorCount = ColorCount(settings_);
  const bool resolving = rule_.nearest || unmatched_ != nullptr;
  std::optional<WorkingRows> bands;
  std::optional<RowsOfImage> whole;
  ScanRows* rows = nullptr;
  if (bands_ == nullptr && !resolving) {
    RowsOfImage image(*working_);
    return ty::Scan(size_.width, size_.height, image, settings_.palette, colorCount, listener, text,
                    pointsPerCall);
  }
  if (bands_ != nullptr) {
    rows = &bands.emplace(*bands_, settings_.compression);
  } else {
    rows = &whole.emplace(*working_);
  }
  if (!resolving) {
    return ty::Scan(size_.width, size_.height, *rows, settings_.palette, colorCount, listener, text,
                    pointsPerCall);
  }
  ResolvedPalette palette(settings_, rule_);
  ResolvedRows resolved(*rows, size_.width, palette, unmatched_);
  return ty::Scan(size_.width, size_.height, resolved, settings_.palette, colorCount, listener, text,
                  pointsPerCall);
}

PictureError ConvertToSavedText(const ConversionSettings& settings, PictureSource& source,
                                std::string& bytes) {
  return ConvertToSavedText(settings, ColorMatchRule(), source, bytes, nullptr);
}

PictureError ConvertToSavedText(const ConversionSettings& settings, const ColorMatchRule& rule,
                                PictureSource& source, std::string& bytes, UnmatchedPixels* unmatched) {
  bytes.clear();
  Conversion conversion(settings, rule);
  if (unmatched != nullptr) conversion.FindUnmatched(*unmatched);
  const PictureError error = conversion.Prepare(source);
  if (error != PictureError::kNone) return error;
  ReserveSavedText(conversion.WorkingSize(), bytes);
  RunToEnd listener;
  conversion.Scan(listener, bytes, kQuietPoints);
  if (const PictureError failed = conversion.SourceError(); failed != PictureError::kNone) {
    bytes.clear();
    return failed;
  }
  bytes.append(kSavedTextEnd);
  return PictureError::kNone;
}

}  // namespace ty
