#pragma once
// Whether a file can be opened for reading, and if not, why in the system's own words.

#include <string>

namespace ty {

// True when the path names an existing file, not a folder.
bool IsExistingFile(const std::wstring& path);

// Empty when the file opens for reading; otherwise the system's message for the reason (in the
// system's language): missing, a folder, not permitted, locked.
std::wstring FileOpenFailure(const std::wstring& path);

}  // namespace ty
