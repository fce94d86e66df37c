// The real program opening a picture it is handed: named on the command line (what "Open with",
// a file dropped on TY.exe and a file association do), and showing its own icon.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/win/driver.h"
#include "tests/win/main_window_view.h"
#include "tests/win/pictures.h"

namespace ty::testing {
namespace {

constexpr wchar_t kLoadFailed[] = L"Файл повреждён или не является точечным изображением!";

struct Started {
  HWND main = nullptr;
  MainWindowControls controls;
};

Started WaitForMain(const RunningProgram& program) {
  Started s;
  s.main = program.WaitForWindow(L"TessaryMainWindow");
  if (s.main) s.controls = MainWindowControls::Of(s.main);
  return s;
}

TEST(OpenJourney, APictureNamedOnTheCommandLineIsShownAndFurtherArgumentsAreIgnored) {
  ProgramFolder folder;
  const std::wstring sub = folder.File(L"карты уровня");
  ASSERT_TRUE(CreateDirectoryW(sub.c_str(), nullptr));
  const Image picture = QuadrantPicture(30, 20);
  const std::wstring path = WritePicture(sub + L"\\уровень 1.bmp", picture);
  ASSERT_FALSE(path.empty());

  RunningProgram program(folder, L"\"" + path + L"\" second.bmp --third");
  ASSERT_TRUE(program.started());
  const Started s = WaitForMain(program);
  ASSERT_NE(s.main, nullptr);
  ASSERT_TRUE(s.controls.complete());
  ASSERT_TRUE(WaitUntil([&] { return !IsWindowVisible(s.controls.noImageLabel); })) << "the picture did not load";
  ASSERT_TRUE(WaitUntilIdle(s.main));
  EXPECT_EQ(MainWindowView::Of(s.controls), MainWindowView::Loaded(30, 20));
  EXPECT_TRUE(Dialogs(program.pid()).empty()) << "a message appeared";
  RECT at = ScreenRect(s.controls.surface);
  at.right = at.left + picture.width;
  at.bottom = at.top + picture.height;
  EXPECT_TRUE(WaitUntil([&] {
    const std::vector<COLORREF> shown = CaptureScreen(at);
    return std::equal(shown.begin(), shown.end(), picture.pixels.begin(), picture.pixels.end());
  }, 5000)) << "the picture is not on the screen";
  // The caption shows the program's own icon: its coloured pixels (red, blue, green, yellow).
  const RECT outer = ScreenRect(s.main);
  const RECT corner{outer.left, outer.top, outer.left + 28, outer.top + 26};
  for (COLORREF colour : {RGB(220, 50, 50), RGB(60, 120, 220), RGB(60, 170, 80), RGB(250, 200, 40)}) {
    EXPECT_TRUE(WaitUntil([&] {
      const std::vector<COLORREF> shown = CaptureScreen(corner);
      return std::count(shown.begin(), shown.end(), colour) > 0;
    }, 3000)) << "colour " << std::hex << colour << " of the icon is not in the caption";
  }
  PostMessageW(s.main, WM_CLOSE, 0, 0);
  EXPECT_EQ(program.WaitForExit(), 0u);
}

TEST(OpenJourney, AFileThatIsNoPictureGivesTheMessageAndTheProgramGoesOn) {
  ProgramFolder folder;
  const std::wstring notAPicture = folder.File(L"png named.bmp");
  ASSERT_TRUE(CopyFileW(TestDataFile(L"pictures\\png-named.bmp").c_str(), notAPicture.c_str(), FALSE));
  RunningProgram program(folder, L"\"" + notAPicture + L"\"");
  ASSERT_TRUE(program.started());
  const Started s = WaitForMain(program);
  ASSERT_NE(s.main, nullptr);
  HWND box = WaitForMessageBox(program.pid());
  ASSERT_NE(box, nullptr) << "no message";
  EXPECT_EQ(MessageBoxText(box), kLoadFailed);
  EXPECT_EQ(GetWindow(box, GW_OWNER), s.main);
  PressDialogButton(box, IDOK);
  ASSERT_TRUE(WaitForWindowDestroyed(box));
  ASSERT_TRUE(WaitUntilIdle(s.main));
  EXPECT_EQ(MainWindowView::Of(s.controls), MainWindowView::NoPicture());

  // And it works as usual: a picture chosen in the open dialog loads.
  const std::wstring good = WriteQuadrantPicture(folder, 12, 9);
  ASSERT_TRUE(ClickButton(s.controls.load));
  HWND dialog = WaitForFileDialog(program.pid());
  ASSERT_NE(dialog, nullptr);
  ASSERT_TRUE(ChooseFile(dialog, good));
  ASSERT_TRUE(WaitForWindowDestroyed(dialog));
  ASSERT_TRUE(WaitUntilIdle(s.main));
  EXPECT_EQ(MainWindowView::Of(s.controls), MainWindowView::Loaded(12, 9));
  PostMessageW(s.main, WM_CLOSE, 0, 0);
  EXPECT_EQ(program.WaitForExit(), 0u);
}

}  // namespace
}  // namespace ty::testing
