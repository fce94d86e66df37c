#pragma once
// Where every result of ty-convert goes (a picture's text, CSV, JSON or chart, a rendered picture, a
// palette file, a TY.ini, the --unmatched file): standard output, the file -o names, or NAME.ext
// beside the input or in the folder -o names. A file is written whole or not at all through
// OutputFile; each way a write fails is said in one message.

#include <filesystem>
#include <string>
#include <string_view>

#include "core/scan.h"
#include "core/settings_model.h"
#include "tools/ty-convert/files.h"
#include "tools/ty-convert/messages.h"
#include "tools/ty-convert/options.h"

namespace ty::tool {

// What every picture of a run shares: the options, the settings read once, whether -o names a folder.
struct Batch {
  const Options& options;
  const ConversionSettings& settings;
  bool outputIsFolder = false;
};

// Where an input's result goes when neither -o nor several inputs say.
enum class Alone { kStandardOutput, kBeside };

// Where the result of `input` goes, named NAME`extension` beside it or in -o's folder; empty: standard
// output (-o -, or one input with no -o when `alone` says so).
std::filesystem::path TargetOf(const Options& options, bool outputIsFolder,
                               const std::filesystem::path& input, std::string_view extension, Alone alone);

// Where a picture's converted text (CSV, JSON) goes.
std::filesystem::path TargetOf(const Batch& batch, const std::filesystem::path& picture);

// One result's way out, a chunk at a time: Open, Take as often as there are bytes, then Commit (or
// Abort). A file gets its bytes whole at Commit or not at all; standard output gets them as they come,
// unless held: then nothing is written before Commit, since what has gone to standard output cannot be
// taken back.
class Destination final : public TextSink {
 public:
  // `target` empty: standard output.
  explicit Destination(std::filesystem::path target) : target_(std::move(target)) {}
  Destination(const Destination&) = delete;
  Destination& operator=(const Destination&) = delete;

  bool ToStandardOutput() const { return target_.empty(); }
  // Standard output keeps what it takes until Commit (a file always does).
  void Hold() { held_ = ToStandardOutput(); }

  // False with the reason in the report.
  bool Open(PictureReport& report);
  // False once a write has failed; the bytes that follow are not written.
  bool Take(std::string_view bytes) override;
  // Puts the bytes in place; false, with the reason in the report, when any step failed.
  bool Commit(PictureReport& report);
  // Nothing more is written: a file stays as it was; what has gone to standard output stays.
  void Abort();

  // A write that failed while the bytes were taken: the destination given up and the reason said.
  void Fail(PictureReport& report);

  // Open, Take and Commit of bytes made whole.
  bool WriteWhole(std::string_view bytes, PictureReport& report);

 private:
  const std::filesystem::path target_;
  bool held_ = false;
  bool failed_ = false;
  std::string heldBytes_;
  OutputFile file_;
  std::string reason_;
};

// The bytes written to `target` (empty: standard output) whole; false, the reason said on standard
// error, when they could not be.
bool WriteResult(const std::filesystem::path& target, std::string_view bytes);

// A text converted into `sink` in the encoding asked for: the ANSI code page's bytes as they are, or
// UTF-8 (a chunk ends between two symbols, so each converts on its own).
class EncodedText final : public TextSink {
 public:
  EncodedText(TextSink& sink, bool utf8) : sink_(sink), utf8_(utf8) {}
  bool Take(std::string_view chunk) override;

 private:
  TextSink& sink_;
  const bool utf8_;
  std::string converted_;
};

}  // namespace ty::tool
