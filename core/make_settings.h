#pragma once
// A TY.ini made from pictures: a palette of their distinct colours, most frequent first, each with
// a symbol of its own, so that converting those pictures with it leaves no pixel unmatched.

#include <string>
#include <string_view>
#include <vector>

#include "core/picture_colors.h"

namespace ty {

// Distinct, easily told apart printable characters, given to new colours in this order.
inline constexpr std::string_view kBuiltInSymbols =
    "#.@+*=%-o:xO&$X~^!?/|<>0123456789ABCDEFGHJKLMNPRSTUVWYZ";

// The colours of several pictures counted together, most frequent first (equal counts in ascending
// colour order), as CountColors orders one picture's.
std::vector<ColorUse> MergeColorCounts(const std::vector<std::vector<ColorUse>>& pictures);

struct MadeSettings {
  std::string iniText;  // the whole TY.ini; empty when refused
  std::string error;    // why nothing was made
};

// colours: most frequent first. start: the text of the TY.ini to start from (its other sections and
// keys stay, a colour it already has keeps its symbol) or nothing for a new file. symbols: the
// symbols for new colours in order, one byte each (code page 1251); empty: kBuiltInSymbols. Symbols
// that colours of the start file keep are not given again. The colour count becomes the number of
// colours (at least 2, the smallest count there is). More than 50 colours, or fewer symbols than
// new colours: refused, naming what was found.
MadeSettings MakeSettings(const std::vector<ColorUse>& colours, const std::string* start, std::string_view symbols);

}  // namespace ty
