#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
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
    ReadAsNeeded(0, static_cast<uint64_t>(info.st_size));
    return true;
  }
  if (S_ISREG(info.st_mode) && info.st_size > 0 &&
      static_cast<unsigned long long>(info.st_size) <= SIZE_MAX) {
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
  if (!asNeeded_) return ReadHeld(offset, count, into);
  size_t got = 0;
  while (got < count) {
    const ssize_t n = pread(fd_, into + got, count - got, static_cast<off_t>(base_ + offset + got));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<size_t>(n);
  }
  return got;
}

namespace {

// A file of no name in the temporary folder, open for reading and writing; -1 when none can be made.
int UnnamedTemporaryFile() {
  const char* given = std::getenv("TMPDIR");
  const std::string folder = given != nullptr && given[0] == '/' ? given : "/tmp";
#ifdef O_TMPFILE
  const int fd = open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (fd >= 0) return fd;
#endif
  // A file system without such files: a named one, its name gone at once.
  std::string name = folder + "/ty-convert-input-XXXXXX";
  const int named = mkostemp(name.data(), O_CLOEXEC);
  if (named >= 0) unlink(name.c_str());
  return named;
}

}  // namespace

bool FileBytes::OpenStandardInput(std::string& reason, Reading reading) {
  Close();
  if (reading != Reading::kAsNeeded) return ReadRest(STDIN_FILENO, reason);
  struct stat info {};
  if (fstat(STDIN_FILENO, &info) == 0 && S_ISREG(info.st_mode)) {
    // A file given with <: read from where standard input stands in it.
    const off_t at = lseek(STDIN_FILENO, 0, SEEK_CUR);
    if (at >= 0 && info.st_size > at) {
      const int fd = fcntl(STDIN_FILENO, F_DUPFD_CLOEXEC, 0);
      if (fd >= 0) {
        fd_ = fd;
        ReadAsNeeded(static_cast<uint64_t>(at), static_cast<uint64_t>(info.st_size - at));
        return true;
      }
    }
    return ReadRest(STDIN_FILENO, reason);
  }
  const int copy = UnnamedTemporaryFile();
  if (copy < 0) return ReadRest(STDIN_FILENO, reason);
  const size_t kChunk = size_t{1} << 20;
  std::unique_ptr<uint8_t[]> chunk(new uint8_t[kChunk]);
  uint64_t total = 0;
  for (;;) {
    const ssize_t got = read(STDIN_FILENO, chunk.get(), kChunk);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      reason = SystemReason(errno);
      close(copy);
      return false;
    }
    if (got == 0) break;
    for (ssize_t put = 0; put < got;) {
      const ssize_t n = write(copy, chunk.get() + put, static_cast<size_t>(got - put));
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        reason = "cannot keep it in the temporary folder: " + SystemReason(errno);
        close(copy);
        return false;
      }
      put += n;
    }
    total += static_cast<uint64_t>(got);
  }
  if (total == 0) {
    close(copy);
    data_ = kNoBytes;
    return true;
  }
  fd_ = copy;
  ReadAsNeeded(0, total);
  return true;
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

// The user's configuration folder as the XDG base directories define it: $XDG_CONFIG_HOME, else
// $HOME/.config; a variable that is empty or holds a relative path counts as not set. Empty when
// neither gives one.
namespace {
fs::path UserConfigFolder() {
  const auto absolute = [](const char* value) { return value != nullptr && value[0] == '/'; };
  if (const char* config = std::getenv("XDG_CONFIG_HOME"); absolute(config)) return fs::path(config);
  if (const char* home = std::getenv("HOME"); absolute(home)) return fs::path(home) / ".config";
  return {};
}
}  // namespace

// The user's own TY.ini first, so that an installed ty-convert (whose folder is the system's) has
// one; then the one beside the executable, as TY.exe keeps its own and as a build tree has it. The
// first that is there is read; when neither is, the one beside the executable, which the caller
// finds missing and takes the built-in defaults for.
fs::path DefaultSettingsFile() {
  std::error_code ec;
  if (const fs::path config = UserConfigFolder(); !config.empty()) {
    fs::path user = config / "tessary" / kSettingsFileName;
    if (fs::exists(user, ec)) return user;
  }
  const fs::path self = fs::read_symlink("/proc/self/exe", ec);
  return (ec ? fs::path() : self.parent_path()) / kSettingsFileName;
}

std::string DisplayName(const fs::path& path) { return path.string(); }

void FoldNameCase(fs::path::string_type&) {}

std::string AnsiToUtf8(const std::string& bytes) { return Cp1251ToUtf8(bytes); }

std::optional<std::string> SymbolBytes(const fs::path& given) { return Utf8ToCp1251(given.native()); }

bool StandardOutputReaderGone() { return false; }

}  // namespace ty::tool
