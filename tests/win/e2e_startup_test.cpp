// The real program started the way a user starts it.

#include <gtest/gtest.h>

#include "tests/win/driver.h"

namespace ty::testing {
namespace {

TEST(Startup, ShowsMainWindowAndClosesWithExitCodeZero) {
  ProgramFolder folder;
  RunningProgram program(folder);
  ASSERT_TRUE(program.started());

  HWND main = program.WaitForWindow(L"TessaryMainWindow");
  ASSERT_NE(main, nullptr) << "no main window appeared";
  EXPECT_EQ(WindowText(main),
            L"Tessary 1.5.7.15 - Для справки нажмите [F1] или кликните сюда правой клавишей мыши");

  RECT client{};
  GetClientRect(main, &client);
  EXPECT_EQ(client.right, 649);
  EXPECT_EQ(client.bottom, 407);

  PostMessageW(main, WM_CLOSE, 0, 0);
  EXPECT_EQ(program.WaitForExit(), 0u);
}

}  // namespace
}  // namespace ty::testing
