/*
 * Reads palette files of five formats into 0xRRGGBB colours. DetectPaletteFormat looks first at
 * the content: a RIFF signature in the raw bytes, then, once any UTF-8 byte order mark is dropped,
 * the first non-blank line. Only when that line decides nothing does it fall back on the file
 * name's extension, and finally on hex. ReadPalette splits the text into numbered lines and hands
 * them to one reader, or hands the raw bytes to the RIFF reader. Each reader stops at the first
 * bad row with its error, and ReadPalette then keeps either colours or an error, never both.
 */
#include "core/palette_file.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <optional>

#include "core/enum_names.h"

namespace ty {
namespace {

// The UTF-8 byte order mark, dropped from the front of a text palette before its lines are read;
// the RIFF test runs before it is dropped.
constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";

struct Line {
  int number = 0;
  std::string_view text;  // without its line end (LF, CR LF or a lone CR)
};

// Lines numbered from 1, split at LF, at CR LF (one line end) or at a lone CR. A final line end
// adds no empty line, but blank lines between rows are kept and numbered: "a\r\n\nb\n" gives 1
// "a", 2 "", 3 "b".
std::vector<Line> SplitLines(std::string_view bytes) {
  std::vector<Line> lines;
  size_t start = 0;
  int number = 1;
  while (start < bytes.size()) {
    size_t end = bytes.find_first_of("\r\n", start);
    if (end == std::string_view::npos) end = bytes.size();
    lines.push_back(Line{number++, bytes.substr(start, end - start)});
    if (end < bytes.size() && bytes[end] == '\r' && end + 1 < bytes.size() && bytes[end + 1] == '\n') ++end;
    start = end + 1;
  }
  return lines;
}

// CR and LF are not blanks here, since SplitLines has already cut the lines at them.
bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f'; }

std::string_view Trim(std::string_view text) {
  while (!text.empty() && IsSpace(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsSpace(text.back())) text.remove_suffix(1);
  return text;
}

bool StartsWith(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && text.substr(0, prefix.size()) == prefix;
}

bool IsHexDigits(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
  });
}

// The caller must pass only hex digits; `c | 0x20` lowercases a letter, so "1aF" gives 0x1AF.
uint32_t HexValue(std::string_view text) {
  uint32_t value = 0;
  for (char c : text) {
    const int digit = c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10;
    value = value << 4 | static_cast<uint32_t>(digit);
  }
  return value;
}

std::string LineError(int number, const std::string& what) {
  return "line " + std::to_string(number) + ": " + what;
}

// The next whitespace-separated word of text, taken off its front.
std::string_view NextWord(std::string_view& text) {
  text = Trim(text);
  size_t end = 0;
  while (end < text.size() && !IsSpace(text[end])) ++end;
  const std::string_view word = text.substr(0, end);
  text.remove_prefix(end);
  return word;
}

// Three channel values "R G B" off the front of text; false with the error set.
bool ReadChannels(std::string_view& text, int lineNumber, uint32_t& rgb, std::string& error) {
  rgb = 0;
  for (int channel = 0; channel < 3; ++channel) {
    const std::string_view word = NextWord(text);
    const bool negative = !word.empty() && word[0] == '-';
    const std::string_view digits = negative ? word.substr(1) : word;
    if (digits.empty() || digits.find_first_not_of("0123456789") != std::string_view::npos) {
      error = LineError(lineNumber, word.empty()
                                        ? "expected three numbers R G B"
                                        : "'" + std::string(word) + "' is not a number (expected R G B)");
      return false;
    }
    // The length test runs before std::stoi, so stoi never sees more than three digits and cannot
    // overflow; it also refuses a padded value such as 0255.
    if (negative || digits.size() > 3 || std::stoi(std::string(digits)) > 255) {
      error = LineError(lineNumber, std::string(word) + " is outside 0-255");
      return false;
    }
    // Channels fill from the top byte down: "255 128 0" gives 0xFF8000.
    rgb = rgb << 8 | static_cast<uint32_t>(std::stoi(std::string(digits)));
  }
  return true;
}

PaletteReadResult ReadGimp(const std::vector<Line>& lines) {
  PaletteReadResult result;
  for (const Line& line : lines) {
    const std::string_view text = Trim(line.text);
    if (line.number == 1) {
      if (text != "GIMP Palette") {
        result.error = LineError(1, "expected the header 'GIMP Palette'");
        return result;
      }
      continue;
    }
    if (text.empty() || text[0] == '#' || StartsWith(text, "Name:") || StartsWith(text, "Columns:")) continue;
    std::string_view rest = line.text;
    PaletteColor color;
    if (!ReadChannels(rest, line.number, color.rgb, result.error)) return result;
    if (!rest.empty() && !IsSpace(rest.front())) {
      result.error = LineError(line.number, "expected R G B and a name");
      return result;
    }
    // The name is what follows the third number, with outer blanks trimmed; double quotes around
    // it are kept as written.
    color.name = std::string(Trim(rest));
    color.line = line.number;
    result.colors.push_back(std::move(color));
  }
  return result;
}

// Rows are six hex digits, with or without a leading '#'; blank lines and ';' comments are
// skipped, and "#FF8000" gives 0xFF8000.
PaletteReadResult ReadHex(const std::vector<Line>& lines) {
  PaletteReadResult result;
  for (const Line& line : lines) {
    std::string_view text = Trim(line.text);
    if (text.empty() || text[0] == ';') continue;
    if (text[0] == '#') text.remove_prefix(1);
    if (text.size() != 6 || !IsHexDigits(text)) {
      result.error = LineError(
          line.number, "expected a colour RRGGBB or #RRGGBB, not '" + std::string(Trim(line.text)) + "'");
      return result;
    }
    result.colors.push_back(PaletteColor{HexValue(text), {}});
  }
  return result;
}

PaletteReadResult ReadPaintNet(const std::vector<Line>& lines) {
  PaletteReadResult result;
  for (const Line& line : lines) {
    const std::string_view text = Trim(line.text);
    if (text.empty() || text[0] == ';') continue;
    if (text.size() != 8 || !IsHexDigits(text)) {
      result.error = LineError(line.number, "expected a colour AARRGGBB, not '" + std::string(text) + "'");
      return result;
    }
    // The top byte is the alpha and is dropped: "80FF0000" gives 0xFF0000.
    result.colors.push_back(PaletteColor{HexValue(text) & 0xFFFFFFu, {}});
  }
  return result;
}

PaletteReadResult ReadJasc(const std::vector<Line>& lines) {
  PaletteReadResult result;
  // Past the end of the file a line reads as empty, so a file too short for its header fails a
  // header check instead of indexing out of range.
  const auto lineText = [&](size_t i) { return i < lines.size() ? Trim(lines[i].text) : std::string_view(); };
  if (lineText(0) != "JASC-PAL") {
    result.error = LineError(1, "expected the header 'JASC-PAL'");
    return result;
  }
  if (lineText(1) != "0100") {
    result.error = LineError(2, "expected the version '0100'");
    return result;
  }
  const std::string_view countText = lineText(2);
  // At most five digits keeps std::stoi within int.
  if (countText.empty() || countText.size() > 5 ||
      countText.find_first_not_of("0123456789") != std::string_view::npos) {
    result.error = LineError(3, "expected the number of colours");
    return result;
  }
  const int count = std::stoi(std::string(countText));
  // Rows start at the fourth line; blank lines are skipped and not counted.
  for (size_t i = 3; i < lines.size(); ++i) {
    if (Trim(lines[i].text).empty()) continue;
    std::string_view rest = lines[i].text;
    PaletteColor color;
    if (!ReadChannels(rest, lines[i].number, color.rgb, result.error)) return result;
    if (!Trim(rest).empty()) {
      result.error = LineError(lines[i].number, "expected R G B only");
      return result;
    }
    result.colors.push_back(color);
  }
  if (static_cast<int>(result.colors.size()) != count) {
    result.error = LineError(3, "the file says " + std::to_string(count) + " colours but holds " +
                                    std::to_string(result.colors.size()));
    result.colors.clear();
  }
  return result;
}

// Four bytes at `at`, least significant first: 10 00 00 00 gives 16. The caller makes sure the
// four bytes are there.
uint32_t Le32(std::string_view bytes, size_t at) {
  uint32_t value = 0;
  for (int i = 3; i >= 0; --i)
    value = value << 8 | static_cast<unsigned char>(bytes[at + static_cast<size_t>(i)]);
  return value;
}

uint32_t Le16(std::string_view bytes, size_t at) {
  return static_cast<unsigned char>(bytes[at]) |
         static_cast<uint32_t>(static_cast<unsigned char>(bytes[at + 1])) << 8;
}

// "RIFF", a 4-byte size that is not checked, then the form type "PAL ".
bool IsRiff(std::string_view bytes) {
  return bytes.size() >= 12 && bytes.substr(0, 4) == "RIFF" && bytes.substr(8, 4) == "PAL ";
}

// A RIFF palette: chunks after "PAL ", the "data" one a LOGPALETTE (version, count, then R G B flags).
PaletteReadResult ReadRiff(std::string_view bytes) {
  PaletteReadResult result;
  size_t at = 12;
  // Each chunk is a 4-byte id and a 4-byte little-endian size, followed by its body.
  while (at + 8 <= bytes.size()) {
    const std::string_view id = bytes.substr(at, 4);
    const uint32_t size = Le32(bytes, at + 4);
    const size_t body = at + 8;
    // Comparing with the bytes left after the body's start cannot overflow the way body + size
    // could; a chunk running past the end stops the walk.
    if (size > bytes.size() - body) break;
    if (id == "data") {
      if (size < 4) break;
      // The body starts with a 2-byte version and then the 2-byte count; each entry takes 4 bytes,
      // so 2 colours need a size of at least 12.
      const uint32_t count = Le16(bytes, body + 2);
      if (4 + 4 * static_cast<size_t>(count) > size) {
        result.error =
            "the RIFF palette's data chunk is shorter than its " + std::to_string(count) + " colours";
        return result;
      }
      for (uint32_t i = 0; i < count; ++i) {
        const size_t entry = body + 4 + 4 * static_cast<size_t>(i);
        // The fourth byte of each entry, its flags, is not read.
        const uint32_t rgb = static_cast<uint32_t>(static_cast<unsigned char>(bytes[entry])) << 16 |
                             static_cast<uint32_t>(static_cast<unsigned char>(bytes[entry + 1])) << 8 |
                             static_cast<unsigned char>(bytes[entry + 2]);
        result.colors.push_back(PaletteColor{rgb, {}});
      }
      // A count of 0 returns no colours and no error here; ReadPalette turns that into its
      // no-colour error.
      return result;
    }
    // An odd size is followed by one pad byte, so 5 bytes of body move `at` by 14.
    at = body + size + (size & 1);
  }
  result.error = "the RIFF palette has no complete data chunk";
  return result;
}

// Only a dot after the last slash or backslash counts, and the result is lowercased ASCII:
// "a/b.GPL" gives "gpl", "x.d/file" gives "".
std::string Extension(std::string_view fileName) {
  const size_t dot = fileName.rfind('.');
  const size_t slash = fileName.find_last_of("/\\");
  if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash)) return {};
  std::string extension(fileName.substr(dot + 1));
  for (char& c : extension) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
  return extension;
}

