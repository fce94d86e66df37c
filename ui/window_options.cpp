#include "ui/window_options.h"

namespace ty::ui {

bool IsStayOnTop(HWND hwnd) { return (GetWindowLongPtrW(hwnd, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0; }

void SetStayOnTop(HWND hwnd, bool onTop) {
  if (IsStayOnTop(hwnd) == onTop) return;
  SetWindowPos(hwnd, onTop ? HWND_TOPMOST : HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOACTIVATE);
}

void Opacity::Set(HWND hwnd, uint8_t alpha) {
  if (alpha == alpha_) return;
  alpha_ = alpha;
  // Looked up at every call: the function is missing on the oldest systems the program runs on.
  using SetLayeredFn = BOOL(WINAPI*)(HWND, COLORREF, BYTE, DWORD);
  HMODULE user32 = GetModuleHandleW(L"user32.dll");
  auto setLayered = user32 ? reinterpret_cast<SetLayeredFn>(
                                 reinterpret_cast<void*>(GetProcAddress(user32, "SetLayeredWindowAttributes")))
                           : nullptr;
  if (!setLayered) return;
  const LONG_PTR exStyle = GetWindowLongPtrW(hwnd, GWL_EXSTYLE);
  if (alpha < 255) {
    SetWindowLongPtrW(hwnd, GWL_EXSTYLE, exStyle | WS_EX_LAYERED);
    setLayered(hwnd, 0, alpha, LWA_ALPHA);
  } else {
    SetWindowLongPtrW(hwnd, GWL_EXSTYLE, exStyle & ~static_cast<LONG_PTR>(WS_EX_LAYERED));
  }
}

}  // namespace ty::ui
