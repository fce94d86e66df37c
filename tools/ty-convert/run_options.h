#pragma once
// What the user asked ty-convert for: filled in as options.h reads the command line.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/color_distance.h"
#include "core/grid_formats.h"

namespace ty::tool {

// What a run does, as its mode options (--list-colors, --make-settings, --export-palette, --chart,
// --render, --verify) decide; each option goes with some of them.
enum class Mode { kConvert, kListColors, kMakeSettings, kExportPalette, kChart, kRender, kVerify };

struct Options {
  Mode mode = Mode::kConvert;  // from the flags below, once the command line is read

  std::optional<std::filesystem::path> settings;  // -s
  std::optional<std::filesystem::path> output;    // -o, unless it is "-"
  std::optional<std::filesystem::path> symbols;   // --symbols, as given
  bool listColors = false;
  bool makeSettings = false;
  bool utf8 = false;                               // --encoding utf-8
  bool encodingGiven = false;                      // --encoding, either way
  GridFormat format = GridFormat::kText;           // --format
  bool outputToStandard = false;                   // -o -
  unsigned jobs = 0;                               // 0: one per processor
  bool nearest = false;                            // --match nearest
  ColorMetric metric = ColorMetric::kOklab;        // --metric
  std::optional<double> maxDistance;               // --max-distance D, in the metric's units
  std::optional<std::filesystem::path> unmatched;  // --unmatched, the CSV file
  bool strict = false;
  std::optional<double> merge;                   // --merge D, in the metric's units
  int maxColors = 0;                             // --max-colors N; 0: not given
  std::optional<std::filesystem::path> palette;  // --palette FILE
  bool symbolsFromNames = false;                 // --symbols-from-names
  std::vector<std::filesystem::path> pictures;

  bool chart = false;       // --chart: an SVG chart of each picture instead of its text
  std::optional<int> cell;  // --cell PX, the chart's cell size
  // --render: the arguments are texts, each made back into a picture (PNG or BMP).
  bool render = false;
  std::optional<uint32_t> fill;  // --fill #RRGGBB, 0x00BBGGRR: the colour of places of no symbol
  // --verify PICTURE: the one argument is a text, compared with PICTURE's.
  std::optional<std::filesystem::path> verify;

  // --export-palette FORMAT: gpl, hex, pal or paintnet; the settings' palette is written instead
  // of converting.
  std::optional<std::string> exportPalette;
};

}  // namespace ty::tool
