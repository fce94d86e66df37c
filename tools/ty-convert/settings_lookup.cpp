#include "tools/ty-convert/settings_lookup.h"

#include <string>
#include <string_view>
#include <system_error>

#include "core/ini_text.h"
#include "core/settings_file.h"
#include "tools/ty-convert/files.h"
#include "tools/ty-convert/messages.h"

namespace fs = std::filesystem;

namespace ty::tool {

bool LoadSettings(const Options& options, ConversionSettings& settings) {
  settings = DefaultSettings();
  const fs::path path = options.settings ? *options.settings : DefaultSettingsFile();
  if (!options.settings) {
    std::error_code ec;
    if (!fs::exists(path, ec)) return true;  // no TY.ini: the defaults
  }
  FileBytes bytes;
  std::string reason;
  if (!bytes.Open(path, reason)) {
    Error(DisplayName(path) + ": cannot read the settings: " + reason);
    return false;
  }
  IniText document =
      IniText::Parse(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
  IniTextProfile profile(document);
  AppOptions ignored;
  ReadSettings(profile, ignored, settings);
  return true;
}

bool RefusedAsMisconfigured(const ConversionSettings& settings, const char* done) {
  if (!CompressionMisconfigured(settings.compression)) return false;
  Error(std::string("the settings switch shrinking on without a direction (neither horizontal nor vertical): "
                    "nothing ") +
        done);
  return true;
}

}  // namespace ty::tool
