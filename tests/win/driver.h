#pragma once
// Driving the program's windows from a test, as a user would: the real TY.exe in another process,
// or the program's windows created in the test process itself. Everything here works on window
// handles of any process of the same desktop, unless a function says otherwise.

#include <windows.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace ty::testing {

// ---- Folders and files ----

// A new, empty temporary folder; removed with everything in it on destruction.
class TempFolder {
 public:
  TempFolder();
  virtual ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::wstring& path() const { return path_; }  // ends with a backslash
  std::wstring File(const std::wstring& name) const { return path_ + name; }

 private:
  std::wstring path_;
};

// A temporary folder holding a copy of TY.exe.
class ProgramFolder : public TempFolder {
 public:
  ProgramFolder();
};

// The folder of the running test executable, with a trailing backslash.
std::wstring ExeFolder();
// A file of the test data copied beside the test executables ("pictures\\x.bmp").
std::wstring TestDataFile(const std::wstring& relativePath);
// Writes (or replaces) a whole file; creates no folders.
bool WriteWholeFile(const std::wstring& path, const std::vector<uint8_t>& bytes);

// A running program; ended (if still running) on destruction.
class RunningProgram {
 public:
  // TY.exe of the folder, started in that folder, with the command line's arguments after its name.
  explicit RunningProgram(const ProgramFolder& folder, const std::wstring& arguments = L"");
  // A program started from any path, with its folder as the current directory.
  explicit RunningProgram(const std::wstring& exe, const std::wstring& arguments = L"");
  ~RunningProgram();
  RunningProgram(const RunningProgram&) = delete;
  RunningProgram& operator=(const RunningProgram&) = delete;

  bool started() const { return process_ != nullptr; }
  DWORD pid() const { return pid_; }
  // The first visible top-level window of the program with the given class, or null after the
  // timeout.
  HWND WaitForWindow(const wchar_t* className, DWORD timeoutMs = 10000) const;
  // The exit code, or STILL_ACTIVE after the timeout.
  DWORD WaitForExit(DWORD timeoutMs = 10000) const;

 private:
  HANDLE process_ = nullptr;
  DWORD pid_ = 0;
};

// ---- Waiting ----

// Polls `condition` until it holds or the timeout passes; returns its last value.
bool WaitUntil(const std::function<bool()>& condition, DWORD timeoutMs = 10000);
// Returns once the thread of the window has taken a message from its queue again: after the
// command it was running has finished, or once that command waits in a modal window. False when
// the thread did not answer in time.
bool WaitUntilIdle(HWND window, DWORD timeoutMs = 10000);

// ---- Windows and controls ----

// Visible top-level windows of a process, optionally of one class.
std::vector<HWND> TopLevelWindows(DWORD pid, const wchar_t* className = nullptr);
// A window's caption (a button's or a static's text), however long, without sending it a message.
std::wstring WindowText(HWND hwnd);
// The text of an edit control, also of another process; empty when the control does not answer.
std::wstring EditText(HWND edit);
std::wstring ClassName(HWND hwnd);
// The text of a combo box's list item, also of another process; empty when there is none.
std::wstring ComboItemText(HWND combo, int index);
// The first window below `ancestor` (depth first) of the class (any when null, compared without
// case) and with exactly the text (any when null).
HWND FindDescendant(HWND ancestor, const wchar_t* className, const wchar_t* text = nullptr);
// The first window below `ancestor` with the control id, optionally also of the class.
HWND FindDescendantById(HWND ancestor, int id, const wchar_t* className = nullptr);
// A child's rectangle in its parent's client coordinates.
RECT RectInParent(HWND child);
RECT ScreenRect(HWND hwnd);
inline int Width(const RECT& r) { return r.right - r.left; }
inline int Height(const RECT& r) { return r.bottom - r.top; }

// The focused window of a thread of any process, and of the thread of a window.
HWND FocusOfThread(DWORD threadId);
HWND FocusOf(HWND window);

// Posts a click to a button, as a user's click: only to a visible, enabled button. False (and
// nothing posted) when a user could not click it.
bool ClickButton(HWND button);

// ---- Dialogs of the system: open/save dialogs and message boxes ----

// Visible top-level dialogs ("#32770") of a process.
std::vector<HWND> Dialogs(DWORD pid);
// An open or save dialog: it has the file-name box.
bool IsFileDialog(HWND dialog);
// A dialog that is not a file dialog and carries a message text.
bool IsMessageBox(HWND dialog);
// The first visible file dialog or message box of the process, or null after the timeout.
HWND WaitForFileDialog(DWORD pid, DWORD timeoutMs = 10000);
HWND WaitForMessageBox(DWORD pid, DWORD timeoutMs = 10000);
// True once the window is gone or hidden.
bool WaitForWindowGone(HWND hwnd, DWORD timeoutMs = 10000);
// True once the window no longer exists: a modal dialog or message box is destroyed just before
// the call that showed it returns.
bool WaitForWindowDestroyed(HWND hwnd, DWORD timeoutMs = 10000);
// Types a full path into a file dialog's file-name box and confirms it; false when the box was
// not found or did not take the text.
bool ChooseFile(HWND fileDialog, const std::wstring& path);
// Posts the press of a dialog's button (IDOK, IDCANCEL, IDYES, IDNO...).
void PressDialogButton(HWND dialog, int buttonId);
std::wstring MessageBoxText(HWND box);
// The ids of the visible push buttons of a dialog, in ascending order.
std::vector<int> VisibleButtonIds(HWND dialog);

// ---- The mouse: real input, which goes to whatever window is under the pointer ----

// Moves the pointer to a screen point, with optional button flags (MOUSEEVENTF_LEFTDOWN...) in
// the same event.
void MouseInput(int x, int y, DWORD buttonFlags = 0);

// A real click (press and release) in the middle of a window.
void ClickWindow(HWND hwnd);

// ---- The screen ----

// The colours (0x00BBGGRR) of a screen rectangle, row by row from the top.
std::vector<COLORREF> CaptureScreen(const RECT& screenRect);
COLORREF ScreenPixel(int x, int y);

}  // namespace ty::testing
