#pragma once
// The steps of a whole journey in the real program, through its real dialogs, as a user takes them.
// Each step fails the test (fatally) where the user would have been stopped.

#include <windows.h>

#include <string>

#include "tests/win/driver.h"
#include "tests/win/main_window_view.h"

namespace ty::testing {

// Clicks a button whose command opens the open or save dialog, chooses the path there and waits
// until the command has finished; no message may follow.
void ChooseThroughDialog(const RunningProgram& program, HWND main, HWND button, const std::wstring& path,
                         DWORD timeoutMs = 10000);

// Loads the picture, converts it and saves the text to textPath.
void LoadConvertSave(const RunningProgram& program, const MainWindowControls& controls,
                     const std::wstring& picture, const std::wstring& textPath, DWORD timeoutMs = 10000);

}  // namespace ty::testing
