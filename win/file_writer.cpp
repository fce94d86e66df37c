#include "win/file_writer.h"

#include <windows.h>

namespace ty {

namespace {

std::wstring FolderOf(const std::wstring& path) {
  const size_t slash = path.find_last_of(L"\\/");
  return slash == std::wstring::npos ? std::wstring() : path.substr(0, slash + 1);
}

bool WriteAll(HANDLE file, std::string_view bytes) {
  while (!bytes.empty()) {
    const DWORD chunk = static_cast<DWORD>(bytes.size() < (1u << 24) ? bytes.size() : (1u << 24));
    DWORD written = 0;
    if (!WriteFile(file, bytes.data(), chunk, &written, nullptr) || written == 0) return false;
    bytes.remove_prefix(written);
  }
  return true;
}

}  // namespace

bool WriteFileReplacing(const std::wstring& path, std::string_view bytes, unsigned long* error) {
  auto fail = [error](DWORD code) {
    if (error) *error = code ? code : ERROR_WRITE_FAULT;
    return false;
  };
  // A read-only file stays as it is, as it would with a direct write.
  const DWORD attributes = GetFileAttributesW(path.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DIRECTORY))) {
    return fail(ERROR_ACCESS_DENIED);
  }
  const std::wstring folder = FolderOf(path);
  std::wstring temp;
  HANDLE file = INVALID_HANDLE_VALUE;
  for (unsigned n = GetTickCount() ^ GetCurrentProcessId(), tries = 0; tries < 100; ++n, ++tries) {
    temp = folder + L"~ty" + std::to_wstring(n % 1000000) + L".tmp";
    file = CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE || GetLastError() != ERROR_FILE_EXISTS) break;
  }
  if (file == INVALID_HANDLE_VALUE) return fail(GetLastError());
  const bool written = WriteAll(file, bytes) && FlushFileBuffers(file);
  DWORD code = written ? 0 : GetLastError();
  const bool closed = CloseHandle(file) != 0;
  if (!closed && code == 0) code = GetLastError();
  if (written && closed &&
      MoveFileExW(temp.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    return true;
  }
  if (code == 0) code = GetLastError();
  DeleteFileW(temp.c_str());
  return fail(code);
}

}  // namespace ty
