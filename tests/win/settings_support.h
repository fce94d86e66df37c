#pragma once
// Helpers for the tests of the settings window and TY.ini: real keyboard input, the system's
// colour dialog, the settings window's controls seen from any process, and files read whole.

#include <windows.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "app/settings_window.h"
#include "tests/win/driver.h"
#include "tests/win/keys.h"

namespace ty::testing {


// ---- The system's colour dialog ----

// The red, green and blue edits of the colour dialog's custom part, and its button that adds the
// current colour to the custom colours.
inline constexpr int kColorRedEditId = 706;
inline constexpr int kColorGreenEditId = 707;
inline constexpr int kColorBlueEditId = 708;
inline constexpr int kColorAddCustomId = 712;
// The field of the 16 custom colours.
inline constexpr int kColorCustomFieldId = 721;

inline bool IsColorDialog(HWND dialog) { return GetDlgItem(dialog, kColorRedEditId) != nullptr; }

inline HWND WaitForColorDialog(DWORD pid, DWORD timeoutMs = 10000) {
  HWND found = nullptr;
  WaitUntil(
      [&] {
        for (HWND dialog : Dialogs(pid)) {
          if (IsColorDialog(dialog)) found = dialog;
        }
        return found != nullptr;
      },
      timeoutMs);
  return found;
}

// The colour the dialog's red, green and blue edits show.
inline COLORREF ColorDialogValue(HWND dialog) {
  auto part = [&](int id) { return _wtoi(EditText(GetDlgItem(dialog, id)).c_str()); };
  return RGB(part(kColorRedEditId), part(kColorGreenEditId), part(kColorBlueEditId));
}

// Types a colour into the red, green and blue edits, as a user does; false when an edit did not
// take it.
inline bool SetColorDialogValue(HWND dialog, COLORREF colour) {
  const int parts[][2] = {{kColorRedEditId, GetRValue(colour)},
                          {kColorGreenEditId, GetGValue(colour)},
                          {kColorBlueEditId, GetBValue(colour)}};
  for (const auto& [id, value] : parts) {
    const std::wstring text = std::to_wstring(value);
    DWORD_PTR result = 0;
    if (!SendMessageTimeoutW(GetDlgItem(dialog, id), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()),
                             SMTO_ABORTIFHUNG, 5000, &result)) {
      return false;
    }
  }
  return ColorDialogValue(dialog) == colour;
}

// How many pixels of a colour a window shows on the screen.
inline size_t PixelsOfColour(HWND hwnd, COLORREF colour) {
  size_t n = 0;
  for (COLORREF p : CaptureScreen(ScreenRect(hwnd))) n += p == colour;
  return n;
}

// The first point of a window, in screen coordinates, that shows the colour; false when none.
inline bool FindColourOnScreen(HWND hwnd, COLORREF colour, POINT& at) {
  const RECT r = ScreenRect(hwnd);
  const std::vector<COLORREF> shown = CaptureScreen(r);
  for (size_t i = 0; i < shown.size(); ++i) {
    if (shown[i] != colour) continue;
    at = POINT{r.left + static_cast<LONG>(i % static_cast<size_t>(Width(r))),
               r.top + static_cast<LONG>(i / static_cast<size_t>(Width(r)))};
    return true;
  }
  return false;
}

// ---- The settings window seen from any process ----

struct SettingsControls {
  HWND window = nullptr;
  HWND colorsNumbList = nullptr;
  HWND numberList = nullptr;
  HWND swatch = nullptr;
  HWND symbolBox = nullptr;
  HWND rarCheck = nullptr;
  HWND horCheck = nullptr;
  HWND horNumbList = nullptr;
  HWND verCheck = nullptr;
  HWND verNumbList = nullptr;
  HWND ok = nullptr;

