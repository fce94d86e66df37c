#pragma once
// -h and --help, made from the table's rows: the usage lines of the modes and each option's help.

#include "tools/ty-convert/option_rows.h"

namespace ty::tool {

// -h: the usage, then the one line of each option a first run needs.
void PrintShortHelp(Rows<ModeSpec> modes, Rows<OptionSpec> options);

// --help: the usage, every option under its heading, then the paragraphs after them.
void PrintHelp(Rows<ModeSpec> modes, Rows<OptionSpec> options);

}  // namespace ty::tool
