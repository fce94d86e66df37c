#pragma once
// TY.ini texts read as the program reads its TY.ini at its start, for tests of what made files say.

#include <string>

#include "core/ini_text.h"
#include "core/settings_file.h"
#include "core/settings_model.h"

namespace ty::testing {

// The conversion settings the program takes from a TY.ini of this text: the defaults, with what the
// text holds read over them.
inline ConversionSettings SettingsOfIni(const std::string& ini) {
  IniText document = IniText::Parse(ini);
  IniTextProfile profile(document);
  AppOptions options;
  ConversionSettings settings = DefaultSettings();
  ReadSettings(profile, options, settings);
  return settings;
}

}  // namespace ty::testing
