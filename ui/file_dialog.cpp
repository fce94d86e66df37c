#include "ui/file_dialog.h"

#include <commdlg.h>

namespace ty {

namespace {
constexpr DWORD kFlags = OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT |
                         OFN_EXPLORER | OFN_LONGNAMES | OFN_ENABLESIZING;
constexpr DWORD kFileBufferChars = 262;
}  // namespace

std::wstring FileDialog::SystemFilter(const std::wstring& filter) {
  std::wstring out = filter;
  for (wchar_t& c : out) {
    if (c == L'|') c = L'\0';
  }
  out.push_back(L'\0');
  out.push_back(L'\0');
  return out;
}

bool FileDialog::Execute() {
  std::wstring systemFilter = SystemFilter(filter);
  wchar_t file[kFileBufferChars] = {};
  lstrcpynW(file, fileName.c_str(), kFileBufferChars);

  OPENFILENAMEW ofn{};
  ofn.lStructSize = OPENFILENAME_SIZE_VERSION_400W;  // without the members added in Windows 2000
  ofn.hwndOwner = owner;
  ofn.hInstance = GetModuleHandleW(nullptr);
  ofn.lpstrFilter = systemFilter.c_str();
  ofn.nFilterIndex = static_cast<DWORD>(filterIndex);
  ofn.lpstrFile = file;
  ofn.nMaxFile = kFileBufferChars;
  ofn.lpstrInitialDir = nullptr;
  ofn.lpstrTitle = title.c_str();
  ofn.Flags = kFlags;
  // Empty rather than NULL: a name typed without an extension gets the selected pattern's.
  ofn.lpstrDefExt = L"";
  ofn.lCustData = reinterpret_cast<LPARAM>(this);

  const BOOL ok = openMode ? GetOpenFileNameW(&ofn) : GetSaveFileNameW(&ofn);
  if (!ok) {
    fileName.clear();
    return false;
  }
  filterIndex = static_cast<int>(ofn.nFilterIndex);
  fileName = file;
  return true;
}

}  // namespace ty
