#pragma once
// Whether a path names a file, and the system's own words for an error.

#include <string>

namespace ty {

// True when the path names an existing file, not a folder.
bool IsExistingFile(const std::wstring& path);

// The system's message for an error number (in the system's language), without a final line break.
std::wstring SystemErrorText(unsigned long error);

}  // namespace ty
