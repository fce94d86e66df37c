#pragma once
// The steps of a whole journey in the real program, through its real dialogs, as a user takes them.

#include <gtest/gtest.h>

#include <string>

#include "tests/win/driver.h"
#include "tests/win/main_window_view.h"

namespace ty::testing {

// Clicks a button whose command opens the open or save dialog, chooses the path there and waits
// until the command has finished; no message may follow.
inline void ChooseThroughDialog(const RunningProgram& program, HWND main, HWND button, const std::wstring& path,
                                DWORD timeoutMs = 10000) {
  ASSERT_TRUE(ClickButton(button));
  HWND dialog = WaitForFileDialog(program.pid(), timeoutMs);
  ASSERT_NE(dialog, nullptr) << "no file dialog appeared";
  ASSERT_TRUE(ChooseFile(dialog, path));
  ASSERT_TRUE(WaitForWindowDestroyed(dialog, timeoutMs));
  ASSERT_TRUE(WaitUntilIdle(main, timeoutMs));
  ASSERT_TRUE(Dialogs(program.pid()).empty()) << "a message appeared";
}

// Loads the picture, converts it and saves the text to textPath.
inline void LoadConvertSave(const RunningProgram& program, const MainWindowControls& controls,
                            const std::wstring& picture, const std::wstring& textPath, DWORD timeoutMs = 10000) {
  ASSERT_NO_FATAL_FAILURE(ChooseThroughDialog(program, controls.main, controls.load, picture, timeoutMs));
  ASSERT_TRUE(ClickButton(controls.convert));
  ASSERT_TRUE(WaitUntil([&] { return IsWindowEnabled(controls.save) != FALSE; }, timeoutMs))
      << "the conversion did not end";
  ASSERT_NO_FATAL_FAILURE(ChooseThroughDialog(program, controls.main, controls.save, textPath, timeoutMs));
}

}  // namespace ty::testing
