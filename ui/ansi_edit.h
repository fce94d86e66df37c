#pragma once
// Edit controls whose text is kept in the ANSI code page, as user data is: a character the code
// page cannot hold becomes "?" the moment it is typed or pasted, so the control always shows
// exactly what its bytes (GetWindowTextA) will be.

#include <windows.h>

#include <string>
#include <string_view>

namespace ty::ui {

// Installs the behaviour on an edit control for its whole life.
void KeepToAnsiCodePage(HWND edit);

// The text as the ANSI code page gives it back: every character it cannot hold is "?".
std::wstring AnsiRoundTrip(std::wstring_view text);

}  // namespace ty::ui
