#pragma once
// The two options every window of the program carries: stay on top, and transparency.

#include <windows.h>

#include <cstdint>

namespace ty::ui {

// The window's topmost state, read from its extended style.
bool IsStayOnTop(HWND hwnd);
// Changes the topmost state only when it differs.
void SetStayOnTop(HWND hwnd, bool onTop);

// A window's constant opacity: 255 (opaque, no layered style) for a new window, 0 invisible.
class Opacity {
 public:
  // Applies alpha when it differs from the one applied last. On a system without layered windows
  // nothing changes.
  void Set(HWND hwnd, uint8_t alpha);

 private:
  uint8_t alpha_ = 255;
};

}  // namespace ty::ui
