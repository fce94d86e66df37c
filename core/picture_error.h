#pragma once
// Why a picture was refused: one kind for every reader (BMP, PNG) and for the file itself, and the
// one way to make a refused result.

#include <string>
#include <string_view>

#include "core/image.h"

namespace ty {

enum class PictureError {
  kNone = 0,
  kTooShort,     // too few bytes to hold even the format's first header
  kBadHeader,    // a header or structure the format does not define, or damaged data
  kTruncated,    // the file ends before the picture does
  kUnsupported,  // a form of the format this program does not read
  kTooLarge,     // more than kMaxPicturePixels pixels, or more memory than the process can get
  kCannotOpen,   // the file itself cannot be opened: missing, locked or not permitted
  kCannotRead,   // the file opened, but its bytes cannot be read
};

// A short English phrase for the kind, as ty-convert reports it.
std::string_view PictureErrorName(PictureError e);

// Why the picture was refused, as ty-convert reports it: the reader's own words when it has them
// (`detail`), otherwise the kind's phrase.
std::string_view PictureErrorReason(PictureError e, std::string_view detail);

struct PictureReadResult {
  Image image;  // empty unless error == kNone
  PictureError error = PictureError::kNone;
  // What is wrong in plain words, when the reader knows without extra work: which part of the file
  // and how (e.g. "bad CRC of the IDAT chunk at byte 57", "unsupported: 2 bits per pixel"); empty
  // otherwise. Shown to a user in place of the kind's phrase, so it says the kind too where that
  // helps ("truncated ...", "too large: ...").
  std::string detail;
  // kCannotOpen, kCannotRead: the system's error number, for a message in the system's own words.
  unsigned long systemError = 0;
  bool ok() const { return error == PictureError::kNone; }
};

PictureReadResult RefusePicture(PictureError error, std::string detail = {});

}  // namespace ty
