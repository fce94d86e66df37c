// The whole journey in the real program, driven from outside as a user would: a picture loaded
// through the open dialog, "Преобразовать", the text in the text area, "Сохранить текст..." through
// the save dialog, the file's bytes; a long run stopped with the stop button or with Space; and
// the window closed during a run.

#include <gtest/gtest.h>
#include <windows.h>
// after windows.h
#include <commctrl.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/win/conversion_support.h"
#include "tests/win/driver.h"
#include "tests/win/keys.h"
#include "tests/win/main_window_view.h"
#include "tests/win/pictures.h"

namespace ty::testing {
namespace {

using namespace conv;

// A long run: a red picture, which no entry matches, against all 50 entries (one of them with a
// symbol of two bytes, which takes the scan's slower path).
constexpr int kLongWidth = 4000;
constexpr int kLongHeight = 5000;
constexpr char kLongRunIni[] =
    "[COLORS]\r\n"
    "Colors_Numb=48\r\n"
    "Color[3].Color=592137\r\n"
    "Color[3].Symbol=xy\r\n";

class ConvertJourney : public ::testing::Test {
 protected:
  // Starts the program, with a TY.ini of the given content beside it when there is one.
  void Start(const char* ini = nullptr) {
    if (ini) {
      ASSERT_TRUE(WriteTextFile(folder.File(L"TY.ini"), ini));
    }
    program = std::make_unique<RunningProgram>(folder);
    ASSERT_TRUE(program->started());
    main = program->WaitForWindow(L"TessaryMainWindow");
    ASSERT_NE(main, nullptr) << "no main window appeared";
    SetForegroundWindow(main);
    controls = MainWindowControls::Of(main);
    ASSERT_TRUE(controls.complete());
  }

  MainWindowView View() const { return Brief(MainWindowView::Of(controls)); }

  int Progress() const {
    DWORD_PTR position = 0;
    SendMessageTimeoutW(controls.progress, PBM_GETPOS, 0, 0, SMTO_ABORTIFHUNG, 5000, &position);
    return static_cast<int>(position);
  }

  // Loads a file through the open dialog; the state afterwards.
  MainWindowView LoadOrFail(const std::wstring& path) {
    EXPECT_TRUE(ClickButton(controls.load)) << "the load button cannot be clicked";
    HWND dialog = WaitForFileDialog(program->pid());
    EXPECT_NE(dialog, nullptr) << "no open dialog appeared";
    if (!dialog) return View();
    EXPECT_TRUE(ChooseFile(dialog, path));
    EXPECT_TRUE(WaitForWindowDestroyed(dialog));
    EXPECT_TRUE(WaitUntilIdle(main, 30000));
    EXPECT_FALSE(IsWindowVisible(controls.noImageLabel)) << "the picture did not load";
    EXPECT_TRUE(Dialogs(program->pid()).empty()) << "a message appeared";
    return View();
  }

  // Clicks a button that opens no window and returns once the program has handled the click: a
  // click sent rather than posted. (A posted click is taken only after a message sent meanwhile, so
  // waiting for the program to be idle would not wait for the click.)
  bool ClickAndWait(HWND button, DWORD timeoutMs = 60000) {
    if (!IsWindowVisible(button) || !IsWindowEnabled(button)) return false;
    DWORD_PTR result = 0;
    return SendMessageTimeoutW(button, BM_CLICK, 0, 0, SMTO_NORMAL, timeoutMs, &result) != 0;
  }

  // Waits until a run has ended: the stop button off, "Преобразовать" on, the program idle.
  bool WaitForRunEnd(DWORD timeoutMs = 60000) {
    return WaitUntil([&] { return !IsWindowEnabled(controls.stop) && IsWindowEnabled(controls.convert); },
                     timeoutMs) &&
           WaitUntilIdle(main, timeoutMs);
  }

  // Clicks "Сохранить текст...", types the name into the save dialog and confirms it; answers Yes
  // when the dialog asks before replacing a file. The boxes seen, in UTF-8.
  std::vector<std::string> SaveAs(const std::wstring& typedName) {
    std::vector<std::string> boxes;
    EXPECT_TRUE(ClickButton(controls.save)) << "the save button cannot be clicked";
    HWND dialog = WaitForFileDialog(program->pid());
    EXPECT_NE(dialog, nullptr) << "no save dialog appeared";
    if (!dialog) return boxes;
    EXPECT_EQ(Utf8(WindowText(dialog)), "Сохранить текст...");
    EXPECT_EQ(GetWindow(dialog, GW_OWNER), main);
    EXPECT_TRUE(ChooseFile(dialog, typedName));
    // Until the dialog is gone, answer its question (an owned box) with Yes.
    WaitUntil([&] {
      for (HWND box : Dialogs(program->pid())) {
        if (IsMessageBox(box) && GetWindow(box, GW_OWNER) == dialog) {
          boxes.push_back(Utf8(MessageBoxText(box)));
          PressDialogButton(box, IDYES);
          WaitForWindowDestroyed(box, 5000);
        }
      }
      return !IsWindow(dialog);
    });
    EXPECT_FALSE(IsWindow(dialog)) << "the save dialog stayed open";
    EXPECT_TRUE(WaitUntilIdle(main));
    // Any box of the program itself (a failure) comes after the dialog.
    for (HWND box : Dialogs(program->pid())) {
      if (IsMessageBox(box)) {
        boxes.push_back(Utf8(MessageBoxText(box)));
        PressDialogButton(box, IDOK);
      }
    }
    return boxes;
  }

