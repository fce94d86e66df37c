// The real program commanded with the keyboard as a user does it, every way out of it, the end of
// the Windows session, the refusal to run on too old a Windows, and what TY.exe carries in its
// resources.

#include <gtest/gtest.h>
#include <windows.h>
// clang-format off
#include <shellapi.h>
// clang-format on

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "tests/win/keyboard_support.h"

namespace ty::testing::keyboard {
namespace {

constexpr wchar_t kMainClass[] = L"TessaryMainWindow";
constexpr wchar_t kOpenDialogTitle[] = L"Загрузить изображение...";
constexpr wchar_t kExitQuestion[] = L"Выйти из программы?";
constexpr wchar_t kTooOldWindows[] = L"Программа не поддерживает эту операционную систему!";
constexpr int kPictureWidth = 6;
constexpr int kPictureHeight = 3;
constexpr WORD kCtrl = VK_CONTROL;
constexpr WORD kShift = VK_SHIFT;
constexpr WORD kAlt = VK_MENU;
// A symbol of two bytes keeps the scan on its slower path, so that a long picture's run leaves time
// for a few keys however fast the machine is.
constexpr char kSlowScan[] = "[COLORS]\r\nColor[1].Symbol=ab\r\n";

// ---- The program, started from a folder of its own ----

class Program {
 public:
  // `ini`: the text of TY.ini before the start; none: no file.
  explicit Program(const char* ini = nullptr) {
    if (ini) {
      EXPECT_TRUE(WriteWholeFile(IniPath(), BytesOf(ini)));
    }
    iniBefore = FileState::Of(IniPath());
    running = std::make_unique<RunningProgram>(folder);
    if (!running->started()) return;
    main = running->WaitForWindow(kMainClass);
    if (!main) return;
    SetForegroundWindow(main);
    controls = MainWindowControls::Of(main);
  }

  bool ready() const { return main != nullptr && controls.complete(); }
  DWORD pid() const { return running->pid(); }
  std::wstring IniPath() const { return folder.File(L"TY.ini"); }
  MainWindowView View() const { return MainWindowView::Of(controls); }

  // Keys go to the window in front: after a dialog has closed, the main window may take a moment to
  // come back there.
  void Press(const std::vector<Keys>& chords) {
    SetForegroundWindow(main);
    EXPECT_TRUE(WaitUntil([&] { return GetForegroundWindow() == main; }, 5000))
        << "the main window is not in front";
    EXPECT_TRUE(PressKeys(chords));
  }
  void Press(const Keys& keys) { Press(std::vector<Keys>{keys}); }

  // Presses F1 and waits for the help box: the program has then taken every key pressed before.
  // Returns the dialogs that were open besides it, and closes the box.
  std::vector<std::wstring> OthersOnceKeysAreTaken() {
    Press(Keys{{}, VK_F1});
    std::vector<std::wstring> others;
    HWND help = nullptr;
    WaitUntil(
        [&] {
          for (HWND dialog : Dialogs(pid())) {
            if (IsMessageBox(dialog) && MessageBoxText(dialog) == ExpectedHelpText()) help = dialog;
          }
          return help != nullptr;
        },
        5000);
    for (HWND dialog : Dialogs(pid())) {
      if (dialog != help) others.push_back(WindowText(dialog));
    }
    EXPECT_NE(help, nullptr) << "F1 did not show the help box";
    if (help) {
      PressDialogButton(help, IDOK);
      EXPECT_TRUE(WaitForWindowDestroyed(help));
      EXPECT_TRUE(WaitUntilIdle(main));
    }
    return others;
  }

  // Presses Caps Lock and waits for the lock to be `on`, then for the program to have taken the key
  // (under Wine the lock's state in the program may trail the system's for a moment); false when
  // the lock is not `on`. The key alone must open no window.
  bool PressCapsLockUntil(bool on) {
    Press(Keys{{}, VK_CAPITAL});
    const bool followed = WaitUntil([on] { return CapsLockIsOn() == on; }, 2000);
    EXPECT_TRUE(OthersOnceKeysAreTaken().empty()) << "Caps Lock opened a window";
    return followed;
  }

  // Loads a picture through the open dialog that Ctrl+O opens.
  bool Load(const std::wstring& path) {
    Press(Keys{{kCtrl}, 'O'});
    HWND dialog = WaitForFileDialog(pid());
    if (!dialog || !ChooseFile(dialog, path) || !WaitForWindowDestroyed(dialog) || !WaitUntilIdle(main))
      return false;
    return !IsWindowVisible(controls.noImageLabel) && Dialogs(pid()).empty();
  }
  bool LoadStripes() {
    return Load(WritePicture(folder.File(L"stripes.bmp"), StripesPicture(kPictureWidth, kPictureHeight)));
  }

  // Ctrl+R, and the text of the stripes in the text area.
  bool Convert() {
    Press(Keys{{kCtrl}, 'R'});
    return WaitUntil([&] { return EditText(controls.text) == StripesText(kPictureWidth, kPictureHeight); },
                     5000);
  }

  HWND WaitForBox(DWORD timeoutMs = 5000) const { return WaitForMessageBox(pid(), timeoutMs); }

