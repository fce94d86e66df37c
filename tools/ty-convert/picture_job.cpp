#include "tools/ty-convert/picture_job.h"

#include <cstdio>
#include <string>

#include "core/batch_convert.h"
#include "core/bmp_reader.h"
#include "tools/png/png_reader.h"
#include "tools/ty-convert/files.h"
#include "tools/ty-convert/listing.h"

namespace fs = std::filesystem;

namespace ty::tool {
namespace {

bool OpenPicture(const fs::path& path, FileBytes& bytes, PictureReport& report) {
  std::string reason;
  if (bytes.Open(path, reason)) return true;
  report.Fail(DisplayName(path) + ": cannot open: " + reason);
  return false;
}

void FailUnread(const fs::path& path, bool png, PictureError error, PictureReport& report) {
  report.Fail(DisplayName(path) + (png ? ": not a PNG picture" : ": not a BMP picture") + " ty-convert reads (" +
              std::string(PictureErrorName(error)) + ")");
}

bool DecodePicture(const fs::path& path, const FileBytes& bytes, Image& picture, PictureReport& report) {
  const bool png = LooksLikePng(bytes.data(), bytes.size());
  PictureReadResult read = png ? ReadPng(bytes.data(), bytes.size()) : ReadBmp(bytes.data(), bytes.size());
  if (!read.ok() || read.image.Empty()) {
    FailUnread(path, png, read.error, report);
    return false;
  }
  picture = std::move(read.image);
  return true;
}

}  // namespace

bool ReadPicture(const fs::path& path, Image& picture, PictureReport& report) {
  FileBytes bytes;
  return OpenPicture(path, bytes, report) && DecodePicture(path, bytes, picture, report);
}

void ProcessPicture(const Batch& batch, const fs::path& path, PictureReport& report) {
  std::string bytes;
  {
    FileBytes file;
    if (!OpenPicture(path, file, report)) return;
    // A BMP picture is converted as it is decoded, a few rows at a time, unless it has to be whole.
    BandedResult banded = BandedResult::kNeedsWholePicture;
    if (!batch.options.listColors && !LooksLikePng(file.data(), file.size())) {
      PictureError error = PictureError::kNone;
      banded = ConvertBmpToSavedText(file.data(), file.size(), batch.settings, bytes, error);
      if (banded == BandedResult::kRefused) {
        FailUnread(path, false, error, report);
        return;
      }
    }
    if (banded == BandedResult::kNeedsWholePicture) {
      Image picture;
      if (!DecodePicture(path, file, picture, report)) return;
      if (batch.options.listColors) {
        ListColors(path, picture, batch.settings, batch.options.utf8, report.out);
        return;
      }
      ConvertToSavedText(picture, batch.settings, bytes);
    }
  }  // the picture's memory goes back before the text is written
  if (batch.options.utf8) bytes = AnsiToUtf8(bytes);

  const fs::path target = TargetOf(batch, path);
  if (target.empty()) {
    if (std::fwrite(bytes.data(), 1, bytes.size(), stdout) != bytes.size() || std::fflush(stdout) != 0) {
      report.Fail("cannot write to standard output");
    }
    return;
  }
  std::string reason;
  if (!WriteFileReplacing(target, bytes, reason)) report.Fail(DisplayName(target) + ": cannot write: " + reason);
}

}  // namespace ty::tool
