#pragma once
// What the keyboard, menu and exit tests share: the help and about texts as a user must read them,
// and the icon a message box shows. Real key presses and Caps Lock, TY.ini as it lies on the disk,
// and pictures whose conversion is known or takes a while come along.

#include <gtest/gtest.h>
#include <windows.h>

#include <ostream>
#include <string>
#include <vector>

#include "core/image.h"
#include "tests/win/driver.h"
#include "tests/win/files.h"      // IWYU pragma: export
#include "tests/win/ini_lines.h"  // IWYU pragma: export
#include "tests/win/keys.h"       // IWYU pragma: export
#include "tests/win/main_window_view.h"
#include "tests/win/pictures.h"  // IWYU pragma: export

// Its own namespace: other tests' support headers use the same short names for helpers of other
// shapes.
namespace ty::testing::keyboard {

// ---- The texts of the help and about boxes ----

const std::vector<std::wstring>& ExpectedHelpLines();
// The about box of a build with the default site, author and addresses.
const std::vector<std::wstring>& ExpectedAboutLines();
// Lines joined by a single carriage return each, nothing after the last.
std::wstring JoinedByCr(const std::vector<std::wstring>& lines);
std::wstring ExpectedHelpText();
std::wstring ExpectedAboutText();

// ---- The icon of a message box, as it shows on the screen ----

enum class BoxIcon { kNone, kError, kQuestion, kWarning, kInformation };

const char* BoxIconName(BoxIcon icon);
std::ostream& operator<<(std::ostream& out, BoxIcon icon);

// The pixels of a system icon drawn at the size of the rectangle over a plain background.
std::vector<COLORREF> DrawnIcon(LPCWSTR which, int width, int height, COLORREF background);
// Which of the four message-box icons the box shows, compared pixel by pixel on the screen; none
// when it has no icon or none of them showed within the timeout.
BoxIcon ShownIcon(HWND box, DWORD timeoutMs = 3000);

}  // namespace ty::testing::keyboard
