/*
 * Windows process services: trimming the working set, reading the major version, and finding the
 * executable's folder by doubling a buffer until the module path fits.
 */
#include "win/process.h"

#include <windows.h>

namespace ty {

bool TrimWorkingSet() {
  return SetProcessWorkingSetSize(GetCurrentProcess(), static_cast<SIZE_T>(-1), static_cast<SIZE_T>(-1)) != 0;
}

unsigned char WindowsMajorVersion() {
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
#endif
  return static_cast<unsigned char>(GetVersion() & 0xFF);
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif
}

std::wstring ExecutableFolder() {
  std::wstring path(512, L'\0');
  for (;;) {
    const DWORD n = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (n == 0) return std::wstring();
    // A result equal to the buffer's size means the path was cut off, so the buffer doubles from
    // 512 and gives up past 65536.
    if (n < path.size()) {
      path.resize(n);
      break;
    }
    if (path.size() >= 65536) return std::wstring();
    path.resize(path.size() * 2);
  }
  // With no backslash, npos + 1 wraps to 0 and the result is empty.
  return path.substr(0, path.find_last_of(L'\\') + 1);
}

}  // namespace ty
