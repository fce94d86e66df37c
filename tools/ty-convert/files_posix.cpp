#include "tools/ty-convert/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <new>
#include <random>

#include "core/code_page.h"
#include "core/settings_file.h"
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

bool FileBytes::Open(const fs::path& path, std::string& reason) {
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

bool WriteFileReplacing(const fs::path& path, std::string_view bytes, std::string& reason) {
  const fs::path folder = path.has_parent_path() ? path.parent_path() : fs::path(".");
  // Seeded once a thread: making a random_device for every file was a noticeable part of a
  // small picture's conversion.
  thread_local std::minstd_rand random(std::random_device{}());
  fs::path temp;
  int fd = -1;
  for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
    temp = folder / ("~ty" + std::to_string(random() % 1000000) + ".tmp");
    fd = open(temp.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0666);
    if (fd < 0 && errno != EEXIST) break;
  }
  if (fd < 0) {
    reason = SystemReason(errno);
    return false;
  }
  // One write call for the whole text; more only when the system takes less at a time.
  int writeError = 0;
  for (std::string_view rest = bytes; !rest.empty() && writeError == 0;) {
    const ssize_t written = write(fd, rest.data(), rest.size());
    if (written > 0) {
      rest.remove_prefix(static_cast<size_t>(written));
    } else if (written < 0 && errno != EINTR) {
      writeError = errno;
    } else if (written == 0) {
      writeError = EIO;
    }
  }
  if (close(fd) != 0 && writeError == 0) writeError = errno;
  if (writeError != 0) {
    reason = SystemReason(writeError);
    unlink(temp.c_str());
    return false;
  }
  // Most targets do not exist yet: then the temporary file takes the name at once, and nothing
  // else looks the name up (each look-up of a missing name waits for the folder while another
  // thread adds a file to it).
  if (renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, path.c_str(), RENAME_NOREPLACE) == 0) return true;
  if (errno != EEXIST && errno != EINVAL && errno != ENOSYS) {  // not a file system without it
    reason = SystemReason(errno);
    unlink(temp.c_str());
    return false;
  }
  // rename() would replace a file the user cannot write to whenever the folder is writable. A
  // file with no write permission at all is read-only for everybody, root included, as a
  // read-only file is on Windows.
  struct stat existing {};
  if (stat(path.c_str(), &existing) == 0 &&
      ((existing.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0 || access(path.c_str(), W_OK) != 0)) {
    reason = SystemReason(EACCES);
    unlink(temp.c_str());
    return false;
  }
  if (std::rename(temp.c_str(), path.c_str()) != 0) {
    reason = SystemReason(errno);
    unlink(temp.c_str());
    return false;
  }
  return true;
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

}  // namespace ty::tool
