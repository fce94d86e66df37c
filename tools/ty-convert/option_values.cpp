#include "tools/ty-convert/option_values.h"

#include <cmath>
#include <cstdlib>
#include <string>

#include "core/image.h"
#include "core/palette_writer.h"
#include "tools/ty-convert/options.h"

namespace fs = std::filesystem;

namespace ty::tool {

std::optional<int> NumberFrom(const fs::path& value, int low, int high) {
  const std::string text = value.string();
  if (text.empty() || text.size() > std::to_string(high).size() ||
      text.find_first_not_of("0123456789") != std::string::npos) {
    return std::nullopt;
  }
  const int number = std::stoi(text);
  if (number < low || number > high) return std::nullopt;
  return number;
}

bool SetOutput(Options& options, const fs::path& value) {
  options.outputToStandard = IsStandardStream(value);
  if (options.outputToStandard) {
    options.output.reset();  // what writes its text to standard output without -o writes there
  } else {
    options.output = value;
  }
  return true;
}

bool IsOutputGiven(const Options& options) { return options.output || options.outputToStandard; }

bool SetEncoding(Options& options, const fs::path& value) {
  const std::string text = value.string();
  options.encodingGiven = true;
  if (text == "utf-8" || text == "UTF-8" || text == "utf8") {
    options.utf8 = true;
  } else if (text == "ansi" || text == "ANSI") {
    options.utf8 = false;
  } else {
    return false;
  }
  return true;
}

bool SetFormat(Options& options, const fs::path& value) {
  const std::optional<GridFormat> format = GridFormatNamed(value.string());
  if (format) options.format = *format;
  return format.has_value();
}

bool IsGridFormat(const Options& options) { return options.format != GridFormat::kText; }

bool SetMatch(Options& options, const fs::path& value) {
  const std::string text = value.string();
  if (text != "exact" && text != "nearest") return false;
  options.nearest = text == "nearest";
  return true;
}

bool SetMaxDistance(Options& options, const fs::path& value) {
  const std::string text = value.string();
  if (text.empty() || text.find_first_not_of("0123456789.") != std::string::npos) return false;
  char* end = nullptr;
  const double distance = std::strtod(text.c_str(), &end);
  if (end != text.c_str() + text.size() || !std::isfinite(distance)) return false;
  options.maxDistance = distance;
  return true;
}

bool SetMerge(Options& options, const fs::path& value) {
  const std::string text = value.string();
  if (text.empty() || text.size() > 12 || text.find_first_not_of("0123456789.") != std::string::npos ||
      text.find('.') != text.rfind('.') || text == ".") {
    return false;
  }
  options.merge = std::stod(text);
  return true;
}

bool IsMaxColorsGiven(const Options& options) { return options.maxColors != 0; }

bool SetMetric(Options& options, const fs::path& value) {
  const std::optional<ColorMetric> metric = ColorMetricNamed(value.string());
  if (metric) options.metric = *metric;
  return metric.has_value();
}

bool SetExportPalette(Options& options, const fs::path& value) {
  if (!IsPaletteExportFormat(value.string())) return false;
  options.exportPalette = value.string();
  return true;
}

bool SetFill(Options& options, const fs::path& value) {
  std::string text = value.string();
  if (!text.empty() && text[0] == '#') text.erase(0, 1);
  if (text.size() != 6 || text.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos) return false;
  const uint32_t rgb = static_cast<uint32_t>(std::stoul(text, nullptr, 16));
  options.fill = Rgb(rgb >> 16, (rgb >> 8) & 0xFF, rgb & 0xFF);
  return true;
}

}  // namespace ty::tool
