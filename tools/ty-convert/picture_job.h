#pragma once
// One picture's work: its file read, decoded and converted, its text written.

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/image.h"
#include "core/picture_colors.h"
#include "core/picture_error.h"
#include "core/picture_source.h"
#include "core/scan.h"
#include "tools/ty-convert/batch.h"
#include "tools/ty-convert/files.h"
#include "tools/ty-convert/messages.h"

namespace ty::tool {

// The picture as messages name it ("-" is read from standard input, which has no file name).
std::filesystem::path NamedInMessages(const std::filesystem::path& path);

// One picture from its file to its text file (or standard output, or its listing).
void ProcessPicture(const Batch& batch, const std::filesystem::path& path, PictureReport& report);

// The picture's file (or standard input, for "-") read; false with the reason in the report.
bool OpenPicture(const std::filesystem::path& path, FileBytes& bytes, PictureReport& report,
                 FileBytes::Reading reading = FileBytes::Reading::kWhole);

// The bytes' picture as a conversion reads it, PNG or BMP as its first bytes say, its header read;
// nothing (the reason in the report) when it is refused. `path` as messages name it.
std::unique_ptr<PictureSource> OpenSource(const std::filesystem::path& path, FileBytes& bytes,
                                          PictureReport& report);

// The report's message for a picture the readers refuse (`path` as messages name it).
void FailUnread(const std::filesystem::path& path, const FileBytes& bytes, PictureError error,
                const std::string& detail, PictureReport& report);
// The picture converted with the settings and the matching options, the bytes of its text file
// (UTF-8 with --encoding utf-8) handed to `sink` a chunk at a time as they are made, the picture read
// a band at a time where it can be; false with the reason in the report when the picture cannot be
// read (also when it is found damaged part-way, after the sink has had part of the text). A sink that
// refuses a chunk ends the conversion early, and that is no failure here.
bool PictureTextTo(const Options& options, const ConversionSettings& settings,
                   const std::filesystem::path& path, TextSink& sink, PictureReport& report);

// The source's colours counted into `counter`, a band of rows at a time where it can be read so; the
// source's error, or kNone.
PictureError CountSourceColors(PictureSource& source, ColorCounter& counter);

// The picture's colours (CountColors' order), counted as its rows are decoded; false with the reason
// in the report.
bool CountPictureColors(const std::filesystem::path& path, std::vector<ColorUse>& uses, PictureReport& report);

}  // namespace ty::tool
