#include "win/profile_file.h"

#include <windows.h>

#include <vector>

namespace ty {

namespace {

std::wstring Wide(std::string_view bytes) {
  if (bytes.empty()) return std::wstring();
  const int n = MultiByteToWideChar(CP_ACP, 0, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
  std::wstring out(static_cast<size_t>(n), L'\0');
  MultiByteToWideChar(CP_ACP, 0, bytes.data(), static_cast<int>(bytes.size()), out.data(), n);
  return out;
}

std::string Bytes(std::wstring_view text) {
  if (text.empty()) return std::string();
  const int n =
      WideCharToMultiByte(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(CP_ACP, 0, text.data(), static_cast<int>(text.size()), out.data(), n, nullptr, nullptr);
  return out;
}

// GetPrivateProfileStringW with a 4096-character buffer: the value, or the default given.
std::wstring Query(const std::wstring& section, const std::wstring& key, const wchar_t* fallback,
                   const std::wstring& path) {
  std::vector<wchar_t> buffer(kProfileStringLimit + 1, L'\0');
  const DWORD n = GetPrivateProfileStringW(section.c_str(), key.c_str(), fallback, buffer.data(),
                                           static_cast<DWORD>(buffer.size()), path.c_str());
  return std::wstring(buffer.data(), n);
}

}  // namespace

int32_t ProfileFile::ReadInt(std::string_view section, std::string_view key, int32_t fallback) const {
  // Read as text and parsed by the program's own rules: GetPrivateProfileInt's result is
  // unsigned, and a colour or a negative index must come back as written.
  const std::string value = ReadString(section, key, std::string_view("\x01", 1));
  if (value == std::string_view("\x01", 1)) return fallback;
  return ProfileIntFromValue(value, fallback);
}

std::string ProfileFile::ReadString(std::string_view section, std::string_view key,
                                    std::string_view fallback) const {
  // The system trims the default it is given, and its result cannot tell "key=" from a missing
  // key; two defaults no value can equal tell them apart.
  const std::wstring s = Wide(section);
  const std::wstring k = Wide(key);
  std::wstring value = Query(s, k, L"\x01", path_);
  if (value == L"\x01") {
    value = Query(s, k, L"\x02", path_);
    if (value == L"\x02") return std::string(fallback);
  }
  return Bytes(value);
}

void ProfileFile::WriteString(std::string_view section, std::string_view key, std::string_view value) {
  WritePrivateProfileStringW(Wide(section).c_str(), Wide(key).c_str(), Wide(value).c_str(), path_.c_str());
}

}  // namespace ty