  std::wstring LongPicture() {
    const std::wstring path = folder.File(L"long.bmp");
    EXPECT_EQ(WriteLongRunPicture(path, {kBlack, kRed}, 1, kLongWidth, kLongHeight, 8), path);
    return path;
  }

  static std::wstring LongRunText() {
    std::wstring text;
    for (int y = 1; y < kLongHeight; ++y) text += L"\r\n";
    return text;
  }

  ProgramFolder folder;
  std::unique_ptr<RunningProgram> program;
  HWND main = nullptr;
  MainWindowControls controls;
};

TEST_F(ConvertJourney, LoadConvertAndSaveThroughTheRealDialogs) {
  Start();
  // With the defaults black is "§" and white "_"; red matches nothing.
  const MainWindowView loaded =
      LoadOrFail(WritePicture(folder.File(L"picture.bmp"), PictureOfRows({
                                                               {kBlack, kWhite, kRed},
                                                               {kWhite, kBlack, kBlack},
                                                           })));
  ASSERT_EQ(loaded, MainWindowView::Loaded(3, 2));

  ASSERT_TRUE(ClickAndWait(controls.convert));
  EXPECT_TRUE(Dialogs(program->pid()).empty()) << "a message appeared with every message off";
  const MainWindowView finished = FinishedView(loaded, L"§_\r\n_§§", 2);
  EXPECT_EQ(View(), finished);
  EXPECT_EQ(Progress(), 2) << "the bar is not full";
  SaveScreenshot(main, L"finished");

  // A name typed without an extension gets ".txt" from the dialog.
  EXPECT_TRUE(SaveAs(folder.File(L"result")).empty()) << "a box appeared while saving a new file";
  auto bytes = ReadWholeFile(folder.File(L"result.txt"));
  ASSERT_TRUE(bytes) << "no result.txt; the folder holds " << NamesText(FolderNames(folder.path()));
  EXPECT_EQ(Hex(*bytes), "A7 5F 0D 0A 5F A7 A7 0D 0A");
  EXPECT_EQ(View(), finished) << "saving changed the window";

  // The text as the user changed it, Cyrillic, saved over the first file: the dialog asks, and the
  // shorter text replaces the whole old content.
  DWORD_PTR result = 0;
  ASSERT_TRUE(SendMessageTimeoutW(controls.text, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"Ёж"),
                                  SMTO_ABORTIFHUNG, 5000, &result));
  EXPECT_EQ(SaveAs(folder.File(L"result.txt")).size(), 1u) << "no question before replacing the file";
  bytes = ReadWholeFile(folder.File(L"result.txt"));
  ASSERT_TRUE(bytes);
  EXPECT_EQ(Hex(*bytes), "A8 E6 0D 0A");
  EXPECT_EQ(FolderNames(folder.path()), (std::set<std::wstring>{L"TY.exe", L"picture.bmp", L"result.txt"}));
}

TEST_F(ConvertJourney, LongRunStoppedWithTheStopButtonThenRunAgainToTheEnd) {
  Start(kLongRunIni);
  const MainWindowView loaded = LoadOrFail(LongPicture());
  ASSERT_EQ(loaded, StoppedView(loaded));

  ASSERT_TRUE(ClickButton(controls.convert));
  ASSERT_TRUE(WaitUntil([&] { return IsWindowEnabled(controls.stop); }, 30000)) << "the run did not start";
  // Running: read without asking the busy program anything.
  EXPECT_FALSE(IsWindowEnabled(controls.load));
  EXPECT_FALSE(IsWindowEnabled(controls.convert));
  EXPECT_FALSE(IsWindowEnabled(controls.text));
  ASSERT_TRUE(ClickButton(controls.stop)) << "the stop button cannot be clicked";
  ASSERT_TRUE(WaitForRunEnd());
  EXPECT_TRUE(Dialogs(program->pid()).empty());
  // Stopped: an empty, disabled text area, the bar at 0, Save off; Load, Clear, Convert and the
  // image area on. Had the run finished before the click, Save and the text area would be on.
  EXPECT_EQ(View(), StoppedView(loaded));
  SaveScreenshot(main, L"stopped");

  // A run after the stop goes to its end.
  ASSERT_TRUE(ClickButton(controls.convert));
  ASSERT_TRUE(WaitUntil([&] { return IsWindowEnabled(controls.stop); }, 30000));
  ASSERT_TRUE(WaitForRunEnd());
  EXPECT_EQ(View(), FinishedView(loaded, LongRunText(), kLongHeight));
  EXPECT_EQ(Progress(), kLongHeight) << "the bar is not full";
}

TEST_F(ConvertJourney, SpaceStopsARunStartedWithAMouseClick) {
  Start(kLongRunIni);
  const MainWindowView loaded = LoadOrFail(LongPicture());
  SetForegroundWindow(main);
  ASSERT_TRUE(WaitUntil([&] { return GetForegroundWindow() == main; }));
  // The mouse on "Преобразовать": the button takes the focus, and loses it when the run disables it.
  ClickWindow(controls.convert);
  ASSERT_TRUE(WaitUntil([&] { return IsWindowEnabled(controls.stop); }, 30000))
      << "the click did not start a run";
  ASSERT_TRUE(PressKey(VK_SPACE));
  ASSERT_TRUE(WaitForRunEnd());
  EXPECT_EQ(View(), StoppedView(loaded)) << "Space did not stop the run";
}

TEST_F(ConvertJourney, AfterEveryRunTheFocusIsBackAndTabMovesThroughTheEnabledControls) {
  Start(kLongRunIni);
  auto focusIs = [&](HWND control) { return WaitUntil([&] { return FocusOf(main) == control; }, 5000); };
  // Tab (or Shift+Tab) from the focused control: the controls it must reach, in turn.
  auto tabs = [&](bool backwards, const std::vector<HWND>& visits) {
    for (size_t i = 0; i < visits.size(); ++i) {
      PressKey(VK_TAB, backwards ? std::initializer_list<WORD>{VK_SHIFT} : std::initializer_list<WORD>{});
      EXPECT_TRUE(focusIs(visits[i])) << "Tab number " << i + 1 << " went elsewhere";
    }
  };

  LoadOrFail(WriteQuadrantPicture(folder, 40, 30));
  SetForegroundWindow(main);
  {
    SCOPED_TRACE("finished, started by a click on Преобразовать");
    ClickWindow(controls.convert);
    ASSERT_TRUE(WaitUntil([&] { return IsWindowEnabled(controls.save); }, 30000)) << "the run did not finish";
    ASSERT_TRUE(WaitUntilIdle(main));
    EXPECT_TRUE(focusIs(controls.convert)) << "no control has the focus after the run";
    tabs(false, {controls.text, controls.load, controls.clear});
  }
  {
    SCOPED_TRACE("finished, started with Ctrl+R from Загрузить изображение...");
    tabs(true, {controls.load});
    SetWindowTextW(controls.text, L"");  // no effect on the program's state; the run puts its text
    PressKey('R', {VK_CONTROL});
    ASSERT_TRUE(WaitForRunEnd());
    EXPECT_TRUE(focusIs(controls.load));
    tabs(false, {controls.clear, controls.save});
  }

  LoadOrFail(LongPicture());
  SetForegroundWindow(main);
  {
    SCOPED_TRACE("stopped with Space");
    ClickWindow(controls.convert);
    ASSERT_TRUE(WaitUntil([&] { return IsWindowEnabled(controls.stop); }, 30000)) << "the run did not start";
    PressKey(VK_SPACE);
    ASSERT_TRUE(WaitForRunEnd());
    EXPECT_TRUE(focusIs(controls.convert));
    tabs(false, {controls.load, controls.clear});  // the text area and the stop button are disabled
  }
  {
    SCOPED_TRACE("stopped with the stop button");
    ClickWindow(controls.convert);
    ASSERT_TRUE(WaitUntil([&] { return IsWindowEnabled(controls.stop); }, 30000)) << "the run did not start";
    ClickWindow(controls.stop);
    ASSERT_TRUE(WaitForRunEnd());
    EXPECT_TRUE(focusIs(controls.convert));
    tabs(true, {controls.clear, controls.load, controls.convert});
  }
}

TEST_F(ConvertJourney, ClosingTheWindowDuringARunEndsTheProgram) {
  Start(kLongRunIni);
  LoadOrFail(LongPicture());
  ASSERT_TRUE(ClickButton(controls.convert));
  ASSERT_TRUE(WaitUntil([&] { return IsWindowEnabled(controls.stop); }, 30000));
  PostMessageW(main, WM_CLOSE, 0, 0);
  EXPECT_EQ(program->WaitForExit(20000), 0u) << "the program did not end, or not with code 0";
  // The settings were written on the way out.
  const auto ini = ReadWholeFile(folder.File(L"TY.ini"));
  ASSERT_TRUE(ini);
  EXPECT_NE(std::string(ini->begin(), ini->end()).find("Colors_Numb=48"), std::string::npos);
}

}  // namespace
}  // namespace ty::testing
