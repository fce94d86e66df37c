#pragma once
// Palette files as paint programs and palette sites write them: GIMP palettes, plain hex lists,
// JASC-PAL, Paint.NET palettes and binary RIFF palettes.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ty {

enum class PaletteFormat { kGimp, kHex, kJasc, kPaintNet, kRiff };

// The format's short name as the command line writes it: "gpl", "hex", "pal", "paintnet", "riff".
std::string_view PaletteFormatName(PaletteFormat format);
// The format of that name; nothing for any other name.
std::optional<PaletteFormat> PaletteFormatNamed(std::string_view name);

struct PaletteColor {
  uint32_t rgb = 0;  // 0xRRGGBB
  std::string name;  // the GIMP row's name as written after the numbers (UTF-8); empty elsewhere
  int line = 0;      // the row's line in a text file; 0 in a binary one
};

struct PaletteReadResult {
  std::vector<PaletteColor> colors;  // in the file's order, repeats kept
  std::string error;                 // empty: read; else "line N: what is wrong" or what is wrong
};

// The format told by the content first (a GIMP or JASC header, a RIFF signature, Paint.NET's
// eight-digit rows), by the file name's extension only when the content does not tell.
PaletteFormat DetectPaletteFormat(std::string_view bytes, std::string_view fileName);

// Every colour of the file. A malformed row, a value outside 0-255 or no colour at all is refused.
PaletteReadResult ReadPalette(std::string_view bytes, std::string_view fileName);

}  // namespace ty
