#include "core/picture_error.h"

#include <iterator>
#include <utility>

namespace ty {

// ty-convert prints these inside its messages; scripts may match them, so the older ones never change.
// In the order of the kinds.
constexpr std::string_view kNames[] = {
    "none",        "too short", "bad header",           "truncated",
    "unsupported", "too large", "cannot open the file", "cannot read the file"};

std::string_view PictureErrorName(PictureError e) {
  const auto index = static_cast<size_t>(e);
  return index < std::size(kNames) ? kNames[index] : "unknown";
}

std::string_view PictureErrorReason(PictureError e, std::string_view detail) {
  return detail.empty() ? PictureErrorName(e) : detail;
}

PictureReadResult RefusePicture(PictureError error, std::string detail) {
  PictureReadResult result;
  result.error = error;
  result.detail = std::move(detail);
  return result;
}

}  // namespace ty
