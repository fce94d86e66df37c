#include "tests/win/driver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <set>
#include <thread>

namespace ty::testing {

namespace {

// The name box of the system's open and save dialogs: an Edit inside a ComboBox inside a
// ComboBoxEx32, all three with this id.
constexpr int kFileNameBoxId = 0x47c;
// The static that holds a message box's text.
constexpr int kMessageTextId = 0xFFFF;

void RemoveTree(const std::wstring& dir) {
  WIN32_FIND_DATAW found;
  HANDLE find = FindFirstFileW((dir + L"*").c_str(), &found);
  if (find != INVALID_HANDLE_VALUE) {
    do {
      std::wstring name = found.cFileName;
      if (name == L"." || name == L"..") continue;
      std::wstring full = dir + name;
      if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
        RemoveTree(full + L"\\");
      } else {
        SetFileAttributesW(full.c_str(), FILE_ATTRIBUTE_NORMAL);
        DeleteFileW(full.c_str());
      }
    } while (FindNextFileW(find, &found));
    FindClose(find);
  }
  RemoveDirectoryW(dir.c_str());
}

bool SameClass(HWND hwnd, const wchar_t* className) {
  return !className || lstrcmpiW(ClassName(hwnd).c_str(), className) == 0;
}

void CollectDescendants(HWND parent, std::vector<HWND>& out) {
  // Depth first in z order, so that the first match is the outermost one.
  for (HWND child = GetWindow(parent, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    out.push_back(child);
    CollectDescendants(child, out);
  }
}

std::vector<HWND> Descendants(HWND ancestor) {
  std::vector<HWND> all;
  if (ancestor) CollectDescendants(ancestor, all);
  return all;
}

HWND WaitForDialog(DWORD pid, bool (*kind)(HWND), DWORD timeoutMs) {
  HWND found = nullptr;
  WaitUntil(
      [&] {
        for (HWND dialog : Dialogs(pid)) {
          if (kind(dialog)) {
            found = dialog;
            return true;
          }
        }
        return false;
      },
      timeoutMs);
  return found;
}

}  // namespace

// ---- Folders and files ----

std::wstring ExeFolder() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    DWORD n = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (n < path.size()) {
      path.resize(n);
      break;
    }
    path.resize(path.size() * 2);
  }
  return path.substr(0, path.find_last_of(L'\\') + 1);
}

std::wstring TestDataFile(const std::wstring& relativePath) {
  return ExeFolder() + L"testdata\\" + relativePath;
}

bool WriteWholeFile(const std::wstring& path, const std::vector<uint8_t>& bytes) {
  HANDLE file =
      CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  const BOOL ok = WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
  CloseHandle(file);
  return ok && written == bytes.size();
}

TempFolder::TempFolder() {
  wchar_t temp[MAX_PATH];
  GetTempPathW(MAX_PATH, temp);
  for (unsigned n = GetTickCount() ^ GetCurrentProcessId();; ++n) {
    std::wstring candidate = std::wstring(temp) + L"tessary-test-" + std::to_wstring(n) + L"\\";
    if (CreateDirectoryW(candidate.c_str(), nullptr)) {
      path_ = candidate;
      break;
    }
    if (GetLastError() != ERROR_ALREADY_EXISTS) break;
  }
  EXPECT_FALSE(path_.empty()) << "cannot create a temporary folder";
}

TempFolder::~TempFolder() {
  if (!path_.empty()) RemoveTree(path_);
}

ProgramFolder::ProgramFolder() {
  EXPECT_TRUE(CopyFileW((ExeFolder() + L"TY.exe").c_str(), File(L"TY.exe").c_str(), FALSE))
      << "TY.exe is expected beside the test executable";
}

RunningProgram::RunningProgram(const ProgramFolder& folder, const std::wstring& arguments)
    : RunningProgram(folder.File(L"TY.exe"), arguments) {}

RunningProgram::RunningProgram(const std::wstring& exe, const std::wstring& arguments) {
  std::wstring commandLine = L"\"" + exe + L"\"";
  if (!arguments.empty()) commandLine += L" " + arguments;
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

RunningProgram::~RunningProgram() {
  if (!process_) return;
  if (WaitForSingleObject(process_, 0) == WAIT_TIMEOUT) {
    TerminateProcess(process_, 1);
    WaitForSingleObject(process_, 5000);
  }
  CloseHandle(process_);
}

HWND RunningProgram::WaitForWindow(const wchar_t* className, DWORD timeoutMs) const {
  HWND found = nullptr;
  WaitUntil(
      [&] {
        auto windows = TopLevelWindows(pid_, className);
        found = windows.empty() ? nullptr : windows.front();
        return found != nullptr;
      },
      timeoutMs);
  return found;
}

DWORD RunningProgram::WaitForExit(DWORD timeoutMs) const {
  if (!process_ || WaitForSingleObject(process_, timeoutMs) != WAIT_OBJECT_0) return STILL_ACTIVE;
  DWORD code = STILL_ACTIVE;
  GetExitCodeProcess(process_, &code);
  return code;
}

// ---- Waiting ----

bool WaitUntil(const std::function<bool()>& condition, DWORD timeoutMs) {
  const ULONGLONG end = GetTickCount64() + timeoutMs;
  for (;;) {
    if (condition()) return true;
    if (GetTickCount64() >= end) return false;
    Sleep(10);
  }
}

bool WaitUntilIdle(HWND window, DWORD timeoutMs) {
  DWORD_PTR result = 0;
  return SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_NORMAL, timeoutMs, &result) != 0;
}

