// Fuzz target: reading TY.ini. Any text must give settings every reader can use, and what the
// program writes back must read back the same.

#include "tests/fuzz/fuzz_targets.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "core/ini_text.h"
#include "core/settings_file.h"

namespace {

bool SameSettings(const ty::ConversionSettings& a, const ty::ConversionSettings& b) {
  if (a.colorCountIndex != b.colorCountIndex) return false;
  for (size_t i = 0; i < a.palette.size(); ++i) {
    if (a.palette[i].Color != b.palette[i].Color || a.palette[i].Symbol != b.palette[i].Symbol) return false;
  }
  const ty::Compression& x = a.compression;
  const ty::Compression& y = b.compression;
  return x.shrink == y.shrink && x.horizontal == y.horizontal && x.horizontalFactorIndex == y.horizontalFactorIndex && x.vertical == y.vertical && x.verticalFactorIndex == y.verticalFactorIndex;
}

}  // namespace

int ty::fuzz::FuzzSettings(const uint8_t* data, size_t size) {
  ty::IniText document = ty::IniText::Parse(std::string_view(reinterpret_cast<const char*>(data), size));
  ty::IniTextProfile profile(document);
  ty::AppOptions options;
  ty::ConversionSettings settings = ty::DefaultSettings();
  ty::ReadSettings(profile, options, settings);

  const int count = ty::ColorCount(settings);
  if (count < ty::kMinColorCount || count > ty::kMaxColorCount) std::abort();
  const int h = ty::HorizontalFactor(settings.compression);
  const int v = ty::VerticalFactor(settings.compression);
  if (h < 2 || h > 16 || v < 2 || v > 16) std::abort();

  // Written into the same document (unknown lines stay) and read again: nothing may change.
  ty::WriteSettings(profile, options, settings);
  ty::IniText reparsed = ty::IniText::Parse(document.Text());
  ty::IniTextProfile again(reparsed);
  ty::AppOptions options2;
  ty::ConversionSettings settings2 = ty::DefaultSettings();
  ty::ReadSettings(again, options2, settings2);
  if (!SameSettings(settings, settings2)) std::abort();
  if (options.TranspValue != options2.TranspValue || options.StayOnTop != options2.StayOnTop) std::abort();
  return 0;
}

#ifdef TY_FUZZ_ENTRY
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) { return ty::fuzz::FuzzSettings(data, size); }
#endif
