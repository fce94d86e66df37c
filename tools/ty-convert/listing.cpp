/*
 * Formats the --list-colors table for one picture: a line with its name, size and colour count, a
 * column heading, and one row per colour in the order given. Each row shows the pixel count, the
 * colour as #RRGGBB, as R,G,B and as its raw number, and what the colour maps to. Visible quotes
 * palette symbols so they can be shown anywhere. AppendFormatted appends printf-style text through
 * a fixed buffer.
 */
#include "tools/ty-convert/listing.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "core/picture_colors.h"
#include "tools/ty-convert/files.h"
#include "tools/ty-convert/unmatched.h"

namespace fs = std::filesystem;

namespace ty::tool {
namespace {

// A symbol as it can be shown anywhere: printable ASCII as it is, other bytes as \xNN; with
// --encoding utf-8, the characters themselves (control bytes still escaped).
std::string Visible(const std::string& symbol, bool utf8) {
  // Quotes and backslashes are escaped as well, so the quoted symbol cannot be misread where it
  // ends. "\x%02X" with its terminator needs 5 of the 8 bytes.
  std::string out = "\"";
  if (utf8) {
    std::string escaped;
    for (unsigned char c : symbol) {
      if (c < 0x20 || c == 0x7F || c == '"' || c == '\\') {
        char hex[8];
        std::snprintf(hex, sizeof hex, "\\x%02X", c);
        escaped += hex;
      } else {
        // Each remaining byte is converted to UTF-8 on its own.
        escaped += AnsiToUtf8(std::string(1, static_cast<char>(c)));
      }
    }
    return out + escaped + "\"";
  }
  for (unsigned char c : symbol) {
    if (c >= 0x20 && c < 0x7F && c != '"' && c != '\\') {
      out += static_cast<char>(c);
    } else {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\x%02X", c);
      out += escaped;
    }
  }
  return out + "\"";
}

template <typename... Args>
void AppendFormatted(std::string& out, const char* format, Args... args) {
  char line[512];
  const int n = std::snprintf(line, sizeof line, format, args...);
  // snprintf returns the length it wanted. A line longer than 511 bytes is cut to what the buffer
  // held, and an error or empty result appends nothing.
  if (n > 0) out.append(line, std::min(static_cast<size_t>(n), sizeof line - 1));
}

}  // namespace

void ListColors(const fs::path& path, int32_t width, int32_t height, const std::vector<ColorUse>& uses,
                const ConversionSettings& settings, const ColorMatchRule& rule, bool utf8, std::string& out) {
  ResolvedPalette palette(settings, rule);
  out += DisplayName(path);
  AppendFormatted(out, ": %d x %d, %zu colours\n", width, height, uses.size());
  AppendFormatted(out, "%12s  %-7s  %-11s  %-9s  %s\n", "pixels", "colour", "R,G,B", "TY.ini", "maps to");
  for (const ColorUse& use : uses) {
    // The colour is held as 0x00BBGGRR: 0x0000FF is red, shown as #FF0000 and 255,0,0.
    const unsigned r = use.color & 0xFF, g = (use.color >> 8) & 0xFF, b = (use.color >> 16) & 0xFF;
    char rgb[16];
    std::snprintf(rgb, sizeof rgb, "%u,%u,%u", r, g, b);
    const ResolvedColor& resolved = palette.Resolve(use.color);
    // Under the nearest rule the resolved entry is used. Otherwise only an exact match counts, and
    // a colour with none gets -1.
    const int entry = rule.nearest ? resolved.entry : MatchingEntry(use.color, settings);
    std::string mapsTo = "unmatched";
    if (entry >= 0) {
      mapsTo = "entry " + std::to_string(entry + 1) + " " +
               Visible(settings.palette[static_cast<size_t>(entry)].Symbol, utf8);
      // An entry that differs from the exact match was found by nearness, so its distance is
      // shown.
      if (MatchingEntry(use.color, settings) != entry)
        mapsTo += " (nearest, distance " + DistanceText(resolved.distance) + ")";
    } else if (resolved.nearest >= 0) {
      const ColorEntry& nearest = settings.palette[static_cast<size_t>(resolved.nearest)];
      mapsTo += " (nearest: entry " + std::to_string(resolved.nearest + 1) + " " +
                Visible(nearest.Symbol, utf8) + " " + HexColor(nearest.Color) + ", distance " +
                DistanceText(resolved.distance) + ")";
    }
    // The last number is the colour's raw value in decimal, in the column headed TY.ini.
    AppendFormatted(out, "%12llu  #%02X%02X%02X  %-11s  %-9u  ", static_cast<unsigned long long>(use.pixels),
                    r, g, b, rgb, use.color);
    out += mapsTo;
    out += '\n';
  }
}

}  // namespace ty::tool