// ---- Windows and controls ----

namespace {

struct WindowSearch {
  DWORD pid;
  const wchar_t* className;
  std::vector<HWND> found;
};

// A named CALLBACK function rather than a lambda: 32-bit Windows wants stdcall here.
BOOL CALLBACK CollectTopLevelWindow(HWND hwnd, LPARAM lParam) {
  auto* s = reinterpret_cast<WindowSearch*>(lParam);
  DWORD owner = 0;
  GetWindowThreadProcessId(hwnd, &owner);
  if (owner != s->pid || !IsWindowVisible(hwnd)) return TRUE;
  if (s->className) {
    wchar_t name[256];
    if (!GetClassNameW(hwnd, name, 256) || lstrcmpW(name, s->className) != 0) return TRUE;
  }
  s->found.push_back(hwnd);
  return TRUE;
}

}  // namespace

std::vector<HWND> TopLevelWindows(DWORD pid, const wchar_t* className) {
  WindowSearch search{pid, className, {}};
  EnumWindows(CollectTopLevelWindow, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

std::wstring WindowText(HWND hwnd) {
  // The help box's text runs to some 2,000 characters.
  std::wstring text(8192, L'\0');
  const int n = InternalGetWindowText(hwnd, text.data(), static_cast<int>(text.size()));
  text.resize(n > 0 ? static_cast<size_t>(n) : 0);
  return text;
}

std::wstring EditText(HWND edit) {
  DWORD_PTR length = 0;
  if (!SendMessageTimeoutW(edit, WM_GETTEXTLENGTH, 0, 0, SMTO_ABORTIFHUNG, 5000, &length))
    return std::wstring();
  std::wstring text(length + 1, L'\0');
  DWORD_PTR copied = 0;
  if (!SendMessageTimeoutW(edit, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()),
                           SMTO_ABORTIFHUNG, 5000, &copied)) {
    return std::wstring();
  }
  text.resize(std::min<size_t>(copied, length));
  return text;
}

std::wstring ComboItemText(HWND combo, int index) {
  DWORD_PTR length = 0;
  if (!SendMessageTimeoutW(combo, CB_GETLBTEXTLEN, index, 0, SMTO_ABORTIFHUNG, 5000, &length) ||
      static_cast<LRESULT>(length) == CB_ERR) {
    return std::wstring();
  }
  // Only the wide message carries the text across processes.
  std::wstring text(length + 1, L'\0');
  DWORD_PTR copied = 0;
  if (!SendMessageTimeoutW(combo, CB_GETLBTEXT, index, reinterpret_cast<LPARAM>(text.data()),
                           SMTO_ABORTIFHUNG, 5000, &copied) ||
      static_cast<LRESULT>(copied) == CB_ERR) {
    return std::wstring();
  }
  text.resize(std::min<size_t>(copied, length));
  return text;
}

std::wstring ClassName(HWND hwnd) {
  wchar_t name[256];
  int n = GetClassNameW(hwnd, name, 256);
  return std::wstring(name, n > 0 ? n : 0);
}

HWND FindDescendant(HWND ancestor, const wchar_t* className, const wchar_t* text) {
  for (HWND hwnd : Descendants(ancestor)) {
    if (SameClass(hwnd, className) && (!text || WindowText(hwnd) == text)) return hwnd;
  }
  return nullptr;
}

HWND FindDescendantById(HWND ancestor, int id, const wchar_t* className) {
  for (HWND hwnd : Descendants(ancestor)) {
    if (GetDlgCtrlID(hwnd) == id && SameClass(hwnd, className)) return hwnd;
  }
  return nullptr;
}

RECT RectInParent(HWND child) {
  RECT rect{};
  GetWindowRect(child, &rect);
  MapWindowPoints(nullptr, GetParent(child), reinterpret_cast<POINT*>(&rect), 2);
  return rect;
}

RECT ScreenRect(HWND hwnd) {
  RECT rect{};
  GetWindowRect(hwnd, &rect);
  return rect;
}

HWND FocusOfThread(DWORD threadId) {
  GUITHREADINFO info{};
  info.cbSize = sizeof info;
  return GetGUIThreadInfo(threadId, &info) ? info.hwndFocus : nullptr;
}

HWND FocusOf(HWND window) { return FocusOfThread(GetWindowThreadProcessId(window, nullptr)); }

bool ClickButton(HWND button) {
  if (!button || !IsWindowVisible(button) || !IsWindowEnabled(button)) return false;
  // Posted: a sent click would block until a modal window that it opens is closed.
  return PostMessageW(button, BM_CLICK, 0, 0) != FALSE;
}

// ---- Dialogs ----

std::vector<HWND> Dialogs(DWORD pid) { return TopLevelWindows(pid, L"#32770"); }

bool IsFileDialog(HWND dialog) {
  return FindDescendantById(dialog, kFileNameBoxId, L"ComboBoxEx32") != nullptr;
}

bool IsMessageBox(HWND dialog) {
  return !IsFileDialog(dialog) && FindDescendantById(dialog, kMessageTextId, L"Static") != nullptr;
}

HWND WaitForFileDialog(DWORD pid, DWORD timeoutMs) { return WaitForDialog(pid, IsFileDialog, timeoutMs); }

HWND WaitForMessageBox(DWORD pid, DWORD timeoutMs) { return WaitForDialog(pid, IsMessageBox, timeoutMs); }

bool WaitForWindowGone(HWND hwnd, DWORD timeoutMs) {
  return WaitUntil([&] { return !IsWindow(hwnd) || !IsWindowVisible(hwnd); }, timeoutMs);
}

bool WaitForWindowDestroyed(HWND hwnd, DWORD timeoutMs) {
  return WaitUntil([&] { return !IsWindow(hwnd); }, timeoutMs);
}

bool ChooseFile(HWND fileDialog, const std::wstring& path) {
  HWND box = FindDescendantById(fileDialog, kFileNameBoxId, L"Edit");
  if (!box) return false;
  DWORD_PTR result = 0;
  if (!SendMessageTimeoutW(box, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(path.c_str()), SMTO_ABORTIFHUNG, 5000,
                           &result) ||
      EditText(box) != path) {
    return false;
  }
  PressDialogButton(fileDialog, IDOK);
  return true;
}

void PressDialogButton(HWND dialog, int buttonId) {
  PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(buttonId, BN_CLICKED),
               reinterpret_cast<LPARAM>(GetDlgItem(dialog, buttonId)));
}

