#pragma once
// Small process services of the program.

#include <string>

namespace ty {

// Asks the system to take as many pages as it can out of the process's working set.
bool TrimWorkingSet();

// The major version of the running Windows: the low byte of GetVersion().
unsigned char WindowsMajorVersion();

// The folder of the running executable, ending with a backslash; long paths are kept whole.
std::wstring ExecutableFolder();

}  // namespace ty
