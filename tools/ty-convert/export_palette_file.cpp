#include "tools/ty-convert/export_palette_file.h"

#include <cstdio>
#include <string>

#include "core/palette_writer.h"
#include "tools/ty-convert/destination.h"
#include "tools/ty-convert/files.h"
#include "tools/ty-convert/messages.h"
#include "tools/ty-convert/settings_lookup.h"

namespace ty::tool {
namespace {

std::string SymbolToUtf8(const std::string& bytes) { return AnsiToUtf8(bytes); }

PaletteText Export(const std::string& format, const ConversionSettings& settings, const std::string& name) {
  if (format == "gpl") return GimpPaletteText(settings, name, SymbolToUtf8);
  if (format == "hex") return HexPaletteText(settings);
  if (format == "pal") return JascPaletteText(settings);
  return PaintNetPaletteText(settings);
}

}  // namespace

int ExportPaletteFile(const Options& options) {
  ConversionSettings settings;
  if (!LoadSettings(options, settings)) return 1;
  // GIMP shows the name in its list of palettes: the settings file's own name tells them apart.
  const std::filesystem::path source = options.settings ? *options.settings : DefaultSettingsFile();
  const PaletteText palette = Export(*options.exportPalette, settings, source.stem().u8string());
  if (!palette.error.empty()) {
    Error(DisplayName(source) + ": " + palette.error + ": nothing written");
    return 1;
  }
  return WriteResult(options.output.value_or(std::filesystem::path()), palette.text) ? 0 : 1;
}

}  // namespace ty::tool