std::wstring MessageBoxText(HWND box) {
  return WindowText(FindDescendantById(box, kMessageTextId, L"Static"));
}

std::vector<int> VisibleButtonIds(HWND dialog) {
  std::vector<int> ids;
  for (HWND child = GetWindow(dialog, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    if (IsWindowVisible(child) && SameClass(child, L"Button")) ids.push_back(GetDlgCtrlID(child));
  }
  std::sort(ids.begin(), ids.end());
  return ids;
}

// ---- The mouse ----

void MouseInput(int x, int y, DWORD buttonFlags) {
  const int w = GetSystemMetrics(SM_CXSCREEN);
  const int h = GetSystemMetrics(SM_CYSCREEN);
  INPUT input{};
  input.type = INPUT_MOUSE;
  input.mi.dx = (x * 65536 + w - 1) / w;
  input.mi.dy = (y * 65536 + h - 1) / h;
  input.mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE | buttonFlags;
  SendInput(1, &input, sizeof input);
}

void ClickWindow(HWND hwnd) {
  const RECT r = ScreenRect(hwnd);
  const int x = (r.left + r.right) / 2;
  const int y = (r.top + r.bottom) / 2;
  MouseInput(x, y);
  MouseInput(x, y, MOUSEEVENTF_LEFTDOWN);
  MouseInput(x, y, MOUSEEVENTF_LEFTUP);
}

// ---- The screen ----

std::vector<COLORREF> CaptureScreen(const RECT& screenRect) {
  const int w = Width(screenRect);
  const int h = Height(screenRect);
  std::vector<COLORREF> colours;
  if (w <= 0 || h <= 0) return colours;
  BITMAPINFO bi{};
  bi.bmiHeader.biSize = sizeof bi.bmiHeader;
  bi.bmiHeader.biWidth = w;
  bi.bmiHeader.biHeight = -h;  // rows from the top
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 32;
  bi.bmiHeader.biCompression = BI_RGB;
  HDC screen = GetDC(nullptr);
  HDC memory = CreateCompatibleDC(screen);
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(screen, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (bitmap && bits) {
    HGDIOBJ old = SelectObject(memory, bitmap);
    BitBlt(memory, 0, 0, w, h, screen, screenRect.left, screenRect.top, SRCCOPY);
    GdiFlush();
    const auto* pixels = static_cast<const uint32_t*>(bits);
    colours.reserve(static_cast<size_t>(w) * static_cast<size_t>(h));
    for (size_t i = 0; i < static_cast<size_t>(w) * static_cast<size_t>(h); ++i) {
      const uint32_t p = pixels[i];  // blue in the low byte
      colours.push_back(RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF));
    }
    SelectObject(memory, old);
  }
  if (bitmap) DeleteObject(bitmap);
  DeleteDC(memory);
  ReleaseDC(nullptr, screen);
  return colours;
}

COLORREF ScreenPixel(int x, int y) {
  HDC screen = GetDC(nullptr);
  const COLORREF colour = GetPixel(screen, x, y);
  ReleaseDC(nullptr, screen);
  return colour;
}

}  // namespace ty::testing