constexpr EnumName<PaletteFormat> kFormatNames[] = {{PaletteFormat::kGimp, "gpl"},
                                                    {PaletteFormat::kHex, "hex"},
                                                    {PaletteFormat::kJasc, "pal"},
                                                    {PaletteFormat::kPaintNet, "paintnet"},
                                                    {PaletteFormat::kRiff, "riff"}};

}  // namespace

std::string_view PaletteFormatName(PaletteFormat format) { return NameOf(kFormatNames, format); }

std::optional<PaletteFormat> PaletteFormatNamed(std::string_view name) {
  return ValueNamed(kFormatNames, name);
}

// Only the first non-blank line is looked at, and the order of the tests matters. A ';' line means
// Paint.NET, eight hex digits mean Paint.NET, six digits with or without '#' mean hex, and
// anything else breaks out to the extension.
PaletteFormat DetectPaletteFormat(std::string_view bytes, std::string_view fileName) {
  if (IsRiff(bytes)) return PaletteFormat::kRiff;
  if (StartsWith(bytes, kUtf8Mark)) bytes.remove_prefix(kUtf8Mark.size());
  const std::vector<Line> lines = SplitLines(bytes);
  for (const Line& line : lines) {
    const std::string_view text = Trim(line.text);
    if (text.empty()) continue;
    if (text == "GIMP Palette") return PaletteFormat::kGimp;
    if (text == "JASC-PAL") return PaletteFormat::kJasc;
    if (text[0] == ';') return PaletteFormat::kPaintNet;
    if (text.size() == 8 && IsHexDigits(text)) return PaletteFormat::kPaintNet;
    if (IsHexDigits(text[0] == '#' ? text.substr(1) : text) && text.size() == (text[0] == '#' ? 7u : 6u))
      return PaletteFormat::kHex;
    break;
  }
  // The extension decides only when the content did not, and an unknown or missing one means hex.
  const std::string extension = Extension(fileName);
  if (extension == "gpl") return PaletteFormat::kGimp;
  if (extension == "pal") return PaletteFormat::kJasc;
  if (extension == "txt") return PaletteFormat::kPaintNet;
  return PaletteFormat::kHex;
}

PaletteReadResult ReadPalette(std::string_view bytes, std::string_view fileName) {
  const PaletteFormat format = DetectPaletteFormat(bytes, fileName);
  PaletteReadResult result;
  if (format == PaletteFormat::kRiff) {
    result = ReadRiff(bytes);
  } else {
    // DetectPaletteFormat dropped the mark from its own copy of the view, so it is dropped again
    // here.
    if (StartsWith(bytes, kUtf8Mark)) bytes.remove_prefix(kUtf8Mark.size());
    const std::vector<Line> lines = SplitLines(bytes);
    switch (format) {
      case PaletteFormat::kGimp:
        result = ReadGimp(lines);
        break;
      case PaletteFormat::kJasc:
        result = ReadJasc(lines);
        break;
      case PaletteFormat::kPaintNet:
        result = ReadPaintNet(lines);
        break;
      default:
        result = ReadHex(lines);
        break;
    }
  }
  // An error outweighs any colours read before it, so a caller gets a whole palette or none.
  if (result.error.empty() && result.colors.empty()) result.error = "the palette holds no colour";
  if (!result.error.empty()) result.colors.clear();
  return result;
}

}  // namespace ty
