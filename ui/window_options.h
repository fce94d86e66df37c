#pragma once
// The two options every window of the program carries: stay on top, and transparency.

#include <windows.h>

#include <cstdint>

namespace ty::ui {

// The window's topmost state, read from its extended style.
bool IsStayOnTop(HWND hwnd);
// Changes the topmost state only when it differs.
void SetStayOnTop(HWND hwnd, bool onTop);

// The transparency value of a window: 255 for a new window; only its low byte takes effect
// (255 opaque, 0 invisible). The whole value is kept, so that it can be read back as set.
class Transparency {
 public:
  int32_t value() const { return value_; }
  // Stores v and applies its low byte when it differs from the stored value. On a system without
  // layered windows only the stored value changes.
  void Set(HWND hwnd, int32_t v);

 private:
  int32_t value_ = 255;
};

}  // namespace ty::ui
