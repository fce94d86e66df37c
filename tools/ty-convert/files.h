#pragma once
// The few file operations the batch tool needs, on Linux and on Windows (wide paths there).

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace ty::tool {

// The whole file, or false with a reason ("No such file or directory", ...).
bool ReadWholeFile(const std::filesystem::path& path, std::vector<uint8_t>& bytes, std::string& reason);

// Writes a temporary file beside path and puts it in path's place only when all of it is
// written, so a failure never leaves a half-written or emptied file. False with a reason.
bool WriteFileReplacing(const std::filesystem::path& path, const std::string& bytes, std::string& reason);

// The folder of the running executable.
std::filesystem::path ExecutableFolder();

// A path as the user would read it in a message (UTF-8 on Linux, the console's code page on Windows).
std::string DisplayName(const std::filesystem::path& path);

}  // namespace ty::tool
