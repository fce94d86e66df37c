#pragma once
// The bytes of a saved text file.

#include <string>
#include <string_view>

namespace ty {

// What a saved file has after the text.
inline constexpr std::string_view kSavedTextEnd = "\r\n";

// The text as the text area holds it (bytes of the ANSI code page), followed by CR LF; no
// byte-order mark, no conversion.
inline std::string SavedTextBytes(std::string_view text) {
  std::string bytes;
  bytes.reserve(text.size() + kSavedTextEnd.size());
  bytes.append(text);
  bytes.append(kSavedTextEnd);
  return bytes;
}

}  // namespace ty
