#pragma once
// How the options' values are read into Options, and whether the command line asked for an option:
// the functions the table's rows point to.

#include <filesystem>
#include <optional>

#include "tools/ty-convert/run_options.h"

namespace ty::tool {

// A whole number in plain digits, from `low` to `high`, with no more digits than `high` has
// (so that no value, however long, overflows).
std::optional<int> NumberFrom(const std::filesystem::path& value, int low, int high);

template <auto kField, int kLow, int kHigh>
bool SetNumber(Options& options, const std::filesystem::path& value) {
  const std::optional<int> number = NumberFrom(value, kLow, kHigh);
  if (number) options.*kField = *number;
  return number.has_value();
}

template <std::optional<std::filesystem::path> Options::*kValue>
bool Keep(Options& options, const std::filesystem::path& value) {
  options.*kValue = value;
  return true;
}

template <bool Options::*kFlag>
bool SwitchOn(Options& options, const std::filesystem::path&) {
  options.*kFlag = true;
  return true;
}

template <bool Options::*kFlag>
bool IsOn(const Options& options) {
  return options.*kFlag;
}

template <auto kValue>
bool IsGiven(const Options& options) {
  return (options.*kValue).has_value();
}

bool SetOutput(Options& options, const std::filesystem::path& value);
bool IsOutputGiven(const Options& options);
bool SetEncoding(Options& options, const std::filesystem::path& value);
bool SetFormat(Options& options, const std::filesystem::path& value);
// --format text is what every mode writes anyway; only csv and json belong to converting.
bool IsGridFormat(const Options& options);
bool SetMatch(Options& options, const std::filesystem::path& value);
// A distance in plain decimal notation, 0 or more.
bool SetMaxDistance(Options& options, const std::filesystem::path& value);
// A distance: a plain decimal number, 0 or more ("10", "2.5").
bool SetMerge(Options& options, const std::filesystem::path& value);
bool IsMaxColorsGiven(const Options& options);
bool SetMetric(Options& options, const std::filesystem::path& value);
bool SetExportPalette(Options& options, const std::filesystem::path& value);
// A colour as #RRGGBB (the # may be left out).
bool SetFill(Options& options, const std::filesystem::path& value);

}  // namespace ty::tool
