#pragma once
// The one open/save dialog of the main window, shared by loading pictures and saving text.
// Paths are wide strings end to end, so that any file name the system allows can be used.

#include <windows.h>

#include <string>

namespace ty {

class FileDialog {
 public:
  // Description|pattern pairs, each part ending at a '|' (the last one at the end of the text).
  std::wstring filter;
  int filterIndex = 0;  // 1-based, as the dialog last reported it; 0 selects the first pair
  bool openMode = true;
  std::wstring title;
  std::wstring fileName;  // the chosen full path after Execute; empty when cancelled
  HWND owner = nullptr;

  // Shows the dialog modally; true when the user confirmed a file name.
  bool Execute();

  // The filter with every '|' turned into a NUL, ending in two NULs.
  static std::wstring SystemFilter(const std::wstring& filter);
};

}  // namespace ty
