#pragma once
// Text between Windows' wide characters and the bytes of a code page: by default the ANSI code
// page, in which user data (palette symbols, TY.ini's values, the saved text) is kept.

#include <optional>
#include <string>
#include <string_view>

namespace ty {

constexpr unsigned kAnsiCodePage = 0;  // CP_ACP: the system's ANSI code page, whatever it is

std::wstring WideFromBytes(std::string_view bytes, unsigned codePage = kAnsiCodePage);

// A character the code page cannot hold becomes its nearest look-alike or "?", as Windows
// converts it.
std::string BytesFromWide(std::wstring_view text, unsigned codePage = kAnsiCodePage);

// The text in the ANSI code page with nothing replaced: nothing when a character has no byte
// of its own there (no look-alike is taken).
std::optional<std::string> AnsiBytesExactly(std::wstring_view text);

}  // namespace ty
