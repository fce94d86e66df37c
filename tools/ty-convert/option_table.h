#pragma once
// ty-convert's one table: every mode and every option of the command line.

#include "tools/ty-convert/option_rows.h"

namespace ty::tool {

// The options in the order of the help, and of the checks of what goes with what.
Rows<OptionSpec> AllOptions();

const ModeSpec& SpecOf(Mode mode);

}  // namespace ty::tool
