#pragma once
// The active entries of the settings (as many as the colour count) as the palette files of pixel
// editors, in entry order, so that a picture can be drawn in exactly the colours the settings
// match. Only GIMP's format has room for the symbols: each entry's name is its symbol.

#include <string>
#include <string_view>

#include "core/palette_file.h"
#include "core/settings_model.h"

namespace ty {

struct PaletteText {
  std::string text;   // the whole file
  std::string error;  // why there is none; empty when there is
};

// The formats written here, by their names (PaletteFormatName): every one that is read but RIFF;
// "pal" is written as JASC-PAL, the text form of a .pal file.
bool IsPaletteExportFormat(std::string_view name);

// The name GIMP's format gives an entry whose symbol is `symbol` (already UTF-8), written so that
// a reader taking a name in double quotes without them gets the symbol back: a symbol that is
// empty, starts or ends with a blank (space, tab, no-break space), or starts or ends with a double
// quote is put in double quotes. A double quote inside the symbol needs nothing, since only a
// pair enclosing the whole name is taken off; a symbol `"` is written `"""`.
std::string GimpEntryName(const std::string& symbol);

// GIMP palette (UTF-8, LF): "GIMP Palette", "Name:" `paletteName`, then "R G B<tab>name" rows.
// `symbolToUtf8` turns a symbol's ANSI code-page bytes into UTF-8.
PaletteText GimpPaletteText(const ConversionSettings& settings, const std::string& paletteName,
                            std::string (*symbolToUtf8)(const std::string& bytes));
// One "rrggbb" a line (LF), as Lospec lists palettes.
PaletteText HexPaletteText(const ConversionSettings& settings);
// JASC-PAL (CR LF): "JASC-PAL", "0100", the count, then "R G B" rows.
PaletteText JascPaletteText(const ConversionSettings& settings);
// Paint.NET (CR LF): ";" comment lines, then "FFRRGGBB" a line (opaque).
PaletteText PaintNetPaletteText(const ConversionSettings& settings);

}  // namespace ty
