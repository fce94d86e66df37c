#pragma once
// The few file operations the batch tool needs, on Linux and on Windows (wide paths there).

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

namespace ty::tool {

// The bytes of a whole file, taken once: on Windows a regular file is mapped into memory, as
// TY.exe maps its pictures; on Linux it is read with one call into a buffer of its size; anything
// else (a pipe, a device) is read into one buffer that grows. The bytes stay valid as long as the
// object lives.
class FileBytes {
 public:
  FileBytes() = default;
  ~FileBytes();
  FileBytes(const FileBytes&) = delete;
  FileBytes& operator=(const FileBytes&) = delete;

  // False with a reason ("No such file or directory", "is a folder", ...).
  bool Open(const std::filesystem::path& path, std::string& reason);
  // Gives the bytes back early (the destructor does it otherwise).
  void Close();

  const uint8_t* data() const { return data_; }
  size_t size() const { return size_; }

 private:
  const uint8_t* data_ = nullptr;
  size_t size_ = 0;
  bool mapped_ = false;                 // Windows: data_ is a view of the file
  std::unique_ptr<uint8_t[]> buffer_;  // the bytes read
};

// Writes a temporary file beside path (in one write call) and puts it in path's place only when
// all of it is written, so a failure never leaves a half-written or emptied file. False with a
// reason.
bool WriteFileReplacing(const std::filesystem::path& path, std::string_view bytes, std::string& reason);

// The folder of the running executable.
std::filesystem::path ExecutableFolder();

// A path as the user would read it in a message (UTF-8 on Linux, the console's code page on Windows).
std::string DisplayName(const std::filesystem::path& path);

}  // namespace ty::tool
