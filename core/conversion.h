#pragma once
// The one conversion of a picture into text, for the program's window and for the batch tool: the
// settings checked, the picture read in bands or whole and shrunk to its working size, its rows
// scanned. It goes in steps so that a front end does its own part between them (the window sets
// its progress bar to the working picture's rows and its text before the scan):
//
//   Conversion conversion(settings);
//   if (conversion.Misconfigured()) ...   refused: no picture is converted with these settings
//   conversion.Prepare(source)            the source's refusal, or the working picture made
//   conversion.WorkingSize()
//   conversion.Scan(listener, text, pointsPerCall)
//
// The program matches colours exactly; the batch tool may match each pixel to the nearest palette
// colour and ask which pixels of the working picture map to no entry.

#include <cstdint>
#include <string>
#include <vector>

#include "core/bmp_reader.h"
#include "core/image.h"
#include "core/picture_colors.h"
#include "core/picture_source.h"
#include "core/reduce.h"
#include "core/scan.h"
#include "core/settings_model.h"

namespace ty {

// A pixel of the working picture (x and y from 0 at its top left) that maps to no palette entry.
struct UnmatchedPixel {
  int32_t x = 0;
  int32_t y = 0;
  uint32_t color = 0;   // 0x00BBGGRR, without the top byte
  int nearest = -1;     // the nearest entry that takes part (0-based), -1: none takes part
  double distance = 0;  // to it, in the rule's metric
};

// The pixels that map to no entry: all of them counted, the first listLimit of them listed in the
// order of the rows.
struct UnmatchedPixels {
  size_t listLimit = SIZE_MAX;
  uint64_t count = 0;
  std::vector<UnmatchedPixel> listed;

  // Counts the pixel at x, y of `color`, and lists it while the list has room, with its nearest
  // entry: `resolve()` gives its ResolvedColor, asked only for a pixel that is listed.
  template <typename Resolve>
  void Note(int32_t x, int32_t y, uint32_t color, const Resolve& resolve) {
    ++count;
    if (listed.size() >= listLimit) return;
    const ResolvedColor& resolved = resolve();
    listed.push_back(UnmatchedPixel{x, y, color, resolved.nearest, resolved.distance});
  }
};

// What became of a picture converted into a sink: the source may have found its file damaged part-way
// (after the sink had part of it), or the sink may have refused a chunk (a full disk: nothing more was
// converted).
struct SinkOutcome {
  PictureError source = PictureError::kNone;
  bool refused = false;

  bool Whole() const { return source == PictureError::kNone && !refused; }
};

class Conversion {
 public:
  // The settings must stay, unchanged, until the scan has returned.
  explicit Conversion(const ConversionSettings& settings, const ColorMatchRule& rule = ColorMatchRule());
  Conversion(const Conversion&) = delete;
  Conversion& operator=(const Conversion&) = delete;

  // Compression switched on without a direction, the one configuration the program refuses. Asked
  // before the first picture (a batch asks once for all of them); Prepare and Scan expect settings
  // that pass.
  bool Misconfigured() const;

  // Reads the source as far as the scan needs it, once: a source that can be decoded in bands is left
  // to the scan, which shrinks its rows as they come (core/working_rows.h); otherwise the whole picture
  // is read (in place when it is in memory) and shrunk as the settings say. The source's refusal, or kNone.
  // The source must stay until the scan has returned.
  PictureError Prepare(PictureSource& source);

  // Prepare with the picture read whole even from a source that could be decoded in bands: for a
  // front end that keeps the working picture's own pixels.
  PictureError PrepareWhole(PictureSource& source);

  // What Prepare left for the scan: the source, decoded in bands as the rows are read, or (when that
  // is null) the working picture.
  PictureSource* Bands() const { return bands_; }
  const Image& Working() const { return *working_; }
  // The working picture's pixels, taken from it where the conversion made the picture itself (the
  // working picture is then no more).
  std::vector<uint32_t> TakeWorkingPixels();

  // The size of the picture the scan reads (after Prepare): its rows are the progress bar's steps.
  PictureSize WorkingSize() const { return size_; }

  // The scan of the prepared picture with the palette and colour count of the settings (core/scan.h:
  // the listener's points, the text, the outcome).
  ScanOutcome Scan(ScanListener& listener, std::string& text, uint32_t pointsPerCall);

  // The same scan with its text given to a sink as it is made (core/scan.h), so that the text is never
  // held whole.
  ScanOutcome Scan(ScanListener& listener, TextSink& sink, uint32_t pointsPerCall);

  // The bytes of the saved text file (core/text_output.h) into the sink, with nobody to stop the scan
  // and no messages to process. The scan stops early, and the sink takes no more, once the source has
  // found its file damaged part-way or the sink has refused a chunk.
  SinkOutcome SaveTo(TextSink& sink);

  // Why the source could not give the rows the scan read (PictureSource::DecodeError), or kNone.
  PictureError SourceError() const { return bands_ != nullptr ? bands_->DecodeError() : PictureError::kNone; }

  // Asked before the scan: the scan finds the pixels that map to no entry into `unmatched` (which
  // must stay until it has returned), with the nearest entry of each; all of them when it runs to
  // the end, as far as it went when it is stopped.
  void FindUnmatched(UnmatchedPixels& unmatched) { unmatched_ = &unmatched; }

 private:
  template <typename Text>
  ScanOutcome ScanInto(ScanListener& listener, Text& text, uint32_t pointsPerCall);
  PictureError ReadWorking(PictureSource& source);

  const ConversionSettings& settings_;
  const ColorMatchRule rule_;
  UnmatchedPixels* unmatched_ = nullptr;
  PictureSource* bands_ = nullptr;  // the source, when the scan decodes it in bands
  const Image* working_ = nullptr;  // otherwise the working picture
  Image decoded_;                   // the whole picture, when the source had to decode it
  Image reduced_;                   // the working picture, when the settings shrink
  PictureSize size_;
};

// The bytes of the saved text file (core/text_output.h) of a picture converted to the end with
// settings that are not misconfigured, made in place: the whole file is reserved before the scan
// writes the text into it, so nothing is copied. The source's refusal (and no bytes), or kNone.
PictureError ConvertToSavedText(const ConversionSettings& settings, PictureSource& source,
                                std::string& bytes);

// The same with the colours matched by the rule, and with the pixels that map to no entry found into
// `unmatched` unless it is null.
PictureError ConvertToSavedText(const ConversionSettings& settings, const ColorMatchRule& rule,
                                PictureSource& source, std::string& bytes, UnmatchedPixels* unmatched);

}  // namespace ty
