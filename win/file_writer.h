#pragma once
// Writing a file whole or not at all: a failure never leaves a half-written or emptied file
// behind. TY.exe saves its text with it, ty-convert.exe its outputs.

#include <functional>
#include <string>
#include <string_view>

namespace ty {

// Writes bytes to a new temporary file beside path, then puts it in path's place (an existing file
// through ReplaceFileW, which keeps its permissions and other streams). False (and the file at path
// as it was) when any step fails: a folder that cannot be written, a read-only, hidden or system
// target, a full disk; *error then holds the system's error code. No temporary file stays.
//
// `steps`, when given, runs the temporary file's creation and its putting in place (each returns
// what the step it runs returned) and removes it, for a caller that must know of the file while it
// exists: ty-convert.exe removes it when it is interrupted.
struct TemporaryFileSteps {
  bool (*create)(const std::wstring& name, const std::function<bool()>& step);
  bool (*finish)(const std::wstring& name, const std::function<bool()>& step);
  void (*remove)(const std::wstring& name);
};
bool WriteFileReplacing(const std::wstring& path, std::string_view bytes, unsigned long* error = nullptr,
                        const TemporaryFileSteps* steps = nullptr);

}  // namespace ty
