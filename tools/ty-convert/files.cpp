#include "tools/ty-convert/files.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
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

std::string SystemReason(int error) { return std::strerror(error); }

#ifdef _WIN32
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

}  // namespace

bool ReadWholeFile(const fs::path& path, std::vector<uint8_t>& bytes, std::string& reason) {
  std::error_code ec;
  if (fs::is_directory(path, ec)) {
    reason = "is a folder";
    return false;
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    reason = SystemReason(errno);
    return false;
  }
  bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  if (in.bad()) {
    reason = "read error";
    return false;
  }
  return true;
}

bool WriteFileReplacing(const fs::path& path, const std::string& bytes, std::string& reason) {
#ifdef _WIN32
  unsigned long error = 0;
  if (ty::WriteFileReplacing(path.wstring(), bytes, &error)) return true;
  reason = WindowsReason(error);
  return false;
#else
  const fs::path folder = path.has_parent_path() ? path.parent_path() : fs::path(".");
  std::random_device random;
  fs::path temp;
  FILE* file = nullptr;
  for (int attempt = 0; attempt < 100 && !file; ++attempt) {
    temp = folder / ("~ty" + std::to_string(random() % 1000000) + ".tmp");
    const int fd = open(temp.c_str(), O_CREAT | O_EXCL | O_WRONLY, 0666);
    file = fd >= 0 ? fdopen(fd, "wb") : nullptr;
    if (!file && errno != EEXIST) break;
  }
  if (!file) {
    reason = SystemReason(errno);
    return false;
  }
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size() && std::fflush(file) == 0;
  const int writeError = errno;
  const bool closed = std::fclose(file) == 0;
  if (!written || !closed) {
    reason = SystemReason(writeError);
    fs::remove(temp);
    return false;
  }
  // rename() would replace a file the user cannot write to whenever the folder is writable. A
  // file with no write permission at all is read-only for everybody, root included, as a
  // read-only file is on Windows.
  struct stat existing {};
  if (stat(path.c_str(), &existing) == 0 &&
      ((existing.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0 || access(path.c_str(), W_OK) != 0)) {
    reason = SystemReason(EACCES);
    fs::remove(temp);
    return false;
  }
  if (std::rename(temp.c_str(), path.c_str()) != 0) {
    reason = SystemReason(errno);
    fs::remove(temp);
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
