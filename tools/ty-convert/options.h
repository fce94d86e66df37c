#pragma once
// ty-convert's command line: what the user asked for, read through one table of options that also
// makes -h and --help and holds which options go with which modes.

#include <filesystem>
#include <optional>
#include <vector>

#include "core/picture_colors.h"
#include "tools/ty-convert/run_options.h"

namespace ty::tool {

// "-" as a picture: standard input; as -o: standard output.
bool IsStandardStream(const std::filesystem::path& path);

// How the options have the pixels find their entries.
ColorMatchRule MatchRuleOf(const Options& options);

// Reads the arguments into options. The exit status when the run ends here: a usage error, or
// -h, --help or --version shown; nothing to go on.
std::optional<int> ParseArguments(const std::vector<std::filesystem::path>& args, Options& options);

}  // namespace ty::tool
