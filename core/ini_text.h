#pragma once
// An INI file held in memory and edited the way the Windows private-profile functions edit the
// file on disk, key by key: whatever the program does not know (other sections and keys,
// comments, blank and malformed lines) stays where it is, byte for byte.
//
// Reading follows the profile functions:
//   - lines end at CR LF, at a lone LF or at a lone CR;
//   - a line whose first non-blank byte is '[' and that holds a ']' starts a section; the name
//     is what lies between that '[' and the last ']', trimmed;
//   - any other line holding '=' is a key line: the name is the text before the first '=', the
//     value the text after it, both trimmed; a line with neither is kept but never found;
//   - section and key names compare without regard to case (ASCII and the letters of code page
//     1251); of two sections with the same name only the first is searched, and of two keys with
//     the same name in it only the first is found; lines before the first section belong to none.
// Writing a key replaces its line ("name=value", the name spelled as in the file) when the key
// exists and its value differs; a missing key goes right after the last non-blank line of its
// section; a missing section goes at the end of the text as "[name]" followed by the key line.
// Text() ends every line with CR LF, so a document built from nothing is exactly what
// WritePrivateProfileString writes into a new file.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/profile.h"

namespace ty {

class IniText {
 public:
  IniText() = default;
  static IniText Parse(std::string_view text);

  // The whole document, every line followed by CR LF (an empty document is the empty text).
  std::string Text() const;

  // The value text of a key as it stands after the equals sign, trimmed, quotes and all; nothing
  // when the section or the key is absent.
  std::optional<std::string_view> FindValue(std::string_view section, std::string_view key) const;

  // Sets a key as WritePrivateProfileStringA does. A value cannot span lines: it is cut at its
  // first CR, LF or NUL byte. Section names must not hold ']' and key names must not hold '=',
  // neither may hold a line break: such a name could not be found again.
  void SetValue(std::string_view section, std::string_view key, std::string_view value);

 private:
  struct Section {
    size_t header;  // index of the "[name]" line
    size_t end;     // index one past the section's last line
  };

  std::optional<Section> FindSection(std::string_view name) const;
  std::optional<size_t> FindKeyLine(const Section& section, std::string_view key) const;

  std::vector<std::string> lines_;  // without their line ends
};

// The profile operations over an IniText held elsewhere (the caller keeps it alive).
class IniTextProfile final : public Profile {
 public:
  explicit IniTextProfile(IniText& document) : document_(document) {}

  int32_t ReadInt(std::string_view section, std::string_view key, int32_t fallback) const override;
  std::string ReadString(std::string_view section, std::string_view key,
                         std::string_view fallback) const override;
  void WriteString(std::string_view section, std::string_view key, std::string_view value) override;

 private:
  IniText& document_;
};

}  // namespace ty
