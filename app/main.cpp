// Program entry: the main window (which owns the settings window) and the message loop. The
// process always ends with code 0.

#include <windows.h>

#include "app/main_window.h"
#include "ui/message_loop.h"
#include "ui/user_dialogs.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  ty::ui::SystemDialogs dialogs;
  ty::MainWindow mainWindow(dialogs);
  if (!mainWindow.Create()) return 0;
  ShowWindow(mainWindow.hwnd(), SW_SHOWNORMAL);
  ty::ui::RunMessageLoop();
  return 0;
}
