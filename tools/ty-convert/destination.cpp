#include "tools/ty-convert/destination.h"

#include <cstdio>

#include "core/grid_formats.h"

namespace fs = std::filesystem;

namespace ty::tool {

fs::path TargetOf(const Options& options, bool outputIsFolder, const fs::path& input,
                  std::string_view extension, Alone alone) {
  if (options.outputToStandard) return fs::path();
  if (options.output)
    return outputIsFolder ? *options.output / input.stem().concat(extension) : *options.output;
  if (alone == Alone::kBeside || options.pictures.size() > 1)
    return fs::path(input).replace_extension(extension);
  return fs::path();
}

fs::path TargetOf(const Batch& batch, const fs::path& picture) {
  return TargetOf(batch.options, batch.outputIsFolder, picture, GridFormatExtension(batch.options.format),
                  Alone::kStandardOutput);
}

bool Destination::Open(PictureReport& report) {
  if (ToStandardOutput() || file_.Open(target_, reason_)) return true;
  Fail(report);
  return false;
}

bool Destination::Take(std::string_view bytes) {
  if (failed_) return false;
  if (!ToStandardOutput()) {
    failed_ = !file_.Write(bytes, reason_);
  } else if (held_) {
    heldBytes_ += bytes;
  } else {
    failed_ = std::fwrite(bytes.data(), 1, bytes.size(), stdout) != bytes.size();
  }
  return !failed_;
}

bool Destination::Commit(PictureReport& report) {
  if (!failed_ && ToStandardOutput()) {
    held_ = false;
    const std::string held = std::move(heldBytes_);
    failed_ = !Take(held) || std::fflush(stdout) != 0;
  } else if (!failed_) {
    failed_ = !file_.Commit(reason_);
  }
  if (!failed_) return true;
  Fail(report);
  return false;
}

void Destination::Abort() {
  heldBytes_.clear();
  if (ToStandardOutput()) {
    if (!held_) std::fflush(stdout);
  } else {
    file_.Abort();
  }
}

void Destination::Fail(PictureReport& report) {
  failed_ = true;
  Abort();
  if (!ToStandardOutput()) {
    report.Fail(DisplayName(target_) + ": cannot write: " + reason_);
  } else if (StandardOutputReaderGone()) {
    // A reader that stopped early (`| head`) ends the program quietly, as it ends any filter.
    report.ok = false;
  } else {
    report.Fail("cannot write to standard output");
  }
}

bool Destination::WriteWhole(std::string_view bytes, PictureReport& report) {
  if (!Open(report)) return false;
  Take(bytes);  // a failed write is said by Commit
  return Commit(report);
}

bool WriteResult(const fs::path& target, std::string_view bytes) {
  PictureReport report;
  Destination out(target);
  const bool written = out.WriteWhole(bytes, report);
  std::fwrite(report.err.data(), 1, report.err.size(), stderr);
  return written;
}

bool EncodedText::Take(std::string_view chunk) {
  if (!utf8_) return sink_.Take(chunk);
  converted_.assign(chunk);
  converted_ = AnsiToUtf8(converted_);
  return sink_.Take(converted_);
}

}  // namespace ty::tool
