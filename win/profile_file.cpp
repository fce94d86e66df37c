#include "win/profile_file.h"

#include <windows.h>

#include <vector>

#include "win/ansi_text.h"

namespace ty {

namespace {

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
  const std::wstring s = WideFromBytes(section);
  const std::wstring k = WideFromBytes(key);
  std::wstring value = Query(s, k, L"\x01", path_);
  if (value == L"\x01") {
    value = Query(s, k, L"\x02", path_);
    if (value == L"\x02") return std::string(fallback);
  }
  return BytesFromWide(value);
}

void ProfileFile::WriteString(std::string_view section, std::string_view key, std::string_view value) {
  WritePrivateProfileStringW(WideFromBytes(section).c_str(), WideFromBytes(key).c_str(),
                             WideFromBytes(value).c_str(), path_.c_str());
}

}  // namespace ty
