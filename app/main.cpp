// Program entry: the main window and the message loop.

#include <windows.h>

#include "app/main_window.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  ty::MainWindow mainWindow;
  if (!mainWindow.Create()) return 0;
  ShowWindow(mainWindow.hwnd(), SW_SHOWNORMAL);
  MSG msg;
  for (;;) {
    WaitMessage();
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      if (msg.message == WM_QUIT) return 0;
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
  }
}
