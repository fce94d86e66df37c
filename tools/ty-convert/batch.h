#pragma once
// Converting (or listing) the pictures of the command line: the settings read once, the pictures
// shared out among workers, the reports put out in the order of the pictures.

#include "tools/ty-convert/options.h"

namespace ty::tool {

// Converts every picture of the options (or lists its colours); the exit status.
int ConvertPictures(const Options& options);

}  // namespace ty::tool
