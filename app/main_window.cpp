#include "app/main_window.h"

namespace ty {

namespace {
constexpr int kClientWidth = 649;
constexpr int kClientHeight = 407;
constexpr DWORD kStyle = WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_CLIPCHILDREN | WS_CLIPSIBLINGS;
}  // namespace

bool MainWindow::Create() {
  RECT outer{0, 0, kClientWidth, kClientHeight};
  AdjustWindowRectEx(&outer, kStyle, FALSE, WS_EX_CONTROLPARENT);
  const int width = outer.right - outer.left;
  const int height = outer.bottom - outer.top;
  CreateArgs args;
  args.className = kMainWindowClass;
  args.title = kMainWindowTitle;
  args.style = kStyle;
  args.exStyle = WS_EX_CONTROLPARENT;
  args.x = (GetSystemMetrics(SM_CXSCREEN) - width) / 2;
  args.y = (GetSystemMetrics(SM_CYSCREEN) - height) / 2;
  args.width = width;
  args.height = height;
  args.background = GetSysColorBrush(COLOR_BTNFACE);
  return Window::Create(args);
}

LRESULT MainWindow::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
  }
  return Window::HandleMessage(msg, wParam, lParam);
}

}  // namespace ty
