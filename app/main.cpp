// Program entry: the main window (which owns the settings window) and the message loop. A picture
// named on the command line ("Open with", a file dropped on TY.exe) is opened once the window is
// shown. The process always ends with code 0.

#include <windows.h>
// after windows.h
#include <shellapi.h>

#include <string>

#include "app/main_window.h"
#include "ui/message_loop.h"
#include "ui/user_dialogs.h"
#include "win/file_access.h"

namespace {

// The command line after the program's name, skipped as CommandLineToArgvW skips it (up to the
// closing quote, or to the first blank), without blanks at either end.
std::wstring ArgumentsText() {
  const wchar_t* at = GetCommandLineW();
  if (*at == L'"') {
    ++at;
    while (*at && *at != L'"') ++at;
    if (*at) ++at;
  } else {
    while (*at && *at != L' ' && *at != L'\t') ++at;
  }
  std::wstring text = at;
  const size_t first = text.find_first_not_of(L" \t");
  if (first == std::wstring::npos) return L"";
  return text.substr(first, text.find_last_not_of(L" \t") - first + 1);
}

// The first argument after the program's name, or nothing; quotes and spaces as the shell passes
// them. A shortcut or a script may hand over a path with spaces unquoted: when the first argument
// names no file but the whole rest of the line does, that is the picture, as the system's own
// editors take it.
std::wstring PictureArgument() {
  int count = 0;
  LPWSTR* args = CommandLineToArgvW(GetCommandLineW(), &count);
  std::wstring picture = args && count > 1 ? args[1] : L"";
  LocalFree(args);
  if (count > 2 && !ty::IsExistingFile(picture)) {
    const std::wstring whole = ArgumentsText();
    if (ty::IsExistingFile(whole)) return whole;
  }
  return picture;
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  ty::ui::SystemDialogs dialogs;
  ty::MainWindow mainWindow(dialogs);
  if (!mainWindow.Create()) return 0;
  ShowWindow(mainWindow.hwnd(), SW_SHOWNORMAL);
  const std::wstring picture = PictureArgument();
  if (!picture.empty()) mainWindow.OpenNamedPicture(picture);
  ty::ui::RunMessageLoop();
  return 0;
}
