#include "core/make_settings.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <set>

#include "core/ini_text.h"
#include "core/settings_file.h"

namespace ty {

namespace {

std::string ColourLine(const ColorUse& use) {
  char line[64];
  std::snprintf(line, sizeof line, "  #%02X%02X%02X  %llu pixels", use.color & 0xFF, (use.color >> 8) & 0xFF,
                (use.color >> 16) & 0xFF, static_cast<unsigned long long>(use.pixels));
  return line;
}

}  // namespace

std::vector<ColorUse> MergeColorCounts(const std::vector<std::vector<ColorUse>>& pictures) {
  std::map<uint32_t, uint64_t> counts;
  for (const auto& picture : pictures) {
    for (const ColorUse& use : picture) counts[use.color] += use.pixels;
  }
  std::vector<ColorUse> merged;
  merged.reserve(counts.size());
  for (const auto& [color, pixels] : counts) merged.push_back(ColorUse{color, pixels});
  std::stable_sort(merged.begin(), merged.end(),
                   [](const ColorUse& a, const ColorUse& b) { return a.pixels > b.pixels; });
  return merged;
}

MadeSettings MakeSettings(const std::vector<ColorUse>& colours, const std::string* start, std::string_view symbols) {
  MadeSettings made;
  if (colours.size() > static_cast<size_t>(kMaxColorCount)) {
    made.error = std::to_string(colours.size()) + " colours found, but TY.ini holds at most " +
                 std::to_string(kMaxColorCount) + ":";
    for (const ColorUse& use : colours) made.error += "\n" + ColourLine(use);
    return made;
  }

  IniText document = start ? IniText::Parse(*start) : IniText();
  IniTextProfile profile(document);
  AppOptions options;
  ConversionSettings settings = DefaultSettings();
  if (start) ReadSettings(profile, options, settings);

  // What the start file already gives a colour (its first matching active entry wins, as in a run).
  std::map<uint32_t, std::string> kept;
  std::set<std::string> keptSymbols;
  for (int i = 0; i < (start ? ColorCount(settings) : 0); ++i) {
    const ColorEntry& entry = settings.palette[static_cast<size_t>(i)];
    if (kept.emplace(entry.Color, entry.Symbol).second) keptSymbols.insert(entry.Symbol);
  }

  const std::string_view candidates = symbols.empty() ? kBuiltInSymbols : symbols;
  size_t next = 0;
  std::vector<ColorEntry> entries;
  for (const ColorUse& use : colours) {
    if (const auto found = kept.find(use.color); found != kept.end()) {
      entries.push_back(ColorEntry{use.color, found->second});
      continue;
    }
    while (next < candidates.size() && keptSymbols.count(std::string(1, candidates[next]))) ++next;
    if (next >= candidates.size()) {
      made.error = std::to_string(colours.size()) + " colours need symbols, but only " +
                   std::to_string(candidates.size()) + " were given";
      return made;
    }
    entries.push_back(ColorEntry{use.color, std::string(1, candidates[next++])});
  }

  for (size_t i = 0; i < entries.size(); ++i) settings.palette[i] = entries[i];
  settings.colorCountIndex = std::max<int>(static_cast<int>(entries.size()), kMinColorCount) - kMinColorCount;
  WriteSettings(profile, options, settings);
  made.iniText = document.Text();
  return made;
}

}  // namespace ty
