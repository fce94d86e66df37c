#include "core/picture_error.h"

#include <utility>

namespace ty {

// ty-convert prints these inside its messages; scripts may match them, so the older ones never change.
std::string_view PictureErrorName(PictureError e) {
  switch (e) {
    case PictureError::kNone:
      return "none";
    case PictureError::kTooShort:
      return "too short";
    case PictureError::kBadHeader:
      return "bad header";
    case PictureError::kTruncated:
      return "truncated";
    case PictureError::kUnsupported:
      return "unsupported";
    case PictureError::kTooLarge:
      return "too large";
    case PictureError::kCannotOpen:
      return "cannot open the file";
    case PictureError::kCannotRead:
      return "cannot read the file";
  }
  return "unknown";
}

PictureReadResult RefusePicture(PictureError error, std::string detail) {
  PictureReadResult result;
  result.error = error;
  result.detail = std::move(detail);
  return result;
}

}  // namespace ty
