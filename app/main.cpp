// Program entry: the main window, the settings window it owns, and the message loop. The
// process always ends with code 0.

#include <windows.h>

#include "app/main_window.h"
#include "settings/settings_window.h"
#include "ui/message_loop.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  ty::MainWindow mainWindow;
  if (!mainWindow.Create()) return 0;
  ty::SettingsWindow settingsWindow;
  if (!settingsWindow.Create(mainWindow.hwnd())) return 0;
  mainWindow.settingsWindow = &settingsWindow;
  ShowWindow(mainWindow.hwnd(), SW_SHOWNORMAL);
  ty::ui::RunMessageLoop();
  return 0;
}
