#include "core/ini_text.h"

#include <array>
#include <cstddef>
#include <utility>

namespace ty {

namespace {

// Lower case for ASCII and for the letters of code page 1251, the file's code page: the profile
// functions compare names in Unicode, so "[ЦВЕТА]" and "[цвета]" are one section for them too.
constexpr std::array<unsigned char, 256> MakeFoldTable() {
  std::array<unsigned char, 256> table{};
  for (size_t i = 0; i < table.size(); ++i) table[i] = static_cast<unsigned char>(i);
  for (size_t c = 'A'; c <= 'Z'; ++c) table[c] = static_cast<unsigned char>(c + ('a' - 'A'));
  for (size_t c = 0xC0; c <= 0xDF; ++c) table[c] = static_cast<unsigned char>(c + 0x20);  // А..Я
  // The remaining Cyrillic capitals of the code page, each with its small letter.
  constexpr unsigned char kPairs[][2] = {{0x80, 0x90}, {0x81, 0x83}, {0x8A, 0x9A}, {0x8C, 0x9C},
                                         {0x8D, 0x9D}, {0x8E, 0x9E}, {0x8F, 0x9F}, {0xA1, 0xA2},
                                         {0xA3, 0xBC}, {0xA5, 0xB4}, {0xA8, 0xB8}, {0xAA, 0xBA},
                                         {0xAF, 0xBF}, {0xB2, 0xB3}, {0xBD, 0xBE}};
  for (const auto& pair : kPairs) table[pair[0]] = pair[1];
  return table;
}

constexpr std::array<unsigned char, 256> kFold = MakeFoldTable();

bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (kFold[static_cast<unsigned char>(a[i])] != kFold[static_cast<unsigned char>(b[i])]) return false;
  }
  return true;
}

std::string_view Trim(std::string_view text) {
  size_t begin = 0;
  size_t end = text.size();
  while (begin < end && IsProfileBlank(static_cast<unsigned char>(text[begin]))) ++begin;
  while (end > begin && IsProfileBlank(static_cast<unsigned char>(text[end - 1]))) --end;
  return text.substr(begin, end - begin);
}

struct LineParts {
  enum class Kind { kOther, kSection, kKey };
  Kind kind = Kind::kOther;
  std::string_view name;
  std::string_view value;  // key lines only
};

LineParts Split(std::string_view line) {
  const std::string_view text = Trim(line);
  LineParts parts;
  if (!text.empty() && text.front() == '[') {
    const size_t close = text.rfind(']');
    if (close != std::string_view::npos) {
      parts.kind = LineParts::Kind::kSection;
      parts.name = Trim(text.substr(1, close - 1));
      return parts;
    }
  }
  const size_t equals = text.find('=');
  if (equals == std::string_view::npos) return parts;
  parts.kind = LineParts::Kind::kKey;
  parts.name = Trim(text.substr(0, equals));
  parts.value = Trim(text.substr(equals + 1));
  return parts;
}

std::string KeyLine(std::string_view key, std::string_view value) {
  std::string line(key);
  line += '=';
  line += value;
  return line;
}

}  // namespace

IniText IniText::Parse(std::string_view text) {
  IniText document;
  size_t start = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\r' && text[i] != '\n') continue;
    document.lines_.emplace_back(text.substr(start, i - start));
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    start = i + 1;
  }
  if (start < text.size()) document.lines_.emplace_back(text.substr(start));
  return document;
}

std::string IniText::Text() const {
  size_t size = 0;
  for (const std::string& line : lines_) size += line.size() + 2;
  std::string text;
  text.reserve(size);
  for (const std::string& line : lines_) {
    text += line;
    text += "\r\n";
  }
  return text;
}

std::optional<IniText::Section> IniText::FindSection(std::string_view name) const {
  name = Trim(name);
  for (size_t i = 0; i < lines_.size(); ++i) {
    const LineParts parts = Split(lines_[i]);
    if (parts.kind != LineParts::Kind::kSection || !SameName(parts.name, name)) continue;
    size_t end = i + 1;
    while (end < lines_.size() && Split(lines_[end]).kind != LineParts::Kind::kSection) ++end;
    return Section{i, end};
  }
  return std::nullopt;
}

std::optional<size_t> IniText::FindKeyLine(const Section& section, std::string_view key) const {
  key = Trim(key);
  for (size_t i = section.header + 1; i < section.end; ++i) {
    const LineParts parts = Split(lines_[i]);
    if (parts.kind == LineParts::Kind::kKey && SameName(parts.name, key)) return i;
  }
  return std::nullopt;
}

std::optional<std::string_view> IniText::FindValue(std::string_view section, std::string_view key) const {
  const std::optional<Section> found = FindSection(section);
  if (!found) return std::nullopt;
  const std::optional<size_t> line = FindKeyLine(*found, key);
  if (!line) return std::nullopt;
  return Split(lines_[*line]).value;
}

void IniText::SetValue(std::string_view sectionName, std::string_view keyName, std::string_view valueText) {
  // Copies: the caller may pass views into this very document, which the edit below can move.
  const std::string section(Trim(sectionName));
  const std::string key(Trim(keyName));
  const std::string value(valueText.substr(0, valueText.find_first_of(std::string_view("\0\r\n", 3))));

  const std::optional<Section> found = FindSection(section);
  if (!found) {
    std::string header("[");
    header += section;
    header += ']';
    lines_.push_back(std::move(header));
    lines_.push_back(KeyLine(key, value));
    return;
  }
  if (const std::optional<size_t> line = FindKeyLine(*found, key)) {
    const LineParts parts = Split(lines_[*line]);
    // An unchanged value leaves the line as the user wrote it, spaces and all.
    if (parts.value == value) return;
    lines_[*line] = KeyLine(parts.name, value);
    return;
  }
  // Blank lines that end a section keep separating it from the next one.
  size_t at = found->end;
  while (at > found->header + 1 && Trim(lines_[at - 1]).empty()) --at;
  lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(at), KeyLine(key, value));
}

int32_t IniTextProfile::ReadInt(std::string_view section, std::string_view key, int32_t fallback) const {
  const std::optional<std::string_view> value = document_.FindValue(section, key);
  return value ? ProfileIntFromValue(*value, fallback) : fallback;
}

std::string IniTextProfile::ReadString(std::string_view section, std::string_view key,
                                       std::string_view fallback) const {
  const std::optional<std::string_view> value = document_.FindValue(section, key);
  return value ? ProfileStringFromValue(*value) : std::string(fallback);
}

void IniTextProfile::WriteString(std::string_view section, std::string_view key, std::string_view value) {
  document_.SetValue(section, key, value);
}

}  // namespace ty
