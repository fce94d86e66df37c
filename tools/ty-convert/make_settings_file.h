#pragma once
// --make-settings: a TY.ini whose palette holds the pictures' colours.

#include "tools/ty-convert/options.h"

namespace ty::tool {

// Every picture's colours counted together, then TY.ini written; the exit status.
int MakeSettingsFile(const Options& options);

}  // namespace ty::tool
