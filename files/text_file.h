#pragma once
// Writing a text file so that a failure never leaves a half-written or emptied file behind.

#include <string>
#include <string_view>

namespace ty {

// Writes bytes to a new temporary file beside path, then puts it in path's place. False (and
// the file at path as it was) when any step fails: a folder that cannot be written, a read-only
// target, a full disk.
bool WriteFileReplacing(const std::wstring& path, std::string_view bytes);

}  // namespace ty
