/*
 * Writes the settings' first ColorCount() entries as text palette files. Each writer hands a
 * header and a row formatter to Rows, which refuses settings where any entry has its top byte set
 * and otherwise appends one row per entry. Entry colours are split low byte first into red, green
 * and blue.
 */
#include "core/palette_writer.h"

#include <cstdint>
#include <cstdio>
#include <string_view>
#include <utility>

namespace ty {
namespace {

struct Rgb {
  int r;
  int g;
  int b;
};

// 0x00BBGGRR split low byte first: 0x0000FF gives r 255, g 0, b 0.
Rgb ChannelsOf(uint32_t color) {
  return {static_cast<int>(color & 0xFF), static_cast<int>((color >> 8) & 0xFF),
          static_cast<int>((color >> 16) & 0xFF)};
}

// An entry whose top byte is set matches no pixel; a palette file has no way to say so, and
// writing its low bytes would make a colour that matches, so such settings are refused.
std::string UnwritableEntry(const ConversionSettings& settings) {
  // Reports the 1-based number of the first such entry among the active ones; empty when there is
  // none.
  const int count = ColorCount(settings);
  for (int i = 0; i < count; ++i) {
    if (settings.palette[i].Color > 0xFFFFFFu) {
      return "entry " + std::to_string(i + 1) +
             " has a colour no pixel can have (its top byte is set): no palette file can hold it";
    }
  }
  return {};
}

template <typename Row>
PaletteText Rows(const ConversionSettings& settings, std::string header, Row row) {
  PaletteText result;
  result.error = UnwritableEntry(settings);
  if (!result.error.empty()) return result;
  result.text = std::move(header);
  const int count = ColorCount(settings);
  for (int i = 0; i < count; ++i) result.text += row(settings.palette[i]);
  return result;
}

// Channels are 0-255, so every row format here fits the 32 bytes; "%3d %3d %3d\t" gives at most 12
// characters.
std::string Format(const char* format, const Rgb& c) {
  char line[32];
  std::snprintf(line, sizeof line, format, c.r, c.g, c.b);
  return line;
}

// Checks one end of the text for a space, tab, double quote or the two-byte UTF-8 no-break space
// C2 A0; empty text gives false.
bool IsBlankAtEnd(std::string_view utf8, bool front) {
  if (utf8.empty()) return false;
  const char c = front ? utf8.front() : utf8.back();
  if (c == ' ' || c == '\t' || c == '"') return true;
  constexpr std::string_view kNoBreakSpace = "\xC2\xA0";
  return front ? utf8.substr(0, 2) == kNoBreakSpace
               : utf8.size() >= 2 && utf8.substr(utf8.size() - 2) == kNoBreakSpace;
}

}  // namespace

bool IsPaletteExportFormat(std::string_view name) {
  const std::optional<PaletteFormat> format = PaletteFormatNamed(name);
  return format && *format != PaletteFormat::kRiff;
}

std::string GimpEntryName(const std::string& symbol) {
  if (symbol.empty() || IsBlankAtEnd(symbol, true) || IsBlankAtEnd(symbol, false)) return '"' + symbol + '"';
  return symbol;
}

PaletteText GimpPaletteText(const ConversionSettings& settings, const std::string& paletteName,
                            std::string (*symbolToUtf8)(const std::string& bytes)) {
  std::string header = "GIMP Palette\nName: " + paletteName + "\nColumns: 0\n#\n";
  return Rows(settings, std::move(header), [&](const ColorEntry& entry) {
    return Format("%3d %3d %3d\t", ChannelsOf(entry.Color)) + GimpEntryName(symbolToUtf8(entry.Symbol)) +
           "\n";
  });
}

PaletteText HexPaletteText(const ConversionSettings& settings) {
  return Rows(settings, "",
              [](const ColorEntry& entry) { return Format("%02x%02x%02x\n", ChannelsOf(entry.Color)); });
}

PaletteText JascPaletteText(const ConversionSettings& settings) {
  // The count written in the header is the same ColorCount as the rows, which JASC readers check
  // against the rows.
  const std::string header = "JASC-PAL\r\n0100\r\n" + std::to_string(ColorCount(settings)) + "\r\n";
  return Rows(settings, header,
              [](const ColorEntry& entry) { return Format("%d %d %d\r\n", ChannelsOf(entry.Color)); });
}

PaletteText PaintNetPaletteText(const ConversionSettings& settings) {
  const std::string header =
      "; paint.net Palette File\r\n; Colors: " + std::to_string(ColorCount(settings)) + "\r\n";
  return Rows(settings, header,
              [](const ColorEntry& entry) { return Format("FF%02X%02X%02X\r\n", ChannelsOf(entry.Color)); });
}

}  // namespace ty
