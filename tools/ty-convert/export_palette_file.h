#pragma once
// --export-palette: the active entries of TY.ini as a pixel editor's palette file.

#include "tools/ty-convert/options.h"

namespace ty::tool {

// The settings read, the palette file written (to standard output without -o); the exit status.
int ExportPaletteFile(const Options& options);

}  // namespace ty::tool