  // Waits for the end of the program; a window it shows meanwhile is noted, and answered Yes (OK
  // where there is no Yes) so that it can end.
  DWORD WaitForEnd(std::vector<std::wstring>& shown) {
    DWORD code = STILL_ACTIVE;
    WaitUntil([&] {
      for (HWND dialog : Dialogs(pid())) {
        shown.push_back(IsMessageBox(dialog) ? MessageBoxText(dialog) : WindowText(dialog));
        const std::vector<int> buttons = VisibleButtonIds(dialog);
        PressDialogButton(dialog, std::count(buttons.begin(), buttons.end(), IDYES) ? IDYES : IDOK);
        WaitForWindowDestroyed(dialog, 2000);
      }
      code = running->WaitForExit(0);
      return code != STILL_ACTIVE;
    });
    return code;
  }

  ProgramFolder folder;
  FileState iniBefore;
  std::unique_ptr<RunningProgram> running;
  HWND main = nullptr;
  MainWindowControls controls;
};

MainWindowView ConvertedView() {
  MainWindowView v = MainWindowView::Loaded(kPictureWidth, kPictureHeight);
  v.saveEnabled = true;
  v.textAreaEnabled = true;
  v.text = StripesText(kPictureWidth, kPictureHeight);
  v.progress = kPictureHeight;
  return v;
}

// The settings a written TY.ini holds: all of them.
void ExpectSettingsWritten(const std::wstring& path, bool fullExitQuestion) {
  const std::vector<std::string> lines = SettingsLines(path);
  EXPECT_EQ(lines.size(), kSettingsKeyCount) << "TY.ini is not written whole";
  EXPECT_EQ(Contains(lines, "QUESTIONS/ShowFullExit=1"), fullExitQuestion);
}

void ExpectBox(HWND box, HWND owner, const std::wstring& text, const std::vector<int>& buttons,
               BoxIcon icon) {
  ASSERT_NE(box, nullptr) << "no message box";
  EXPECT_EQ(Utf8(MessageBoxText(box)), Utf8(text));
  EXPECT_EQ(Utf8(WindowText(box)), "Tessary");
  EXPECT_EQ(VisibleButtonIds(box), buttons);
  EXPECT_EQ(ShownIcon(box), icon);
  EXPECT_EQ(GetWindow(box, GW_OWNER), owner);
}

// ---- Keys ----

TEST(KeyJourney, F1ShowsTheHelpAndF2TheAbout) {
  Program p;
  ASSERT_TRUE(p.ready());
  for (const bool help : {true, false}) {
    SCOPED_TRACE(help ? "F1" : "F2");
    p.Press(Keys{{}, static_cast<WORD>(help ? VK_F1 : VK_F2)});
    HWND box = p.WaitForBox();
    ExpectBox(box, p.main, help ? ExpectedHelpText() : ExpectedAboutText(), {IDOK}, BoxIcon::kInformation);
    if (!box) continue;
    EXPECT_EQ(Dialogs(p.pid()).size(), 1u);
    PressDialogButton(box, IDOK);
    EXPECT_TRUE(WaitForWindowDestroyed(box));
    EXPECT_TRUE(WaitUntilIdle(p.main));
  }
  EXPECT_EQ(p.View(), MainWindowView::NoPicture());
}

TEST(KeyJourney, CtrlOOpensTheOpenDialogButNotWithCapsLockOnOrShiftHeld) {
  Program p;
  ASSERT_TRUE(p.ready());
  ASSERT_FALSE(CapsLockIsOn());

  p.Press(Keys{{kCtrl, kShift}, 'O'});
  EXPECT_TRUE(p.OthersOnceKeysAreTaken().empty()) << "Ctrl+Shift+O opened a window";

  // The lock key is taken by the program before the chord is pressed.
  ASSERT_TRUE(p.PressCapsLockUntil(true)) << "Caps Lock did not turn on";
  p.Press(Keys{{kCtrl}, 'O'});
  const std::vector<std::wstring> withCapsLock = p.OthersOnceKeysAreTaken();
  EXPECT_TRUE(p.PressCapsLockUntil(false)) << "Caps Lock did not turn off";
  EXPECT_TRUE(withCapsLock.empty()) << "Ctrl+O with Caps Lock on opened a window";

  p.Press(Keys{{kCtrl}, 'O'});
  HWND dialog = WaitForFileDialog(p.pid(), 5000);
  ASSERT_NE(dialog, nullptr) << "Ctrl+O did not open the open dialog";
  EXPECT_EQ(Utf8(WindowText(dialog)), Utf8(kOpenDialogTitle));
  EXPECT_EQ(GetWindow(dialog, GW_OWNER), p.main);
  PressDialogButton(dialog, IDCANCEL);
  EXPECT_TRUE(WaitForWindowDestroyed(dialog));
  EXPECT_TRUE(WaitUntilIdle(p.main));
  EXPECT_EQ(p.View(), MainWindowView::NoPicture());
}

TEST(KeyJourney, CtrlRConvertsAndSpaceStopsALongRun) {
  Program p;
  ASSERT_TRUE(p.ready());
  ASSERT_TRUE(p.LoadStripes());
  ASSERT_TRUE(p.Convert()) << "Ctrl+R did not convert";
  EXPECT_TRUE(WaitUntilIdle(p.main));
  EXPECT_EQ(p.View(), ConvertedView());

  ASSERT_TRUE(p.Load(WriteLongRunPicture(p.folder)));
  const MainWindowView loaded = p.View();
  // Space right after Ctrl+R: the run takes it at its first look at the queue.
  p.Press({Keys{{kCtrl}, 'R'}, Keys{{}, VK_SPACE}});
  EXPECT_TRUE(p.OthersOnceKeysAreTaken().empty());
  // Stopped: no text, the bar at 0, the stop button disabled again, the commands enabled.
  EXPECT_EQ(p.View(), loaded);
}

// Starts the conversion of the loaded picture with a real click on "Преобразовать"; true once the
// run is seen going.
bool ClickConvert(const Program& p) {
  ClickWindow(p.controls.convert);
  return WaitUntil([&] { return IsWindowEnabled(p.controls.stop) != FALSE; }, 5000);
}

TEST(KeyJourney, DuringARunStartedWithTheMouseTabReachesTheStopButtonAndSpaceThereStops) {
  Program p(kSlowScan);
  ASSERT_TRUE(p.ready());
  ASSERT_TRUE(p.Load(WriteLongRunPicture(p.folder)));
  const MainWindowView loaded = p.View();
  ASSERT_TRUE(ClickConvert(p)) << "the click did not start the run";
  // The click gave "Преобразовать" the focus, and the run has disabled it.
  EXPECT_EQ(FocusOf(p.main), nullptr);

  p.Press(Keys{{}, VK_TAB});
  EXPECT_TRUE(WaitUntil([&] { return FocusOf(p.main) == p.controls.stop; }, 5000))
      << "Tab did not reach the stop button";
  ASSERT_TRUE(IsWindowEnabled(p.controls.stop)) << "the run was over before Tab was taken";
  p.Press(Keys{{kShift}, VK_TAB});
  EXPECT_TRUE(WaitUntil([&] { return FocusOf(p.main) == p.controls.stop; }, 5000))
      << "Shift+Tab left the only control that can take the focus";

  p.Press(Keys{{}, VK_SPACE});
  // Stopped: the focus back on the button that started the run once the run has ended, no text, the
  // bar at 0, the stop button disabled again, the commands enabled.
  EXPECT_TRUE(WaitUntil([&] { return FocusOf(p.main) == p.controls.convert; }, 5000))
      << "the focus did not come back to \"Преобразовать\"";
  EXPECT_TRUE(p.OthersOnceKeysAreTaken().empty());
  EXPECT_EQ(p.View(), loaded);
  EXPECT_EQ(FocusOf(p.main), p.controls.convert);
}

TEST(KeyJourney, ShortcutsPressedInTheTextAreaTypeNothingIntoIt) {
  Program p;
  ASSERT_TRUE(p.ready());
  ASSERT_TRUE(p.LoadStripes());
  ASSERT_TRUE(p.Convert());
  ASSERT_TRUE(WaitUntilIdle(p.main));
  // A click into the text gives it the focus.
  const RECT text = ScreenRect(p.controls.text);
  const POINT at{(text.left + text.right) / 2, (text.top + text.bottom) / 2};
  MouseInput(at.x, at.y);
  MouseInput(at.x, at.y, MOUSEEVENTF_LEFTDOWN);
  MouseInput(at.x, at.y, MOUSEEVENTF_LEFTUP);
  ASSERT_TRUE(WaitUntilIdle(p.main));

  for (const WORD key : {WORD{'O'}, WORD{'S'}}) {
    SCOPED_TRACE("Ctrl+" + KeyName(key));
    p.Press(Keys{{kCtrl}, key});
    HWND dialog = WaitForFileDialog(p.pid(), 5000);
    ASSERT_NE(dialog, nullptr) << "no file dialog";
    // Left with Esc, the keys of the shortcut long released.
    ASSERT_TRUE(WaitUntil([&] { return GetForegroundWindow() == dialog; }, 5000));
    PressKeys(Keys{{}, VK_ESCAPE});
    ASSERT_TRUE(WaitForWindowDestroyed(dialog));
    ASSERT_TRUE(WaitUntilIdle(p.main));
    EXPECT_EQ(p.View(), ConvertedView());
  }
}

// ---- The ways out ----

enum class CloseWay { kEsc, kCloseBox, kAltF4, kSystemMenuClose };

const char* CloseWayName(CloseWay way) {
  switch (way) {
    case CloseWay::kEsc:
      return "Esc";
    case CloseWay::kCloseBox:
      return "close box";
    case CloseWay::kAltF4:
      return "Alt+F4";
    case CloseWay::kSystemMenuClose:
      return "system menu's close command";
  }
  return "";
}

// The middle of the close box of the window's caption, found by the window's own hit test.
bool CloseBoxPoint(HWND window, POINT& at) {
  RECT outer = ScreenRect(window);
  RECT client{};
  GetClientRect(window, &client);
  MapWindowPoints(window, nullptr, reinterpret_cast<POINT*>(&client), 2);
  const int y = (outer.top + client.top) / 2;
  int first = -1;
  int last = -1;
  for (int x = outer.right - 1; x > client.left; --x) {
    DWORD_PTR hit = HTNOWHERE;
    SendMessageTimeoutW(window, WM_NCHITTEST, 0, MAKELPARAM(x, y), SMTO_ABORTIFHUNG, 2000, &hit);
    if (hit == HTCLOSE) {
      if (last < 0) last = x;
      first = x;
    } else if (last >= 0) {
      break;
    }
  }
  at = POINT{(first + last) / 2, y};
  return last >= 0;
}

void RequestClose(Program& p, CloseWay way) {
  switch (way) {
    case CloseWay::kEsc:
      p.Press(Keys{{}, VK_ESCAPE});
      break;
    case CloseWay::kAltF4:
      p.Press(Keys{{kAlt}, VK_F4});
      break;
    case CloseWay::kSystemMenuClose:
      PostMessageW(p.main, WM_SYSCOMMAND, SC_CLOSE, 0);
      break;
    case CloseWay::kCloseBox: {
      // A second click soon after the first would be a double click, which the close box ignores.
      static ULONGLONG lastClick = 0;
      WaitUntil([] { return GetTickCount64() > lastClick + GetDoubleClickTime(); });
      SetForegroundWindow(p.main);
      POINT at{};
      ASSERT_TRUE(CloseBoxPoint(p.main, at)) << "no close box on the caption";
      lastClick = GetTickCount64();
      MouseInput(at.x, at.y);
      MouseInput(at.x, at.y, MOUSEEVENTF_LEFTDOWN);
      MouseInput(at.x, at.y, MOUSEEVENTF_LEFTUP);
      break;
    }
  }
}

TEST(ExitJourney, EveryCloseRequestAsksWithAPictureAndTheQuestionOnAndEndsOnYes) {
  for (const CloseWay way :
       {CloseWay::kEsc, CloseWay::kCloseBox, CloseWay::kAltF4, CloseWay::kSystemMenuClose}) {
    SCOPED_TRACE(CloseWayName(way));
    Program p(kFullExitQuestionOn);
    ASSERT_TRUE(p.ready());
    ASSERT_TRUE(p.LoadStripes());
    ASSERT_TRUE(p.Convert());
    ASSERT_TRUE(WaitUntilIdle(p.main));

    // No: everything stays as it was, TY.ini is not touched.
    RequestClose(p, way);
    HWND box = p.WaitForBox();
    ExpectBox(box, p.main, kExitQuestion, {IDYES, IDNO}, BoxIcon::kQuestion);
    ASSERT_NE(box, nullptr);
    PressDialogButton(box, IDNO);
    ASSERT_TRUE(WaitForWindowDestroyed(box));
    ASSERT_TRUE(WaitUntilIdle(p.main));
    EXPECT_EQ(p.running->WaitForExit(0), static_cast<DWORD>(STILL_ACTIVE));
    EXPECT_EQ(p.View(), ConvertedView());
    EXPECT_EQ(FileState::Of(p.IniPath()), p.iniBefore) << "TY.ini was written";

    // Yes: the settings are written and the program ends with 0.
    RequestClose(p, way);
    box = p.WaitForBox();
    ExpectBox(box, p.main, kExitQuestion, {IDYES, IDNO}, BoxIcon::kQuestion);
    ASSERT_NE(box, nullptr);
    PressDialogButton(box, IDYES);
    EXPECT_TRUE(WaitForWindowDestroyed(box));
    std::vector<std::wstring> shown;
    EXPECT_EQ(p.WaitForEnd(shown), 0u);
    EXPECT_TRUE(shown.empty()) << Utf8(shown.front());
    ExpectSettingsWritten(p.IniPath(), true);
  }
}

TEST(ExitJourney, CloseRequestsEndAtOnceWithoutAPictureOrWithTheQuestionOff) {
  struct Case {
    CloseWay way;
    const char* ini;
    bool picture;
  };
  const Case cases[] = {
      {CloseWay::kEsc, nullptr, false},
      {CloseWay::kEsc, kFullExitQuestionOn, false},
      {CloseWay::kEsc, nullptr, true},
      {CloseWay::kEsc, "[QUESTIONS]\r\nShowFullExit=0\r\n", true},
      {CloseWay::kCloseBox, kFullExitQuestionOn, false},
      {CloseWay::kAltF4, nullptr, true},
      {CloseWay::kSystemMenuClose, nullptr, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(CloseWayName(c.way)) + (c.ini ? ", with TY.ini" : ", no TY.ini") +
                 (c.picture ? ", picture loaded" : ", no picture"));
    Program p(c.ini);
    ASSERT_TRUE(p.ready());
    if (c.picture) {
      ASSERT_TRUE(p.LoadStripes());
    }
    RequestClose(p, c.way);
    std::vector<std::wstring> shown;
    EXPECT_EQ(p.WaitForEnd(shown), 0u);
    EXPECT_TRUE(shown.empty()) << "it asked: " << Utf8(shown.front());
    ExpectSettingsWritten(p.IniPath(), c.ini == kFullExitQuestionOn);
  }
}

TEST(ExitJourney, EscDuringALongRunEndsTheProgramCleanly) {
  struct Case {
    const char* ini;  // with the question on, the picture being converted makes it ask
  };
  for (const Case& c : {Case{nullptr}, Case{kFullExitQuestionOn}}) {
    SCOPED_TRACE(c.ini ? "question on" : "no TY.ini");
    Program p(c.ini);
    ASSERT_TRUE(p.ready());
    ASSERT_TRUE(p.Load(WriteLongRunPicture(p.folder)));
    // Esc right after Ctrl+R: the run takes it at its first look at the queue.
    p.Press({Keys{{kCtrl}, 'R'}, Keys{{}, VK_ESCAPE}});
    std::vector<std::wstring> shown;
    if (c.ini) {
      HWND box = p.WaitForBox();
      ASSERT_NE(box, nullptr);
      EXPECT_EQ(Utf8(MessageBoxText(box)), Utf8(kExitQuestion));
      EXPECT_TRUE(IsWindowEnabled(p.controls.stop)) << "the run was over before the question";
      PressDialogButton(box, IDYES);
      EXPECT_TRUE(WaitForWindowDestroyed(box));
    }
    EXPECT_EQ(p.WaitForEnd(shown), 0u);
    EXPECT_TRUE(shown.empty()) << Utf8(shown.front());
    ExpectSettingsWritten(p.IniPath(), c.ini != nullptr);
  }
}

// ---- The end of the Windows session ----

// Asks the program, as the system does, whether the session may end; the answer of the program.
class SessionQuery {
 public:
  explicit SessionQuery(HWND main)
      : thread_([this, main] {
          DWORD_PTR result = 0;
          sent_ = SendMessageTimeoutW(main, WM_QUERYENDSESSION, 0, ENDSESSION_CLOSEAPP, SMTO_NORMAL, 20000,
                                      &result) != 0;
          result_ = result;
          done_ = true;
        }) {}
  ~SessionQuery() { thread_.join(); }

