#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <new>

#include "core/code_page.h"
#include "core/settings_file.h"
#include "tools/ty-convert/files.h"
#include "tools/ty-convert/read_to_end.h"

namespace ty::tool {

namespace fs = std::filesystem;

namespace {

// strerror's text can live in a buffer that another thread's call overwrites.
std::string SystemReason(int error) {
  static std::mutex mutex;
  const std::lock_guard<std::mutex> lock(mutex);
  return std::strerror(error);
}

}  // namespace

bool FileBytes::Open(const fs::path& path, std::string& reason, Reading reading) {
  Close();
  data_ = kNoBytes;
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    reason = SystemReason(errno);
    return false;
  }
  struct stat info {};
  if (fstat(fd, &info) != 0) {
    reason = SystemReason(errno);
    close(fd);
    return false;
  }
  if (S_ISDIR(info.st_mode)) {
    reason = "is a folder";
    close(fd);
    return false;
  }
  if (reading == Reading::kAsNeeded && S_ISREG(info.st_mode) && info.st_size > 0) {
    fd_ = fd;
    asNeeded_ = true;
    fileSize_ = static_cast<uint64_t>(info.st_size);
    const size_t head = static_cast<size_t>(std::min<uint64_t>(fileSize_, kHeadBytes));
    buffer_.reset(new uint8_t[head]);
    data_ = buffer_.get();
    size_ = Read(0, head, buffer_.get());
    return true;
  }
  if (S_ISREG(info.st_mode) && info.st_size > 0 && static_cast<unsigned long long>(info.st_size) <= SIZE_MAX) {
    // One read into a buffer of the file's size (not filled with anything first). Mapping the file
    // was measured slower here: the decoder then reads scattered 4 KiB pages of the page cache,
    // where the copy lands in the large pages of a fresh block (memory.cpp). A mapped file would
    // also end the process with SIGBUS if another program shortened it while it is read.
    const size_t length = static_cast<size_t>(info.st_size);
    buffer_.reset(new (std::nothrow) uint8_t[length]);
    if (!buffer_) {
      reason = SystemReason(ENOMEM);
      close(fd);
      Close();
      return false;
    }
    size_t got = 0;
    while (got < length) {
      const ssize_t n = read(fd, buffer_.get() + got, length - got);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        reason = SystemReason(errno);
        close(fd);
        Close();
        return false;
      }
      if (n == 0) break;  // shortened since fstat: what is there
      got += static_cast<size_t>(n);
    }
    close(fd);
    data_ = buffer_.get();
    size_ = got;
    return true;
  }
  const bool done = ReadRest(fd, reason);
  close(fd);
  return done;
}

size_t FileBytes::Read(uint64_t offset, size_t count, uint8_t* into) {
  if (!asNeeded_) {
    if (offset >= size_) return 0;
    const size_t n = std::min<size_t>(count, size_ - static_cast<size_t>(offset));
    std::memcpy(into, data_ + offset, n);
    return n;
  }
  size_t got = 0;
  while (got < count) {
    const ssize_t n = pread(fd_, into + got, count - got, static_cast<off_t>(offset + got));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<size_t>(n);
  }
  return got;
}

bool FileBytes::OpenStandardInput(std::string& reason) {
  Close();
  return ReadRest(STDIN_FILENO, reason);
}

bool FileBytes::ReadRest(int fd, std::string& reason) {
  auto readChunk = [fd](uint8_t* into, size_t room) -> long long {
    for (;;) {
      const ssize_t got = read(fd, into, room);
      if (got >= 0 || errno != EINTR) return got;
    }
  };
  bool outOfMemory = false;
  const bool done = ReadToEnd(readChunk, buffer_, size_, outOfMemory);
  if (!done) reason = SystemReason(outOfMemory ? ENOMEM : errno);
  data_ = buffer_ ? buffer_.get() : kNoBytes;
  return done;
}

fs::path DefaultSettingsFile() {
  std::error_code ec;
  const fs::path self = fs::read_symlink("/proc/self/exe", ec);
  return (ec ? fs::path() : self.parent_path()) / kSettingsFileName;
}

std::string DisplayName(const fs::path& path) { return path.string(); }

void FoldNameCase(fs::path::string_type&) {}

std::string AnsiToUtf8(const std::string& bytes) { return Cp1251ToUtf8(bytes); }

std::optional<std::string> SymbolBytes(const fs::path& given) { return Utf8ToCp1251(given.native()); }

bool StandardOutputReaderGone() { return false; }

}  // namespace ty::tool
