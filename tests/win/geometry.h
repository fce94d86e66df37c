#pragma once
// Places and sizes on the screen, as the layout tests state them and print them.

#include <windows.h>

#include <string>

namespace ty::testing {

RECT At(int x, int y, int width, int height);
// "x,y widthxheight", for a failure message.
std::string RectText(const RECT& r);
// The middle of a window, in screen coordinates.
POINT Centre(HWND hwnd);
// Half, rounded towards minus infinity, as the windows centre their parts.
int FloorHalf(int v);

}  // namespace ty::testing