  static SettingsControls Of(HWND window) {
    SettingsControls c;
    c.window = window;
    c.colorsNumbList = FindDescendantById(window, SettingsWindow::kColorCountListId, L"ComboBox");
    c.numberList = FindDescendantById(window, SettingsWindow::kEntryListId, L"ComboBox");
    c.symbolBox = FindDescendantById(window, SettingsWindow::kSymbolBoxId, L"Edit");
    c.rarCheck = FindDescendantById(window, SettingsWindow::kShrinkCheckId, L"Button");
    c.horCheck = FindDescendantById(window, SettingsWindow::kHorizontalCheckId, L"Button");
    c.horNumbList = FindDescendantById(window, SettingsWindow::kHorizontalFactorListId, L"ComboBox");
    c.verCheck = FindDescendantById(window, SettingsWindow::kVerticalCheckId, L"Button");
    c.verNumbList = FindDescendantById(window, SettingsWindow::kVerticalFactorListId, L"ComboBox");
    c.ok = FindDescendantById(window, SettingsWindow::kOkButtonId, L"Button");
    c.swatch = FindDescendant(window, L"TessaryColorSwatch");
    return c;
  }

  bool complete() const {
    for (HWND h : {window, colorsNumbList, numberList, swatch, symbolBox, rarCheck, horCheck, horNumbList,
                   verCheck, verNumbList, ok}) {
      if (!h) return false;
    }
    return true;
  }
};

// The selected item of a combo box of any process; -1 when none.
inline int ComboSelection(HWND combo) {
  DWORD_PTR result = 0;
  if (!SendMessageTimeoutW(combo, CB_GETCURSEL, 0, 0, SMTO_ABORTIFHUNG, 5000, &result)) return -2;
  return static_cast<int>(static_cast<LRESULT>(result));
}

inline std::vector<std::wstring> ComboItems(HWND combo) {
  DWORD_PTR count = 0;
  std::vector<std::wstring> items;
  if (!SendMessageTimeoutW(combo, CB_GETCOUNT, 0, 0, SMTO_ABORTIFHUNG, 5000, &count)) return items;
  for (int i = 0; i < static_cast<int>(static_cast<LRESULT>(count)); ++i)
    items.push_back(ComboItemText(combo, i));
  return items;
}

inline bool IsChecked(HWND button) {
  DWORD_PTR result = 0;
  return SendMessageTimeoutW(button, BM_GETCHECK, 0, 0, SMTO_ABORTIFHUNG, 5000, &result) &&
         result == BST_CHECKED;
}

// ---- Files ----

// The whole file as bytes; empty when it cannot be read.
inline std::string ReadWholeFile(const std::wstring& path) {
  std::string bytes;
  HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return bytes;
  char buffer[4096];
  DWORD n = 0;
  while (ReadFile(file, buffer, sizeof buffer, &n, nullptr) && n > 0) bytes.append(buffer, n);
  CloseHandle(file);
  return bytes;
}

inline bool WriteTextFile(const std::wstring& path, const std::string& bytes) {
  return WriteWholeFile(path, std::vector<uint8_t>(bytes.begin(), bytes.end()));
}

// The lines of a text whose lines end with CR LF.
inline std::vector<std::string> CrLfLines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find("\r\n", start);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(start, end - start));
    start = end + 2;
  }
  return lines;
}

// Where two texts of CR LF lines first differ, for a short failure message; empty when they are
// the same bytes.
inline std::string TextDifference(const std::string& actual, const std::string& expected) {
  if (actual == expected) return std::string();
  const std::vector<std::string> a = CrLfLines(actual);
  const std::vector<std::string> e = CrLfLines(expected);
  for (size_t i = 0; i < a.size() || i < e.size(); ++i) {
    const std::string left = i < a.size() ? "\"" + a[i] + "\"" : "(no line)";
    const std::string right = i < e.size() ? "\"" + e[i] + "\"" : "(no line)";
    if (left != right) return "line " + std::to_string(i + 1) + ": " + left + ", expected " + right;
  }
  return "the same lines, other line ends";
}