  // The answer once the program has given it; false when it gave none.
  bool Answer(DWORD_PTR& result) {
    if (!WaitUntil([&] { return done_.load(); }, 20000)) return false;
    result = result_;
    return sent_;
  }

 private:
  std::atomic<bool> done_{false};
  bool sent_ = false;
  DWORD_PTR result_ = 0;
  std::thread thread_;
};

TEST(SessionEndJourney, QuestionDecidesTheAnswerAndACancelledEndLeavesTheProgramUsable) {
  Program p(kFullExitQuestionOn);
  ASSERT_TRUE(p.ready());
  ASSERT_TRUE(p.LoadStripes());
  const MainWindowView loaded = p.View();

  for (const int answer : {IDNO, IDYES}) {
    SCOPED_TRACE(answer == IDYES ? "Yes" : "No");
    SessionQuery query(p.main);
    HWND box = p.WaitForBox();
    ExpectBox(box, p.main, kExitQuestion, {IDYES, IDNO}, BoxIcon::kQuestion);
    ASSERT_NE(box, nullptr);
    PressDialogButton(box, answer);
    DWORD_PTR result = 0;
    ASSERT_TRUE(query.Answer(result)) << "the program did not answer";
    EXPECT_EQ(result != 0, answer == IDYES) << "answer " << result;
    if (answer == IDNO) {
      EXPECT_EQ(FileState::Of(p.IniPath()), p.iniBefore) << "TY.ini was written";
    } else {
      ExpectSettingsWritten(p.IniPath(), true);
    }
    // No end of the session follows: the program goes on as before.
    EXPECT_TRUE(WaitUntilIdle(p.main));
    EXPECT_EQ(p.running->WaitForExit(0), static_cast<DWORD>(STILL_ACTIVE));
    EXPECT_EQ(p.View(), loaded);
  }
  // Still fully usable: the picture converts, and the program ends as usual.
  ASSERT_TRUE(p.Convert()) << "the picture no longer converts";
  RequestClose(p, CloseWay::kEsc);
  HWND box = p.WaitForBox();
  ASSERT_NE(box, nullptr) << "the exit did not ask";
  PressDialogButton(box, IDYES);
  std::vector<std::wstring> shown;
  EXPECT_EQ(p.WaitForEnd(shown), 0u);
}

TEST(SessionEndJourney, WithoutTheQuestionTheProgramAgreesAtOnceAndGoesOn) {
  Program p;
  ASSERT_TRUE(p.ready());
  ASSERT_TRUE(p.LoadStripes());
  DWORD_PTR result = 0;
  ASSERT_TRUE(
      SendMessageTimeoutW(p.main, WM_QUERYENDSESSION, 0, ENDSESSION_CLOSEAPP, SMTO_NORMAL, 10000, &result));
  EXPECT_NE(result, 0u);
  EXPECT_TRUE(Dialogs(p.pid()).empty());
  ExpectSettingsWritten(p.IniPath(), false);
  ASSERT_TRUE(p.Convert()) << "the picture no longer converts";
  EXPECT_TRUE(WaitUntilIdle(p.main));
  EXPECT_EQ(p.View(), ConvertedView());
  RequestClose(p, CloseWay::kEsc);
  std::vector<std::wstring> shown;
  EXPECT_EQ(p.WaitForEnd(shown), 0u);
  EXPECT_TRUE(shown.empty());
}

TEST(SessionEndJourney, AQueryDuringARunStopsItAndACancelledEndLeavesItAsTheStopCommandWould) {
  Program p(kSlowScan);
  ASSERT_TRUE(p.ready());
  ASSERT_TRUE(p.Load(WriteLongRunPicture(p.folder)));
  const MainWindowView loaded = p.View();
  ASSERT_TRUE(ClickConvert(p)) << "the click did not start the run";

  DWORD_PTR result = 0;
  ASSERT_TRUE(
      SendMessageTimeoutW(p.main, WM_QUERYENDSESSION, 0, ENDSESSION_CLOSEAPP, SMTO_NORMAL, 10000, &result));
  EXPECT_NE(result, 0u);
  ASSERT_TRUE(
      SendMessageTimeoutW(p.main, WM_ENDSESSION, FALSE, ENDSESSION_CLOSEAPP, SMTO_NORMAL, 10000, &result));
  // As after the stop command: the focus back on the button that started the run once the run has
  // ended, no text, the bar at 0, the stop button disabled, the commands enabled.
  EXPECT_TRUE(WaitUntil([&] { return FocusOf(p.main) == p.controls.convert; }, 5000))
      << "the focus did not come back to \"Преобразовать\"";
  ASSERT_TRUE(WaitUntilIdle(p.main));
  EXPECT_EQ(p.View(), loaded);
  EXPECT_EQ(p.running->WaitForExit(0), static_cast<DWORD>(STILL_ACTIVE));
  EXPECT_TRUE(Dialogs(p.pid()).empty());
  ExpectSettingsWritten(p.IniPath(), false);

  // Usable from the keyboard.
  p.Press(Keys{{}, VK_TAB});
  EXPECT_TRUE(WaitUntil([&] { return FocusOf(p.main) == p.controls.load; }, 5000)) << "Tab did not move on";
  p.Press(Keys{{kShift}, VK_TAB});
  EXPECT_TRUE(WaitUntil([&] { return FocusOf(p.main) == p.controls.convert; }, 5000))
      << "Shift+Tab did not move back";
  RequestClose(p, CloseWay::kEsc);
  std::vector<std::wstring> shown;
  EXPECT_EQ(p.WaitForEnd(shown), 0u);
  EXPECT_TRUE(shown.empty()) << Utf8(shown.front());
}

// ---- Too old a Windows ----

// Makes Wine tell TY.exe that it runs on Windows NT 4.0, for as long as it lives.
class ReportedWindowsVersion {
 public:
  explicit ReportedWindowsVersion(const wchar_t* version) {
    created_ = RegCreateKeyExW(HKEY_CURRENT_USER, kKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key_,
                               nullptr) == ERROR_SUCCESS;
    if (!created_) return;
    const DWORD bytes = static_cast<DWORD>((wcslen(version) + 1) * sizeof(wchar_t));
    set_ = RegSetValueExW(key_, L"Version", 0, REG_SZ, reinterpret_cast<const BYTE*>(version), bytes) ==
           ERROR_SUCCESS;
  }
  ~ReportedWindowsVersion() {
    if (!created_) return;
    RegDeleteValueW(key_, L"Version");
    RegCloseKey(key_);
    RegDeleteKeyW(HKEY_CURRENT_USER, kKey);  // only when nothing else is left in it
  }
  ReportedWindowsVersion(const ReportedWindowsVersion&) = delete;
  ReportedWindowsVersion& operator=(const ReportedWindowsVersion&) = delete;

