#include "tools/ty-convert/files.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <new>
#include <random>

#include <fcntl.h>
#include <sys/stat.h>

#ifdef _WIN32
#include <windows.h>

#include "win/file_writer.h"
#include "win/process.h"
#else
#include <unistd.h>
#endif

namespace ty::tool {

namespace fs = std::filesystem;

namespace {

#ifndef _WIN32
// strerror's text can live in a buffer that another thread's call overwrites.
std::string SystemReason(int error) {
  static std::mutex mutex;
  const std::lock_guard<std::mutex> lock(mutex);
  return std::strerror(error);
}
#else
std::string WindowsReason(DWORD error) {
  wchar_t* text = nullptr;
  FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                 nullptr, error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::wstring message = text ? text : L"error";
  if (text) LocalFree(text);
  while (!message.empty() && (message.back() == L'\n' || message.back() == L'\r' || message.back() == L'.')) {
    message.pop_back();
  }
  return DisplayName(fs::path(message));
}
#endif

const uint8_t kNoBytes[1] = {0};

// For what cannot be mapped: reads chunks through read(buffer, capacity) (which returns the count
// read, 0 at the end, -1 on an error) into one buffer that doubles as it fills. False on an error
// of read or when there is no memory for the buffer (outOfMemory).
template <typename ReadFn>
bool ReadToEnd(ReadFn read, std::unique_ptr<uint8_t[]>& buffer, size_t& size, bool& outOfMemory) {
  size_t capacity = size_t{1} << 16;
  buffer.reset(new (std::nothrow) uint8_t[capacity]);
  size = 0;
  outOfMemory = !buffer;
  while (!outOfMemory) {
    if (size == capacity) {
      std::unique_ptr<uint8_t[]> larger(capacity <= SIZE_MAX / 2 ? new (std::nothrow) uint8_t[capacity * 2] : nullptr);
      if (!larger) {
        outOfMemory = true;
        break;
      }
      std::memcpy(larger.get(), buffer.get(), size);
      buffer = std::move(larger);
      capacity *= 2;
    }
    const long long got = read(buffer.get() + size, capacity - size);
    if (got < 0) return false;
    if (got == 0) return true;
    size += static_cast<size_t>(got);
  }
  buffer.reset();
  size = 0;
  return false;
}

}  // namespace

FileBytes::~FileBytes() { Close(); }

void FileBytes::Close() {
#ifdef _WIN32
  if (mapped_) UnmapViewOfFile(data_);
#endif
  buffer_.reset();
  mapped_ = false;
  data_ = nullptr;
  size_ = 0;
}

bool FileBytes::Open(const fs::path& path, std::string& reason) {
  Close();
  data_ = kNoBytes;
#ifdef _WIN32
  std::error_code ec;
  if (fs::is_directory(path, ec)) {
    reason = "is a folder";
    return false;
  }
  // Shared for reading only while it is opened; once a view of it exists, Windows refuses to
  // shorten the file, so the mapped bytes stay readable after the handles are closed.
  const HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                  FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    reason = WindowsReason(GetLastError());
    return false;
  }
  LARGE_INTEGER length{};
  bool done = false;
  if (GetFileSizeEx(file, &length) && GetFileType(file) == FILE_TYPE_DISK) {
    if (length.QuadPart == 0) {
      done = true;  // an empty file cannot be mapped, and there is nothing to map
    } else if (static_cast<unsigned long long>(length.QuadPart) > SIZE_MAX) {
      reason = WindowsReason(ERROR_NOT_ENOUGH_MEMORY);
      CloseHandle(file);
      return false;
    } else if (const HANDLE mapping = CreateFileMappingW(file, nullptr, PAGE_READONLY, 0, 0, nullptr)) {
      // The view keeps the file and the mapping alive; their handles are not needed any more.
      const void* view = MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 0);
      const DWORD error = GetLastError();
      CloseHandle(mapping);
      if (!view) {
        reason = WindowsReason(error);
        CloseHandle(file);
        return false;
      }
      data_ = static_cast<const uint8_t*>(view);
      size_ = static_cast<size_t>(length.QuadPart);
      mapped_ = true;
      done = true;
    }
  }
  if (!done) {
    auto readChunk = [file](uint8_t* into, size_t room) -> long long {
      DWORD got = 0;
      const DWORD ask = static_cast<DWORD>(room < (1u << 30) ? room : (1u << 30));
      if (ReadFile(file, into, ask, &got, nullptr)) return got;
      return GetLastError() == ERROR_BROKEN_PIPE ? 0 : -1;
    };
    bool outOfMemory = false;
    done = ReadToEnd(readChunk, buffer_, size_, outOfMemory);
    if (!done) reason = WindowsReason(outOfMemory ? ERROR_NOT_ENOUGH_MEMORY : GetLastError());
    data_ = buffer_ ? buffer_.get() : kNoBytes;
  }
  CloseHandle(file);
  return done;
#else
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
  close(fd);
  return done;
#endif
}

bool WriteFileReplacing(const fs::path& path, std::string_view bytes, std::string& reason) {
#ifdef _WIN32
  unsigned long error = 0;
  if (ty::WriteFileReplacing(path.wstring(), bytes, &error)) return true;
  reason = WindowsReason(error);
  return false;
#else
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
#endif
}

fs::path ExecutableFolder() {
#ifdef _WIN32
  return fs::path(ty::ExecutableFolder());
#else
  std::error_code ec;
  const fs::path self = fs::read_symlink("/proc/self/exe", ec);
  return ec ? fs::path() : self.parent_path();
#endif
}

std::string DisplayName(const fs::path& path) {
#ifdef _WIN32
  const std::wstring& wide = path.native();
  const UINT codePage = GetConsoleOutputCP() ? GetConsoleOutputCP() : CP_ACP;
  const int n = WideCharToMultiByte(codePage, 0, wide.c_str(), static_cast<int>(wide.size()), nullptr, 0, nullptr,
                                    nullptr);
  std::string out(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(codePage, 0, wide.c_str(), static_cast<int>(wide.size()), out.data(), n, nullptr, nullptr);
  return out;
#else
  return path.string();
#endif
}

}  // namespace ty::tool
