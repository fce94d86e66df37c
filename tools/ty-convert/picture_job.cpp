#include "tools/ty-convert/picture_job.h"

#include <memory>
#include <string>

#include "core/bmp_reader.h"
#include "core/grid_formats.h"
#include "core/working_rows.h"
#include "tools/png/png_reader.h"
#include "tools/png/png_source.h"
#include "tools/ty-convert/listing.h"
#include "tools/ty-convert/unmatched.h"

namespace fs = std::filesystem;

namespace ty::tool {

fs::path NamedInMessages(const fs::path& path) {
  return IsStandardStream(path) ? fs::path("standard input") : path;
}

// "NAME: not a PNG picture ty-convert reads (REASON)": the reader's own words for what is wrong
// where it has them, else the kind of refusal; a file that begins as neither format is said to be that.
void OpenedPicture::FailUnread(PictureError error, PictureReport& report) const {
  const uint8_t* data = file.data();
  const size_t size = file.size();
  std::string what = ": not a picture ty-convert reads (";
  std::string reason(PictureErrorReason(error, source ? source->Detail() : std::string()));
  if (StartsLikePng(data, size)) {
    what = ": not a PNG picture ty-convert reads (";
  } else if (LooksLikeBmp(data, size)) {
    what = ": not a BMP picture ty-convert reads (";
  } else {
    reason = size == 0 ? "an empty file" : "neither BMP nor PNG";
  }
  report.Fail(DisplayName(named) + what + reason + ")");
}

// The file's picture as a conversion reads it, PNG or BMP as its first bytes say, with its header
// read. A file not held whole is read as its rows are needed (a PNG file's chunks are walked through
// reads first).
bool OpenedPicture::Open(const fs::path& path, PictureReport& report, FileBytes::Reading reading) {
  named = NamedInMessages(path);
  std::string reason;
  if (!(IsStandardStream(path) ? file.OpenStandardInput(reason, reading)
                               : file.Open(path, reason, reading))) {
    report.Fail(DisplayName(named) + ": cannot open: " + reason);
    return false;
  }
  const auto opened = [&](auto reader) {
    const PictureError error =
        file.Whole() ? reader->Open(file.data(), file.size()) : reader->Open(file, file.FileSize());
    source = std::move(reader);
    if (error == PictureError::kNone) return true;
    FailUnread(error, report);
    source.reset();
    return false;
  };
  if (StartsLikePng(file.data(), file.size())) return opened(std::make_unique<PngSource>(kAnyPictureSize));
  return opened(std::make_unique<BmpSource>(kAnyPictureSize));
}

PictureError CountSourceColors(PictureSource& source, ColorCounter& counter) {
  if (source.InBands()) {
    BandsOfSource rows(source);
    const size_t width = static_cast<size_t>(source.Width());
    for (int32_t y = 0; y < source.Height() && source.DecodeError() == PictureError::kNone; ++y)
      counter.Add(rows.Row(y), width);
    return source.DecodeError();
  }
  Image picture;
  const PictureError error = source.ReadWhole(picture);
  counter.Add(picture.pixels.data(), picture.pixels.size());
  return error;
}

bool CountPictureColors(const fs::path& path, std::vector<ColorUse>& uses, PictureReport& report) {
  OpenedPicture picture;
  if (!picture.Open(path, report)) return false;
  ColorCounter counter;
  const PictureError error = CountSourceColors(*picture.source, counter);
  if (error != PictureError::kNone) {
    picture.FailUnread(error, report);
    return false;
  }
  uses = counter.Uses();
  return true;
}

SinkOutcome ConvertInto(const Options& options, const ConversionSettings& settings, PictureSource& source,
                        TextSink& sink, UnmatchedPixels* unmatched) {
  if (options.format != GridFormat::kText)
    return ConvertToGrid(settings, MatchRuleOf(options), source, options.format, sink, unmatched);
  // The picture is read in bands where it can be (a BMP picture is converted as it is decoded),
  // otherwise whole, and its text made a chunk at a time.
  Conversion conversion(settings, MatchRuleOf(options));
  if (unmatched != nullptr) conversion.FindUnmatched(*unmatched);
  SinkOutcome outcome;
  outcome.source = conversion.Prepare(source);
  if (outcome.source != PictureError::kNone) return outcome;
  EncodedText text(sink, options.utf8);
  return conversion.SaveTo(text);
}

bool PictureTextTo(const Options& options, const ConversionSettings& settings, const fs::path& path,
                   TextSink& sink, PictureReport& report) {
  OpenedPicture picture;
  if (!picture.Open(path, report)) return false;
  const SinkOutcome outcome = ConvertInto(options, settings, *picture.source, sink, nullptr);
  if (outcome.source == PictureError::kNone) return true;
  picture.FailUnread(outcome.source, report);
  return false;
}

namespace {

// The end of a converted picture: its rows of the --unmatched file, and with --strict its refusal when
// some pixel matched no entry; false when it is refused.
bool EndOfPicture(const Batch& batch, const fs::path& path, const fs::path& named,
                  const UnmatchedPixels& unmatched, PictureReport& report) {
  if (batch.options.unmatched) AppendUnmatchedRows(path, unmatched, batch.settings, report.unmatchedRows);
  if (!batch.options.strict || unmatched.count == 0) return true;
  report.Fail(StrictRefusal(named, unmatched, batch.settings));
  return false;
}

}  // namespace

void ProcessPicture(const Batch& batch, const fs::path& path, PictureReport& report) {
  OpenedPicture picture;
  if (!picture.Open(path, report)) return;
  if (batch.options.listColors) {  // the colours counted as the rows are decoded
    ColorCounter counter;
    const PictureError error = CountSourceColors(*picture.source, counter);
    if (error != PictureError::kNone) return picture.FailUnread(error, report);
    return ListColors(picture.named, picture.source->Width(), picture.source->Height(), counter.Uses(),
                      batch.settings, MatchRuleOf(batch.options), batch.options.utf8, report.out);
  }
  Destination out(TargetOf(batch, path));
  // What --strict refuses must not have gone to standard output.
  if (batch.options.strict) out.Hold();
  if (!out.Open(report)) return;
  UnmatchedPixels unmatched;
  if (!batch.options.unmatched) unmatched.listLimit = kStrictListed;
  const bool finding = batch.options.strict || batch.options.unmatched;
  const SinkOutcome outcome =
      ConvertInto(batch.options, batch.settings, *picture.source, out, finding ? &unmatched : nullptr);
  if (outcome.source != PictureError::kNone) {  // damaged part-way: a file is not written
    out.Abort();
    return picture.FailUnread(outcome.source, report);
  }
  if (outcome.refused) return out.Fail(report);
  if (!EndOfPicture(batch, path, picture.named, unmatched, report)) return out.Abort();
  out.Commit(report);
}

}  // namespace ty::tool
