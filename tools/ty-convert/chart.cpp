#include "tools/ty-convert/chart.h"

#include <cstdio>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <system_error>

#include "core/chart_svg.h"
#include "core/entry_grid.h"
#include "core/reduce.h"
#include "tools/ty-convert/destination.h"
#include "tools/ty-convert/files.h"
#include "tools/ty-convert/messages.h"
#include "tools/ty-convert/picture_job.h"
#include "tools/ty-convert/settings_lookup.h"

namespace fs = std::filesystem;

namespace ty::tool {
namespace {

void DrawChart(const Options& options, const ConversionSettings& settings, const fs::path& path,
               const fs::path& target, PictureReport& report) {
  std::string svg;
  {
    OpenedPicture picture;
    if (!picture.Open(path, report, FileBytes::Reading::kWhole)) return;
    // Refused before the picture is decoded: an oversized chart costs no memory.
    const PictureSize size =
        WorkingSize(settings.compression, picture.source->Width(), picture.source->Height());
    const std::string refusal = ChartSizeRefusal(size.width, size.height);
    if (!refusal.empty()) {
      report.Fail(DisplayName(picture.named) + ": " + refusal + ": nothing written");
      return;
    }
    EntryGrid grid;
    const PictureError error = MapToEntries(settings, MatchRuleOf(options), *picture.source, grid);
    if (error != PictureError::kNone) return picture.FailUnread(error, report);
    ChartLook look;
    look.cell = options.cell.value_or(kDefaultChartCell);
    look.title = IsStandardStream(path) ? std::string("ty-convert chart") : path.filename().u8string();
    svg = ChartSvg(grid, settings, look);
  }  // the picture and its grid go back before the chart is written
  Destination(target).WriteWhole(svg, report);
}

// A file name as a key two names of one file share, as far as the names tell.
fs::path::string_type NameKey(const fs::path& path) {
  std::error_code ec;
  const fs::path full = fs::absolute(path, ec);
  fs::path::string_type key = (ec ? path : full).lexically_normal().native();
  FoldNameCase(key);
  return key;
}

}  // namespace

int DrawCharts(const Options& options) {
  ConversionSettings settings;
  if (!LoadSettings(options, settings)) return 1;
  const std::vector<fs::path>& pictures = options.pictures;
  std::error_code ec;
  const bool outputIsFolder = options.output && fs::is_directory(*options.output, ec);
  if (pictures.size() > 1 && options.output && !outputIsFolder)
    return UsageError("with several pictures, -o must name an existing folder");
  if (pictures.size() > 1 && options.outputToStandard)
    return UsageError("with several pictures, -o - (standard output) cannot take their charts");
  if (IsStandardStream(pictures.front()) && (!options.output || outputIsFolder) && !options.outputToStandard)
    return UsageError("the picture - (standard input) has no name for its chart: -o names a file");
  std::set<fs::path::string_type> targets, sources;
  for (const fs::path& picture : pictures) sources.insert(NameKey(picture));
  for (const fs::path& picture : pictures) {
    const fs::path target = TargetOf(options, outputIsFolder, picture, ".svg", Alone::kBeside);
    if (target.empty()) continue;
    const fs::path::string_type key = NameKey(target);
    if (!targets.insert(key).second)
      return UsageError("two charts would be written to " + DisplayName(target) + ": nothing drawn");
    if (sources.count(key) != 0)
      return UsageError("the chart would be written over the picture " + DisplayName(target) +
                        ": nothing drawn");
  }
  if (RefusedAsMisconfigured(settings, "drawn")) return 1;
  bool allGood = true;
  for (const fs::path& picture : pictures) {
    PictureReport report;
    try {
      DrawChart(options, settings, picture,
                TargetOf(options, outputIsFolder, picture, ".svg", Alone::kBeside), report);
    } catch (const std::exception& e) {  // no memory for the chart, mostly
      report.Fail(DisplayName(NamedInMessages(picture)) + ": cannot draw the chart: " + e.what());
    }
    std::fputs(report.err.c_str(), stderr);
    allGood = allGood && report.ok;
  }
  return allGood ? 0 : 1;
}

}  // namespace ty::tool
