/*
 * Makes a TY.ini whose palette holds either a palette file's colours or the colours counted across
 * all the pictures. The steps run in order: check --symbols, read any starting settings, read any
 * palette file, count every picture, then optionally reduce the picture colours. MakeSettings then
 * builds the text, and WriteResult writes it. Every failure prints its reason and returns exit
 * status 1 before anything is written.
 */
#include "tools/ty-convert/make_settings_file.h"

#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/code_page.h"
#include "core/make_settings.h"
#include "core/palette_file.h"
#include "core/picture_colors.h"
#include "core/settings_model.h"
#include "tools/ty-convert/destination.h"
#include "tools/ty-convert/files.h"
#include "tools/ty-convert/messages.h"
#include "tools/ty-convert/picture_job.h"

namespace fs = std::filesystem;

namespace ty::tool {
namespace {

// A GIMP colour name as a symbol: the name as written, or what stands between its double quotes.
std::string_view SymbolOfName(std::string_view name) {
  // Strips one pair of quotes only when the name both starts and ends with one. A lone `"` is kept
  // as it is.
  if (name.size() >= 2 && name.front() == '"' && name.back() == '"') return name.substr(1, name.size() - 2);
  return name;
}

// The palette file's distinct colours in its order (the first --max-colors of them), with their
// symbols when they come from the names; false when refused, the reason shown.
bool ReadPaletteColors(const Options& options, std::vector<ColorUse>& colours,
                       std::vector<std::string>& named) {
  const fs::path& path = *options.palette;
  FileBytes bytes;
  std::string reason;
  if (!bytes.Open(path, reason)) {
    Error(DisplayName(path) + ": cannot read the palette: " + reason + ": nothing written");
    return false;
  }
  // Only the extension's ASCII letters tell a format; a name the ANSI code page cannot hold must
  // not stop the file from being read on Windows.
  const fs::path extensionPath = path.extension();
  std::string extension;
  // A non-ASCII unit becomes '?', so ".gpl" still selects its format while an extension with other
  // letters simply matches none.
  for (const auto c : extensionPath.native())
    extension += static_cast<unsigned>(c) < 128 ? static_cast<char>(c) : '?';
  const PaletteReadResult read =
      ReadPalette(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), extension);
  if (!read.error.empty()) {
    Error(DisplayName(path) + ": " + read.error + ": nothing written");
    return false;
  }
  std::vector<const PaletteColor*> distinct;
  size_t total = 0;
  // Repeated colours keep their first place and first name. `total` counts every distinct colour,
  // even past --max-colors, for the message below.
  for (const PaletteColor& colour : read.colors) {
    const bool seen = std::any_of(distinct.begin(), distinct.end(),
                                  [&](const PaletteColor* kept) { return kept->rgb == colour.rgb; });
    if (seen) continue;
    ++total;
    // --max-colors 0 means no limit; otherwise colours past the first N are dropped silently.
    if (options.maxColors == 0 || distinct.size() < static_cast<size_t>(options.maxColors))
      distinct.push_back(&colour);
  }
  if (distinct.size() > static_cast<size_t>(kMaxColorCount)) {
    Error(DisplayName(path) + ": " + std::to_string(total) + " distinct colours, more than " +
          std::to_string(kMaxColorCount) + " (--max-colors N takes the first N): nothing written");
    return false;
  }
  for (const PaletteColor* colour : distinct) {
    // The palette writes 0xRRGGBB; a colour of the program is 0x00BBGGRR.
    const uint32_t rgb = colour->rgb;
    // Swaps the outer bytes: 0x112233 from the file becomes 0x332211. Each colour gets a count of
    // 1, so the file's order is what follows.
    colours.push_back(ColorUse{(rgb & 0xFF) << 16 | (rgb & 0xFF00) | rgb >> 16, 1});
    // `named` gets one symbol per kept colour, parallel to `colours`, and only with symbols from
    // names.
    if (!options.symbolsFromNames) continue;
    const std::optional<std::string> symbol = Utf8ToCp1251(SymbolOfName(colour->name));
    if (!symbol) {
      Error(DisplayName(path) + ": line " + std::to_string(colour->line) + " (" + colour->name +
            "): its name holds a character the ANSI code page (1251) cannot hold: nothing written");
      return false;
    }
    named.push_back(*symbol);
  }
  return true;
}

}  // namespace

int MakeSettingsFile(const Options& options) {
  // Defaults to an empty string, so `*symbols` is valid below even without --symbols.
  std::optional<std::string> symbols = std::string();
  if (options.symbols) {
    symbols = SymbolBytes(*options.symbols);
    if (!symbols) {
      Error("--symbols holds a character the ANSI code page (1251) cannot hold: nothing written");
      return 1;
    }
  }
  std::string start;
  if (options.settings) {
    FileBytes bytes;
    std::string reason;
    if (!bytes.Open(*options.settings, reason)) {
      Error(DisplayName(*options.settings) + ": cannot read the settings: " + reason);
      return 1;
    }
    // The starting settings are kept as raw bytes; ReduceColors and MakeSettings both read them.
    start.assign(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  }
  std::vector<ColorUse> paletteColours;
  std::vector<std::string> named;
  if (options.palette) {
    if (!ReadPaletteColors(options, paletteColours, named)) return 1;
  }
  std::vector<std::vector<ColorUse>> counts;
  bool allRead = true;
  for (const fs::path& path : options.pictures) {
    PictureReport report;
    std::vector<ColorUse> uses;
    // Every picture is tried and each failure's report written before refusing, so one run shows
    // all unreadable pictures.
    if (CountPictureColors(path, uses, report)) {
      counts.push_back(std::move(uses));
    } else {
      std::fwrite(report.err.data(), 1, report.err.size(), stderr);
      allRead = false;
    }
  }
  if (!allRead) {
    Error("not every picture could be read: nothing written");
    return 1;
  }
  // A palette file replaces the counted colours, though the pictures must still all be readable.
  std::vector<ColorUse> colours = options.palette ? std::move(paletteColours) : MergeColorCounts(counts);
  // Merging and --max-colors apply only to colours counted from pictures. The starting settings'
  // active colours are passed along when there are any.
  if (!options.palette && (options.merge || options.maxColors)) {
    const ColorReduction reduction{options.merge, options.metric, options.maxColors};
    ReducedColors reduced =
        ReduceColors(colours, options.settings ? ActiveColors(start) : std::vector<uint32_t>(), reduction);
    if (!reduced.error.empty()) {
      Error(reduced.error + ": nothing written");
      return 1;
    }
    colours = std::move(reduced.colours);
  }
  const MadeSettings made = MakeSettings(colours, options.settings ? &start : nullptr, *symbols,
                                         options.symbolsFromNames ? &named : nullptr);
  if (!made.error.empty()) {
    Error(made.error + "\nnothing written");
    return 1;
  }
  // An empty path is passed when no -o was given; the status is 0 only when the write succeeded.
  return WriteResult(options.output.value_or(fs::path()), made.iniText) ? 0 : 1;
}

}  // namespace ty::tool