// A program started from any path, with its folder as the current directory; ended (if still
// running) on destruction.
class StartedProgram {
 public:
  explicit StartedProgram(const std::wstring& exe) {
    std::wstring commandLine = L"\"" + exe + L"\"";
    const std::wstring folder = exe.substr(0, exe.find_last_of(L'\\') + 1);
    STARTUPINFOW si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    if (CreateProcessW(exe.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, folder.c_str(),
                       &si, &pi)) {
      CloseHandle(pi.hThread);
      process_ = pi.hProcess;
      pid_ = pi.dwProcessId;
    }
  }
  ~StartedProgram() {
    if (!process_) return;
    if (WaitForSingleObject(process_, 0) == WAIT_TIMEOUT) {
      TerminateProcess(process_, 1);
      WaitForSingleObject(process_, 5000);
    }
    CloseHandle(process_);
  }
  StartedProgram(const StartedProgram&) = delete;
  StartedProgram& operator=(const StartedProgram&) = delete;

  bool started() const { return process_ != nullptr; }
  DWORD pid() const { return pid_; }
  HWND WaitForWindow(const wchar_t* className, DWORD timeoutMs = 10000) const {
    HWND found = nullptr;
    WaitUntil(
        [&] {
          const std::vector<HWND> windows = TopLevelWindows(pid_, className);
          found = windows.empty() ? nullptr : windows.front();
          return found != nullptr;
        },
        timeoutMs);
    return found;
  }
  // The exit code, or STILL_ACTIVE after the timeout.
  DWORD WaitForExit(DWORD timeoutMs = 10000) const {
    if (!process_ || WaitForSingleObject(process_, timeoutMs) != WAIT_OBJECT_0) return STILL_ACTIVE;
    DWORD code = STILL_ACTIVE;
    GetExitCodeProcess(process_, &code);
    return code;
  }

 private:
  HANDLE process_ = nullptr;
  DWORD pid_ = 0;
};

// Text of code page 1251 as UTF-16, and back.
inline std::wstring FromAnsi(const std::string& bytes) {
  if (bytes.empty()) return std::wstring();
  std::wstring out(bytes.size(), L'\0');
  const int n = MultiByteToWideChar(1251, 0, bytes.data(), static_cast<int>(bytes.size()), out.data(),
                                    static_cast<int>(out.size()));
  out.resize(static_cast<size_t>(n > 0 ? n : 0));
  return out;
}

inline std::string ToAnsi(const std::wstring& text) {
  if (text.empty()) return std::string();
  std::string out(text.size() * 2, '\0');
  const int n = WideCharToMultiByte(1251, 0, text.data(), static_cast<int>(text.size()), out.data(),
                                    static_cast<int>(out.size()), nullptr, nullptr);
  out.resize(static_cast<size_t>(n > 0 ? n : 0));
  return out;
}

// The lines of the settings file that TY.ini holds for a first run: the six sections and their
// 116 keys in the order the program writes them, every value at its default.
inline std::vector<std::string> FirstRunIniLines() {
  std::vector<std::string> lines = {
      "[WINDOWS]",       "StayOnTop=0",     "TranspValue=255", "[QUESTIONS]",
      "ShowDelImage=0",  "ShowStartConv=0", "ShowStopConv=0",  "ShowAfterConv=0",
      "ShowFullExit=0",  "[MESSAGES]",      "SetFlashWin=0",   "[OTHER]",
      "SetFocAftConv=0", "ShowParWinErr=0", "[COLORS]",        "Colors_Numb=0",
  };
  for (int n = 1; n <= 50; ++n) {
    const std::string color = n == 2 ? "16777215" : "0";
    const std::string symbol = n == 1 ? "\xA7" : n == 2 ? "_" : "";
    lines.push_back("Color[" + std::to_string(n) + "].Color=" + color);
    lines.push_back("Color[" + std::to_string(n) + "].Symbol=" + symbol);
  }
  for (const char* line : {"[IMAGERAR]", "Rar=0", "Hor=0", "Hor_Numb=0", "Ver=0", "Ver_Numb=0"}) {
    lines.push_back(line);
  }
  return lines;
}

}  // namespace ty::testing
