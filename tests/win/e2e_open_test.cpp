// The real program opening a picture it is handed: named on the command line (what "Open with",
// a file dropped on TY.exe and a file association do), and showing its own icon.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/win/driver.h"
#include "tests/win/keyboard_support.h"
#include "tests/win/main_window_view.h"
#include "tests/win/pictures.h"

namespace ty::testing {
namespace {

using keyboard::BoxIcon;
using keyboard::ShownIcon;

constexpr wchar_t kLoadFailed[] = L"Файл повреждён или не является точечным изображением!";

// The system's own text for an error, in its language, without the line break it ends with.
std::wstring SystemReason(DWORD error) {
  wchar_t text[512] = {};
  const DWORD length = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                                      error, 0, text, 512, nullptr);
  std::wstring reason(text, length);
  while (!reason.empty() && (reason.back() == L'\r' || reason.back() == L'\n' || reason.back() == L' ')) {
    reason.pop_back();
  }
  return reason;
}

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

// A path that names nothing the program can open: the user is told which file and why, in the
// system's words, not that a file is damaged; the program then starts without a picture.
struct UnopenableCase {
  const wchar_t* name;
  bool folder;   // made as a folder; otherwise nothing is made at the path
  DWORD reason;  // the error whose text the system gives
};

void PrintTo(const UnopenableCase& c, std::ostream* out) { *out << Utf8(c.name); }

class OpenJourneyUnopenable : public ::testing::TestWithParam<UnopenableCase> {};

TEST_P(OpenJourneyUnopenable, TheMessageNamesThePathAndTheSystemsReason) {
  const UnopenableCase& c = GetParam();
  ProgramFolder folder;
  const std::wstring path = folder.File(c.name);
  if (c.folder) {
    ASSERT_TRUE(CreateDirectoryW(path.c_str(), nullptr));
  }
  RunningProgram program(folder, L"\"" + path + L"\"");
  ASSERT_TRUE(program.started());
  const Started s = WaitForMain(program);
  ASSERT_NE(s.main, nullptr);
  HWND box = WaitForMessageBox(program.pid());
  ASSERT_NE(box, nullptr) << "no message";
  const std::wstring reason = SystemReason(c.reason);
  ASSERT_FALSE(reason.empty());
  EXPECT_EQ(Utf8(MessageBoxText(box)), Utf8(L"Не удалось открыть файл\n" + path + L"\n" + reason));
  EXPECT_EQ(Utf8(WindowText(box)), "Tessary");
  EXPECT_EQ(GetWindow(box, GW_OWNER), s.main);
  EXPECT_EQ(VisibleButtonIds(box), std::vector<int>{IDOK});
  EXPECT_EQ(ShownIcon(box), BoxIcon::kError);
  PressDialogButton(box, IDOK);
  ASSERT_TRUE(WaitForWindowDestroyed(box));
  ASSERT_TRUE(WaitUntilIdle(s.main));
  EXPECT_EQ(MainWindowView::Of(s.controls), MainWindowView::NoPicture());
  EXPECT_TRUE(Dialogs(program.pid()).empty()) << "a further message appeared";
  PostMessageW(s.main, WM_CLOSE, 0, 0);
  EXPECT_EQ(program.WaitForExit(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Paths, OpenJourneyUnopenable,
                         ::testing::Values(UnopenableCase{L"нет такого.bmp", false, ERROR_FILE_NOT_FOUND},
                                           UnopenableCase{L"Папка с картами", true, ERROR_ACCESS_DENIED}),
                         [](const ::testing::TestParamInfo<UnopenableCase>& info) {
                           return info.param.folder ? std::string("AFolder") : std::string("AMissingFile");
                         });

TEST(OpenJourney, AnUnquotedPathWithSpacesOpensThePictureItNames) {
  ProgramFolder folder;
  const std::wstring path = WritePicture(folder.File(L"my map.bmp"), QuadrantPicture(14, 11));
  ASSERT_FALSE(path.empty());
  // As a shortcut or a script hands it over: two arguments, "...\my" and "map.bmp"; the first
  // even names a folder.
  ASSERT_TRUE(CreateDirectoryW(folder.File(L"my").c_str(), nullptr));
  RunningProgram program(folder, path + L"  ");
  ASSERT_TRUE(program.started());
  const Started s = WaitForMain(program);
  ASSERT_NE(s.main, nullptr);
  ASSERT_TRUE(s.controls.complete());
  ASSERT_TRUE(WaitUntil(
      [&] { return !IsWindowVisible(s.controls.noImageLabel) || !Dialogs(program.pid()).empty(); }));
  ASSERT_TRUE(WaitUntilIdle(s.main));
  EXPECT_TRUE(Dialogs(program.pid()).empty()) << "a message appeared";
  EXPECT_EQ(MainWindowView::Of(s.controls), MainWindowView::Loaded(14, 11));
  PostMessageW(s.main, WM_CLOSE, 0, 0);
  EXPECT_EQ(program.WaitForExit(), 0u);
}

}  // namespace
}  // namespace ty::testing
