#include "tools/ty-convert/picture_job.h"

#include <cstdio>
#include <memory>
#include <string>

#include "core/bmp_reader.h"
#include "core/conversion.h"
#include "core/picture_source.h"
#include "core/working_rows.h"
#include "tools/png/png_reader.h"
#include "tools/png/png_source.h"
#include "tools/ty-convert/files.h"
#include "tools/ty-convert/grid_output.h"
#include "tools/ty-convert/listing.h"
#include "tools/ty-convert/unmatched.h"

namespace fs = std::filesystem;

namespace ty::tool {

bool OpenPicture(const fs::path& path, FileBytes& bytes, PictureReport& report, FileBytes::Reading reading) {
  std::string reason;
  if (IsStandardStream(path) ? bytes.OpenStandardInput(reason, reading) : bytes.Open(path, reason, reading))
    return true;
  report.Fail(DisplayName(NamedInMessages(path)) + ": cannot open: " + reason);
  return false;
}

// "NAME: not a PNG picture ty-convert reads (REASON)": the reader's own words for what is wrong
// where it has them, else the kind of refusal; a file that begins as neither format is said to be that.
void FailUnread(const fs::path& path, const FileBytes& bytes, PictureError error, const std::string& detail,
                PictureReport& report) {
  const uint8_t* data = bytes.data();
  const size_t size = bytes.size();
  std::string what = ": not a picture ty-convert reads (";
  std::string reason(PictureErrorReason(error, detail));
  if (StartsLikePng(data, size)) {
    what = ": not a PNG picture ty-convert reads (";
  } else if (LooksLikeBmp(data, size)) {
    what = ": not a BMP picture ty-convert reads (";
  } else {
    reason = size == 0 ? "an empty file" : "neither BMP nor PNG";
  }
  report.Fail(DisplayName(path) + what + reason + ")");
}

// The file's picture as a conversion reads it, PNG or BMP as its first bytes say, with its header
// read; nothing when that is refused. A file not held whole is read as its rows are needed (a PNG
// file's chunks are walked through reads first).
std::unique_ptr<PictureSource> OpenSource(const fs::path& path, FileBytes& bytes, PictureReport& report) {
  auto refused = [&](PictureError error, const PictureSource& source) -> std::unique_ptr<PictureSource> {
    FailUnread(path, bytes, error, source.Detail(), report);
    return nullptr;
  };
  if (StartsLikePng(bytes.data(), bytes.size())) {
    auto source = std::make_unique<PngSource>(kAnyPictureSize);
    const PictureError error =
        bytes.Whole() ? source->Open(bytes.data(), bytes.size()) : source->Open(bytes, bytes.FileSize());
    return error == PictureError::kNone ? std::move(source) : refused(error, *source);
  }
  auto source = std::make_unique<BmpSource>(kAnyPictureSize);
  const PictureError error =
      bytes.Whole() ? source->Open(bytes.data(), bytes.size()) : source->Open(bytes, bytes.FileSize());
  return error == PictureError::kNone ? std::move(source) : refused(error, *source);
}

fs::path NamedInMessages(const fs::path& path) {
  return IsStandardStream(path) ? fs::path("standard input") : path;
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
  FileBytes file;
  if (!OpenPicture(path, file, report, FileBytes::Reading::kAsNeeded)) return false;
  const fs::path named = NamedInMessages(path);
  const std::unique_ptr<PictureSource> source = OpenSource(named, file, report);
  if (!source) return false;
  ColorCounter counter;
  const PictureError error = CountSourceColors(*source, counter);
  if (error != PictureError::kNone) {
    FailUnread(named, file, error, source->Detail(), report);
    return false;
  }
  uses = counter.Uses();
  return true;
}

namespace {

// "TARGET: cannot write: REASON".
void FailWrite(const fs::path& target, const std::string& reason, PictureReport& report) {
  report.Fail(DisplayName(target) + ": cannot write: " + reason);
}

// A write to standard output that failed: a reader that stopped early (`| head`) ends the program
// quietly, as a closed pipe ends any filter.
void FailStandardOutput(PictureReport& report) {
  if (StandardOutputReaderGone()) {
    report.ok = false;
  } else {
    report.Fail("cannot write to standard output");
  }
}

// The text's chunks as the user asked for them: the ANSI code page's bytes, or UTF-8 (a chunk ends
// between two symbols, so each converts on its own).
class TextOut : public TextSink {
 public:
  explicit TextOut(bool utf8) : utf8_(utf8) {}
  bool Take(std::string_view chunk) final {
    if (!utf8_) return Put(chunk);
    converted_.assign(chunk);
    converted_ = AnsiToUtf8(converted_);
    return Put(converted_);
  }

