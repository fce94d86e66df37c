#pragma once
// One picture's work: its file read and its header judged, its result made into its destination, its
// end (the pixels of no entry reported, --strict's refusal) said.

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/conversion.h"
#include "core/picture_colors.h"
#include "core/picture_error.h"
#include "core/picture_source.h"
#include "core/scan.h"
#include "tools/ty-convert/destination.h"
#include "tools/ty-convert/files.h"
#include "tools/ty-convert/messages.h"

namespace ty::tool {

// The picture as messages name it ("-" is read from standard input, which has no file name).
std::filesystem::path NamedInMessages(const std::filesystem::path& path);

// A picture's file opened and its header read: the source the conversions read its rows from.
struct OpenedPicture {
  FileBytes file;
  std::filesystem::path named;  // as messages name it
  std::unique_ptr<PictureSource> source;

  // The picture's file (or standard input, for "-") opened and its header read, PNG or BMP as its first
  // bytes say; false with the reason in the report. Read kAsNeeded, a picture's rows are read a band at
  // a time where they can be.
  bool Open(const std::filesystem::path& path, PictureReport& report,
            FileBytes::Reading reading = FileBytes::Reading::kAsNeeded);
  // The report's message for a picture the readers refuse.
  void FailUnread(PictureError error, PictureReport& report) const;
};

// One picture from its file to its text file (or standard output, or its listing).
void ProcessPicture(const Batch& batch, const std::filesystem::path& path, PictureReport& report);

// The picture converted with the settings and the matching options (text, or --format's CSV or JSON),
// handed to `sink` a chunk at a time as it is made (a text in --encoding's bytes), the pixels of no entry
// found into `unmatched` unless it is null.
SinkOutcome ConvertInto(const Options& options, const ConversionSettings& settings, PictureSource& source,
                        TextSink& sink, UnmatchedPixels* unmatched);

// The picture's text into `sink` (ConvertInto); false with the reason in the report when the picture
// cannot be read (also when it is found damaged part-way, after the sink has had part of the text). A
// sink that refuses a chunk ends the conversion early, and that is no failure here.
bool PictureTextTo(const Options& options, const ConversionSettings& settings,
                   const std::filesystem::path& path, TextSink& sink, PictureReport& report);

// The source's colours counted into `counter`, a band of rows at a time where it can be read so; the
// source's error, or kNone.
PictureError CountSourceColors(PictureSource& source, ColorCounter& counter);

// The picture's colours (CountColors' order), counted as its rows are decoded; false with the reason
// in the report.
bool CountPictureColors(const std::filesystem::path& path, std::vector<ColorUse>& uses,
                        PictureReport& report);

}  // namespace ty::tool
