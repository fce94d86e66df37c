#pragma once
// What the tool needs of its platform: the few file operations (wide paths on Windows) and the
// code page of the text. files_posix.cpp and files_windows.cpp answer them.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "core/bmp_reader.h"

#ifdef _WIN32
#include "win/kernel_handle.h"
#include "win/mapped_file.h"
#else
#include <unistd.h>
#endif

namespace ty::tool {

// The bytes of a whole file, taken once: on Windows a regular file is mapped into memory, as
// TY.exe maps its pictures; on Linux it is read with one call into a buffer of its size; anything
// else (a pipe, a device) is read into one buffer that grows. The bytes stay valid as long as the
// object lives.
//
// Opened kAsNeeded, a regular file is not read (or mapped) whole: the bytes are its first ones only
// (as many as a picture's header can need), and the rest is read where it is asked for (Read: pread on
// Linux, ReadFile at the offset on Windows), so that a picture's rows can be read a band at a time.
class FileBytes final : public FileRange {
 public:
  enum class Reading { kWhole, kAsNeeded };

  FileBytes() = default;
  ~FileBytes() override { Close(); }
  FileBytes(const FileBytes&) = delete;
  FileBytes& operator=(const FileBytes&) = delete;

  // False with a reason ("No such file or directory", "is a folder", ...).
  bool Open(const std::filesystem::path& path, std::string& reason, Reading reading = Reading::kWhole);
  // Whether the bytes are the whole file, and its size.
  bool Whole() const { return !asNeeded_; }
  uint64_t FileSize() const { return Whole() ? size_ : fileSize_; }
  size_t Read(uint64_t offset, size_t count, uint8_t* into) override;
  // Standard input read to its end, whatever it is (a pipe mostly); false with a reason. Opened
  // kAsNeeded, a file given as standard input is read where it is asked for, as a file opened so; a
  // pipe is first copied into a temporary file that goes with the process however it ends (on Linux
  // one of no name in $TMPDIR, else /tmp; on Windows one in %TMP% that Windows deletes when it is
  // closed), and read from there (held in memory as before when no such file can be made).
  bool OpenStandardInput(std::string& reason, Reading reading = Reading::kWhole);
  // Gives the bytes back early (the destructor does it otherwise).
  void Close() {
#ifdef _WIN32
    view_.Unmap();
    file_ = KernelHandle();
#else
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
#endif
    asNeeded_ = false;
    base_ = 0;
    buffer_.reset();
    data_ = nullptr;
    size_ = 0;
  }

  const uint8_t* data() const { return data_; }
  size_t size() const { return size_; }

 private:
  // As many bytes as any picture's header can need before its pixels: kept of a file opened kAsNeeded.
  static constexpr size_t kHeadBytes = size_t{64} << 10;

  // Reads what is left of an open file (a descriptor on Linux, a HANDLE on Windows) into buffer_.
#ifdef _WIN32
  bool ReadRest(void* file, std::string& reason);
#else
  bool ReadRest(int fd, std::string& reason);
#endif

  // The file just kept (file_ or fd_) read as it is needed from now on: `size` bytes of it from
  // `base` on, its first kHeadBytes read at once.
  void ReadAsNeeded(uint64_t base, uint64_t size) {
    asNeeded_ = true;
    base_ = base;
    fileSize_ = size;
    const size_t head = static_cast<size_t>(std::min<uint64_t>(fileSize_, kHeadBytes));
    buffer_.reset(new uint8_t[head]);
    data_ = buffer_.get();
    size_ = Read(0, head, buffer_.get());
  }
  // What Read gives of bytes that are held.
  size_t ReadHeld(uint64_t offset, size_t count, uint8_t* into) const {
    if (offset >= size_) return 0;
    const size_t n = std::min<size_t>(count, size_ - static_cast<size_t>(offset));
    std::memcpy(into, data_ + offset, n);
    return n;
  }

  const uint8_t* data_ = nullptr;
  size_t size_ = 0;
  bool asNeeded_ = false;  // the file is open, of fileSize_ bytes, and read as it is asked for
  uint64_t fileSize_ = 0;
  uint64_t base_ = 0;                  // where the bytes begin in the file opened kAsNeeded
  std::unique_ptr<uint8_t[]> buffer_;  // the bytes read
#ifdef _WIN32
  MappedFile view_;    // the bytes mapped
  KernelHandle file_;  // the file opened kAsNeeded
#else
  int fd_ = -1;  // the file opened kAsNeeded
#endif
};

// A file written whole or not at all, a chunk at a time, so that a text of any length goes to its
// file without being held. Open decides where the bytes go: a regular file (new, or the one a
// symbolic link leads to) gets a temporary file in its folder, which Commit puts in its place (a
// replaced file keeps its permissions, and on Linux its owner where the process may set it); a
// device or a pipe is written in place, as cp does. Until Commit, an Abort, the destructor or an
// interrupt removes the temporary file and leaves the old one as it was. Every step is false with
// the system's reason once one has failed; the later steps then do nothing.
class OutputFile {
 public:
  OutputFile();
  ~OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  bool Open(const std::filesystem::path& path, std::string& reason);
  bool Write(std::string_view bytes, std::string& reason);
  bool Commit(std::string& reason);
  void Abort();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// After a failed write to standard output: whether its reader has gone (a pipe closed early, as
// `| head -c 10` does). On Linux the signal for that ends the program before the write returns.
bool StandardOutputReaderGone();

// The TY.ini read when -s names none: on Linux the user's ($XDG_CONFIG_HOME/tessary/TY.ini, else
// ~/.config/tessary/TY.ini) when there is one; else, and on Windows, the one beside the running
// executable, as TY.exe keeps its own.
std::filesystem::path DefaultSettingsFile();

// A path as the user would read it in a message (UTF-8 on Linux, the console's code page on Windows).
std::string DisplayName(const std::filesystem::path& path);

// A file name as the file system compares names: on Windows, names differing in case are one file.
void FoldNameCase(std::filesystem::path::string_type& name);

// Text in the ANSI code page's bytes (what TY.ini and the saved text hold) as UTF-8.
std::string AnsiToUtf8(const std::string& bytes);

// The symbols of --symbols as bytes of the ANSI code page; nothing when one of them has no byte there.
std::optional<std::string> SymbolBytes(const std::filesystem::path& given);

}  // namespace ty::tool