 protected:
  virtual bool Put(std::string_view bytes) = 0;

 private:
  const bool utf8_;
  std::string converted_;
};

class ToStandardOutput final : public TextOut {
 public:
  using TextOut::TextOut;
  bool Finish() { return !failed_ && std::fflush(stdout) == 0; }

 private:
  bool Put(std::string_view bytes) override {
    failed_ = std::fwrite(bytes.data(), 1, bytes.size(), stdout) != bytes.size();
    return !failed_;
  }
  bool failed_ = false;
};

class ToFile final : public TextOut {
 public:
  ToFile(bool utf8, OutputFile& file, std::string& reason) : TextOut(utf8), file_(file), reason_(reason) {}

 private:
  bool Put(std::string_view bytes) override { return file_.Write(bytes, reason_); }
  OutputFile& file_;
  std::string& reason_;
};

class ToSink final : public TextOut {
 public:
  ToSink(bool utf8, TextSink& sink) : TextOut(utf8), sink_(sink) {}

 private:
  bool Put(std::string_view bytes) override { return sink_.Take(bytes); }
  TextSink& sink_;
};

// --strict with the text on standard output: the text is held until the whole picture is known to
// match, since what has gone to standard output cannot be taken back.
void ConvertHeld(const Batch& batch, const fs::path& path, const fs::path& named, const FileBytes& file,
                 PictureSource& source, PictureReport& report) {
  std::string bytes;
  UnmatchedPixels unmatched;
  if (!batch.options.unmatched) unmatched.listLimit = kStrictListed;
  const PictureError error =
      ConvertToSavedText(batch.settings, MatchRuleOf(batch.options), source, bytes, &unmatched);
  if (error != PictureError::kNone) {
    FailUnread(named, file, error, source.Detail(), report);
    return;
  }
  if (batch.options.unmatched) AppendUnmatchedRows(path, unmatched, batch.settings, report.unmatchedRows);
  if (unmatched.count > 0) {
    report.Fail(StrictRefusal(named, unmatched, batch.settings));
    return;
  }
  ToStandardOutput out(batch.options.utf8);
  if (!out.Take(bytes) || !out.Finish()) FailStandardOutput(report);
}

// --format csv or json: the file written as its rows are matched, a chunk at a time, whole or not at
// all (with --strict on standard output, held until the picture is known to match).
void ConvertGrid(const Batch& batch, const fs::path& path, const fs::path& named, const FileBytes& file,
                 PictureSource& source, PictureReport& report) {
  UnmatchedPixels unmatched;
  if (!batch.options.unmatched) unmatched.listLimit = kStrictListed;
  UnmatchedPixels* const found = batch.options.strict || batch.options.unmatched ? &unmatched : nullptr;
  const fs::path target = TargetOf(batch, path);
  const auto finished = [&] {
    if (batch.options.unmatched) AppendUnmatchedRows(path, unmatched, batch.settings, report.unmatchedRows);
    if (!batch.options.strict || unmatched.count == 0) return true;
    report.Fail(StrictRefusal(named, unmatched, batch.settings));
    return false;
  };
  if (target.empty() && batch.options.strict) {
    std::string bytes;
    const PictureError error = ConvertToGrid(batch, source, bytes, found);
    if (error != PictureError::kNone) return FailUnread(named, file, error, source.Detail(), report);
    if (!finished()) return;
    ToStandardOutput out(false);
    if (!out.Take(bytes) || !out.Finish()) FailStandardOutput(report);
    return;
  }
  bool taken = true;
  if (target.empty()) {
    ToStandardOutput out(false);
    const PictureError error = ConvertToGrid(batch, source, out, found, taken);
    if (error != PictureError::kNone) return FailUnread(named, file, error, source.Detail(), report);
    finished();
    if (!taken || !out.Finish()) FailStandardOutput(report);
    return;
  }
  std::string reason;
  OutputFile output;
  if (!output.Open(target, reason)) {
    FailWrite(target, reason, report);
    return;
  }
  ToFile out(false, output, reason);
  const PictureError error = ConvertToGrid(batch, source, out, found, taken);
  if (error != PictureError::kNone || !taken) {
    output.Abort();
    if (error != PictureError::kNone) return FailUnread(named, file, error, source.Detail(), report);
    FailWrite(target, reason, report);
    return;
  }
  if (!finished()) return output.Abort();
  if (!output.Commit(reason)) FailWrite(target, reason, report);
}

// --list-colors: the colours counted as the rows are decoded.
void ListPictureColors(const Batch& batch, const fs::path& named, const FileBytes& file,
                       PictureSource& source, PictureReport& report) {
  ColorCounter counter;
  const PictureError error = CountSourceColors(source, counter);
  if (error != PictureError::kNone) return FailUnread(named, file, error, source.Detail(), report);
  ListColors(named, source.Width(), source.Height(), counter.Uses(), batch.settings,
             MatchRuleOf(batch.options), batch.options.utf8, report.out);
}

}  // namespace

bool PictureTextTo(const Options& options, const ConversionSettings& settings, const fs::path& path,
                   TextSink& sink, PictureReport& report) {
  FileBytes file;
  if (!OpenPicture(path, file, report, FileBytes::Reading::kAsNeeded)) return false;
  const fs::path named = NamedInMessages(path);
  const std::unique_ptr<PictureSource> source = OpenSource(named, file, report);
  if (!source) return false;
  Conversion conversion(settings, MatchRuleOf(options));
  PictureError error = conversion.Prepare(*source);
  if (error == PictureError::kNone) {
    ToSink out(options.utf8, sink);
    conversion.SaveTo(out);
    error = conversion.SourceError();
  }
  if (error == PictureError::kNone) return true;
  FailUnread(named, file, error, source->Detail(), report);
  return false;
}

void ProcessPicture(const Batch& batch, const fs::path& path, PictureReport& report) {
  FileBytes file;
  if (!OpenPicture(path, file, report, FileBytes::Reading::kAsNeeded)) return;
  const fs::path named = NamedInMessages(path);
  const std::unique_ptr<PictureSource> source = OpenSource(named, file, report);
  if (!source) return;
  if (batch.options.listColors) return ListPictureColors(batch, named, file, *source, report);
  if (batch.options.format != GridFormat::kText)
    return ConvertGrid(batch, path, named, file, *source, report);
  const fs::path target = TargetOf(batch, path);
  if (target.empty() && batch.options.strict) return ConvertHeld(batch, path, named, file, *source, report);

  // The picture is read in bands where it can be (a BMP picture is converted as it is decoded),
  // otherwise whole, and its text goes to its file (or standard output) a chunk at a time.
  Conversion conversion(batch.settings, MatchRuleOf(batch.options));
  UnmatchedPixels unmatched;
  if (!batch.options.unmatched) unmatched.listLimit = kStrictListed;
  if (batch.options.strict || batch.options.unmatched) conversion.FindUnmatched(unmatched);
  const PictureError error = conversion.Prepare(*source);
  if (error != PictureError::kNone) {
    FailUnread(named, file, error, source->Detail(), report);
    return;
  }
  // A file found damaged part-way: what has gone to standard output stays, a file is not written.
  const auto failedPartWay = [&] {
    if (conversion.SourceError() == PictureError::kNone) return false;
    FailUnread(named, file, conversion.SourceError(), source->Detail(), report);
    return true;
  };
  if (target.empty()) {
    ToStandardOutput out(batch.options.utf8);
    const bool written = conversion.SaveTo(out) && out.Finish();
    if (failedPartWay()) return;
    if (batch.options.unmatched) AppendUnmatchedRows(path, unmatched, batch.settings, report.unmatchedRows);
    if (!written) FailStandardOutput(report);
    return;
  }
  std::string reason;
  OutputFile output;
  if (!output.Open(target, reason)) {
    FailWrite(target, reason, report);
    return;
  }
  ToFile out(batch.options.utf8, output, reason);
  if (!conversion.SaveTo(out)) {
    output.Abort();
    if (!failedPartWay()) FailWrite(target, reason, report);
    return;
  }
  if (batch.options.unmatched) AppendUnmatchedRows(path, unmatched, batch.settings, report.unmatchedRows);
  if (batch.options.strict && unmatched.count > 0) {
    output.Abort();
    report.Fail(StrictRefusal(named, unmatched, batch.settings));
    return;
  }
  if (!output.Commit(reason)) FailWrite(target, reason, report);
}

}  // namespace ty::tool
