#include "tests/win/journey.h"

#include <gtest/gtest.h>

namespace ty::testing {

void ChooseThroughDialog(const RunningProgram& program, HWND main, HWND button, const std::wstring& path,
                         DWORD timeoutMs) {
  ASSERT_TRUE(ClickButton(button));
  HWND dialog = WaitForFileDialog(program.pid(), timeoutMs);
  ASSERT_NE(dialog, nullptr) << "no file dialog appeared";
  ASSERT_TRUE(ChooseFile(dialog, path));
  ASSERT_TRUE(WaitForWindowDestroyed(dialog, timeoutMs));
  ASSERT_TRUE(WaitUntilIdle(main, timeoutMs));
  ASSERT_TRUE(Dialogs(program.pid()).empty()) << "a message appeared";
}

void LoadConvertSave(const RunningProgram& program, const MainWindowControls& controls,
                     const std::wstring& picture, const std::wstring& textPath, DWORD timeoutMs) {
  ASSERT_NO_FATAL_FAILURE(ChooseThroughDialog(program, controls.main, controls.load, picture, timeoutMs));
  ASSERT_TRUE(ClickButton(controls.convert));
  ASSERT_TRUE(WaitUntil([&] { return IsWindowEnabled(controls.save) != FALSE; }, timeoutMs))
      << "the conversion did not end";
  ASSERT_NO_FATAL_FAILURE(ChooseThroughDialog(program, controls.main, controls.save, textPath, timeoutMs));
}

}  // namespace ty::testing
