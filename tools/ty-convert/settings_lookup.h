#pragma once
// The settings a run converts with: TY.ini as -s names it, else the one the tool finds, else the
// defaults.

#include "core/settings_model.h"
#include "tools/ty-convert/options.h"

namespace ty::tool {

// The settings of -s, else of the TY.ini beside the tool, else the defaults; false (with the error
// reported) when the file cannot be read.
bool LoadSettings(const Options& options, ConversionSettings& settings);

// Says so when the settings switch shrinking on without a direction, which no picture is converted
// with ("nothing `done`"); true then.
bool RefusedAsMisconfigured(const ConversionSettings& settings, const char* done);

}  // namespace ty::tool
