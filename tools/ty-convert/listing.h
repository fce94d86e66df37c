#pragma once
// --list-colors: a picture's colours, most frequent first, with the palette entry each maps to.

#include <filesystem>
#include <string>
#include <vector>

#include "core/image.h"
#include "core/picture_colors.h"
#include "core/settings_model.h"

namespace ty::tool {

// Appends the listing of a picture of width x height and its colours (ColorCounter's order) to out,
// each colour matched by the rule, with the nearest entry of a colour that matches none; symbols as
// UTF-8 with --encoding utf-8.
void ListColors(const std::filesystem::path& path, int32_t width, int32_t height,
                const std::vector<ColorUse>& uses, const ConversionSettings& settings,
                const ColorMatchRule& rule, bool utf8, std::string& out);

}  // namespace ty::tool
