#pragma once
// Code page 1251, the ANSI code page of the program's user data, to and from UTF-8 (what a Linux
// terminal and most editors speak). Every byte of 1251 has a character; 0x98, which has none of
// its own, stands for U+0098 as Windows maps it, so a round trip never loses a byte.

#include <optional>
#include <string>
#include <string_view>

namespace ty {

std::string Cp1251ToUtf8(std::string_view bytes);

// Nothing when the text is not valid UTF-8 or holds a character code page 1251 cannot hold.
std::optional<std::string> Utf8ToCp1251(std::string_view utf8);

}  // namespace ty