  bool set() const { return set_; }

 private:
  static constexpr wchar_t kKey[] = L"Software\\Wine\\AppDefaults\\TY.exe";
  HKEY key_ = nullptr;
  bool created_ = false;
  bool set_ = false;
};

bool RunsUnderWine() { return GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr; }

TEST(OldWindowsJourney, WindowsNt4GetsOnlyTheRefusalAndNoSettingsFile) {
  if (!RunsUnderWine()) GTEST_SKIP() << "the Windows version is set for one program only under Wine";
  ProgramFolder folder;
  std::unique_ptr<RunningProgram> program;
  {
    const ReportedWindowsVersion nt4(L"nt40");
    ASSERT_TRUE(nt4.set());
    program = std::make_unique<RunningProgram>(folder);
    ASSERT_TRUE(program->started());
    HWND box = WaitForMessageBox(program->pid(), 5000);
    ASSERT_NE(box, nullptr) << "no refusal";
    EXPECT_EQ(Utf8(MessageBoxText(box)), Utf8(kTooOldWindows));
    EXPECT_EQ(Utf8(WindowText(box)), "Tessary");
    EXPECT_EQ(VisibleButtonIds(box), std::vector<int>{IDOK});
    EXPECT_EQ(ShownIcon(box), BoxIcon::kError);
    // The only window that shows.
    const std::vector<HWND> shown = TopLevelWindows(program->pid());
    EXPECT_EQ(shown, std::vector<HWND>{box});
    PressDialogButton(box, IDOK);
  }
  EXPECT_EQ(program->WaitForExit(), 0u);
  EXPECT_FALSE(FileState::Of(folder.File(L"TY.ini")).exists) << "TY.ini was written";
}

// ---- Resources of TY.exe ----

// A string of the version resource's block for a language and code page (041904E3: Russian, 1251).
std::wstring VersionString(const std::vector<uint8_t>& info, const std::wstring& name,
                           const std::wstring& block = L"041904E3") {
  void* value = nullptr;
  UINT length = 0;
  const std::wstring path = L"\\StringFileInfo\\" + block + L"\\" + name;
  if (!VerQueryValueW(info.data(), path.c_str(), &value, &length) || !value) return L"<none>";
  std::wstring text(static_cast<const wchar_t*>(value), length);
  while (!text.empty() && text.back() == L'\0') text.pop_back();
  return text;
}

TEST(ResourcesOfTheProgram, VersionResourceIsRussianWithTheProgramsNamesAndVersion) {
  const std::wstring exe = ExeFolder() + L"TY.exe";
  DWORD ignored = 0;
  const DWORD size = GetFileVersionInfoSizeW(exe.c_str(), &ignored);
  ASSERT_GT(size, 0u) << "TY.exe has no version resource";
  std::vector<uint8_t> info(size);
  ASSERT_TRUE(GetFileVersionInfoW(exe.c_str(), 0, size, info.data()));

  struct Translation {
    WORD language;
    WORD codePage;
  };
  Translation* translations = nullptr;
  UINT length = 0;
  ASSERT_TRUE(VerQueryValueW(info.data(), L"\\VarFileInfo\\Translation",
                             reinterpret_cast<void**>(&translations), &length));
  ASSERT_EQ(length, sizeof(Translation));
  EXPECT_EQ(translations->language, 0x0419);
  EXPECT_EQ(translations->codePage, 1251);

  const struct {
    const wchar_t* name;
    const wchar_t* value;
  } strings[] = {
      {L"FileVersion", L"1.5.7.15"},
      {L"ProductVersion", L"1.5.7.15"},
      {L"ProductName", L"Tessary"},
      {L"OriginalFilename", L"TY.exe"},
      {L"FileDescription", L"Программа предназначена для преобразования изображения в текстовый вид"},
  };
  for (const auto& s : strings) {
    EXPECT_EQ(Utf8(VersionString(info, s.name)), Utf8(s.value)) << Utf8(s.name);
  }

  VS_FIXEDFILEINFO* fixed = nullptr;
  ASSERT_TRUE(VerQueryValueW(info.data(), L"\\", reinterpret_cast<void**>(&fixed), &length));
  EXPECT_EQ(fixed->dwFileVersionMS, 0x00010005u);
  EXPECT_EQ(fixed->dwFileVersionLS, 0x0007000Fu);
  EXPECT_EQ(fixed->dwProductVersionMS, 0x00010005u);
  EXPECT_EQ(fixed->dwProductVersionLS, 0x0007000Fu);
}

// ty-convert.exe carries the program's icon and the same version as TY.exe, in English.
TEST(ResourcesOfTheProgram, TheConverterHasTheProgramsIconAndVersion) {
  const std::wstring exe = ExeFolder() + L"ty-convert.exe";
  DWORD ignored = 0;
  const DWORD size = GetFileVersionInfoSizeW(exe.c_str(), &ignored);
  ASSERT_GT(size, 0u) << "ty-convert.exe has no version resource";
  std::vector<uint8_t> info(size);
  ASSERT_TRUE(GetFileVersionInfoW(exe.c_str(), 0, size, info.data()));
  const struct {
    const wchar_t* name;
    const wchar_t* value;
  } strings[] = {
      {L"FileVersion", L"1.5.7.15"},
      {L"ProductVersion", L"1.5.7.15"},
      {L"ProductName", L"Tessary"},
      {L"OriginalFilename", L"ty-convert.exe"},
      {L"FileDescription", L"Tessary ty-convert"},
  };
  for (const auto& s : strings) {  // English, Unicode
    EXPECT_EQ(Utf8(VersionString(info, s.name, L"040904B0")), Utf8(s.value)) << Utf8(s.name);
  }
  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT length = 0;
  ASSERT_TRUE(VerQueryValueW(info.data(), L"\\", reinterpret_cast<void**>(&fixed), &length));
  EXPECT_EQ(fixed->dwFileVersionMS, 0x00010005u);
  EXPECT_EQ(fixed->dwFileVersionLS, 0x0007000Fu);
  EXPECT_EQ(fixed->dwProductVersionMS, 0x00010005u);
  EXPECT_EQ(fixed->dwProductVersionLS, 0x0007000Fu);

  EXPECT_GE(ExtractIconExW(exe.c_str(), -1, nullptr, nullptr, 0), 1u) << "ty-convert.exe has no icon";
  HMODULE module = LoadLibraryExW(exe.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
  ASSERT_NE(module, nullptr);
  HRSRC group = FindResourceW(module, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(14));  // RT_GROUP_ICON
  EXPECT_NE(group, nullptr) << "no icon with the id 1";
  HMODULE program = LoadLibraryExW((ExeFolder() + L"TY.exe").c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
  ASSERT_NE(program, nullptr);
  HRSRC programGroup = FindResourceW(program, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(14));
  if (group && programGroup) {
    // The same icon file: the same directory of sizes and the same images.
    const auto* dir = static_cast<const uint8_t*>(LockResource(LoadResource(module, group)));
    const auto* programDir = static_cast<const uint8_t*>(LockResource(LoadResource(program, programGroup)));
    ASSERT_EQ(SizeofResource(module, group), SizeofResource(program, programGroup));
    const int count = dir[4] | (dir[5] << 8);
    ASSERT_EQ(count, programDir[4] | (programDir[5] << 8));
    for (int i = 0; i < count; ++i) {
      // GRPICONDIRENTRY: 12 bytes of sizes and formats, then the image's resource id.
      EXPECT_EQ(std::memcmp(dir + 6 + 14 * i, programDir + 6 + 14 * i, 12), 0) << "entry " << i;
      const WORD id = dir[6 + 14 * i + 12] | (dir[6 + 14 * i + 13] << 8);
      const WORD programId = programDir[6 + 14 * i + 12] | (programDir[6 + 14 * i + 13] << 8);
      HRSRC image = FindResourceW(module, MAKEINTRESOURCEW(id), MAKEINTRESOURCEW(3));  // RT_ICON
      HRSRC programImage = FindResourceW(program, MAKEINTRESOURCEW(programId), MAKEINTRESOURCEW(3));
      ASSERT_NE(image, nullptr);
      ASSERT_NE(programImage, nullptr);
      ASSERT_EQ(SizeofResource(module, image), SizeofResource(program, programImage));
      EXPECT_EQ(std::memcmp(LockResource(LoadResource(module, image)),
                            LockResource(LoadResource(program, programImage)), SizeofResource(module, image)),
                0)
          << "entry " << i;
    }
  }
  FreeLibrary(program);
  FreeLibrary(module);
}

// The attributes of the n-th <assemblyIdentity .../> of a manifest, as one string each.
std::string AssemblyIdentity(const std::string& manifest, int n) {
  size_t at = 0;
  for (int i = 0; i <= n; ++i) {
    at = manifest.find("<assemblyIdentity", i == 0 ? 0 : at + 1);
    if (at == std::string::npos) return std::string();
  }
  const size_t end = manifest.find("/>", at);
  return end == std::string::npos ? std::string() : manifest.substr(at, end - at);
}

std::string Attribute(const std::string& element, const std::string& name) {
  const std::string key = " " + name + "=\"";
  size_t at = element.find(key);
  if (at == std::string::npos) {
    at = element.find("\n" + name + "=\"");
    if (at == std::string::npos) return "<none>";
  }
  at += key.size();
  return element.substr(at, element.find('"', at) - at);
}

BOOL CALLBACK CountResource(HMODULE, LPCWSTR, LPWSTR, LONG_PTR count) {
  ++*reinterpret_cast<int*>(count);
  return TRUE;
}

TEST(ResourcesOfTheProgram, ManifestNamesTheProgramAndAsksForCommonControls6AndTheIconIsItsOwn) {
  HMODULE exe = LoadLibraryExW((ExeFolder() + L"TY.exe").c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
  ASSERT_NE(exe, nullptr);
  HRSRC resource = FindResourceW(exe, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24));  // RT_MANIFEST
  ASSERT_NE(resource, nullptr) << "no manifest";
  const char* bytes = static_cast<const char*>(LockResource(LoadResource(exe, resource)));
  ASSERT_NE(bytes, nullptr);
  const std::string manifest(bytes, SizeofResource(exe, resource));

  const std::string program = AssemblyIdentity(manifest, 0);
  EXPECT_EQ(Attribute(program, "name"), "TY");
  EXPECT_EQ(Attribute(program, "version"), "1.5.7.15");
  EXPECT_EQ(Attribute(program, "type"), "win32");
  const size_t dependency = manifest.find("<dependentAssembly");
  ASSERT_NE(dependency, std::string::npos) << "no dependency";
  const std::string controls = AssemblyIdentity(manifest, 1);
  EXPECT_GT(manifest.find("<assemblyIdentity", dependency), dependency);
  EXPECT_EQ(Attribute(controls, "name"), "Microsoft.Windows.Common-Controls");
  EXPECT_EQ(Attribute(controls, "version"), "6.0.0.0");
  EXPECT_EQ(Attribute(controls, "publicKeyToken"), "6595b64144ccf1df");

  // One icon, the first and only one, in the sizes 16, 32 and 48 that Explorer, the taskbar and
  // Alt+Tab ask for.
  int icons = 0;
  EnumResourceNamesW(exe, MAKEINTRESOURCEW(14), CountResource,
                     reinterpret_cast<LONG_PTR>(&icons));  // RT_GROUP_ICON
  EXPECT_EQ(icons, 1);
  HRSRC group = FindResourceW(exe, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(14));
  ASSERT_NE(group, nullptr) << "no icon with the id 1";
  const auto* dir = static_cast<const uint8_t*>(LockResource(LoadResource(exe, group)));
  ASSERT_NE(dir, nullptr);
  const int count = dir[4] | (dir[5] << 8);
  std::vector<int> sizes;
  for (int i = 0; i < count; ++i) sizes.push_back(dir[6 + 14 * i]);  // GRPICONDIRENTRY: width first
  std::sort(sizes.begin(), sizes.end());
  EXPECT_EQ(sizes, (std::vector<int>{16, 32, 48}));
  for (int side : {16, 32, 48}) {
    HICON icon = static_cast<HICON>(LoadImageW(exe, MAKEINTRESOURCEW(1), IMAGE_ICON, side, side, 0));
    EXPECT_NE(icon, nullptr) << side << " px";
    if (icon) DestroyIcon(icon);
  }
  FreeLibrary(exe);
}

}  // namespace
}  // namespace ty::testing::keyboard
