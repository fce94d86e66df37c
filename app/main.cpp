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

namespace {

// The first argument after the program's name, or nothing; quotes and spaces as the shell passes them.
std::wstring PictureArgument() {
  int count = 0;
  LPWSTR* args = CommandLineToArgvW(GetCommandLineW(), &count);
  std::wstring picture = args && count > 1 ? args[1] : L"";
  LocalFree(args);
  return picture;
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  ty::ui::SystemDialogs dialogs;
  ty::MainWindow mainWindow(dialogs);
  if (!mainWindow.Create()) return 0;
  ShowWindow(mainWindow.hwnd(), SW_SHOWNORMAL);
  const std::wstring picture = PictureArgument();
  if (!picture.empty()) mainWindow.OpenPicture(picture);
  ty::ui::RunMessageLoop();
  return 0;
}
