#include "tests/win/geometry.h"

#include "tests/win/driver.h"

namespace ty::testing {

RECT At(int x, int y, int width, int height) { return RECT{x, y, x + width, y + height}; }

std::string RectText(const RECT& r) {
  return std::to_string(r.left) + "," + std::to_string(r.top) + " " + std::to_string(Width(r)) + "x" +
         std::to_string(Height(r));
}

POINT Centre(HWND hwnd) {
  const RECT r = ScreenRect(hwnd);
  return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

int FloorHalf(int v) { return v >= 0 ? v / 2 : -((-v + 1) / 2); }

}  // namespace ty::testing
