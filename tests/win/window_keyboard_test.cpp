// The keyboard of the main window, its system-menu items, the help and about boxes, and the way
// out: the question before the exit and the end of the Windows session. Keys are real input, so
// that the program reads the modifiers from the keyboard state as it does for a user.

#include <gtest/gtest.h>
#include <windows.h>
// after windows.h
#include <commctrl.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "app/main_window.h"
#include "app/texts.h"
#include "app/settings_window.h"
#include "tests/win/keyboard_support.h"
#include "ui/message_loop.h"

namespace ty::testing::keyboard {
namespace {

constexpr wchar_t kOpenDialogTitle[] = L"Загрузить изображение...";
constexpr wchar_t kSaveDialogTitle[] = L"Сохранить текст...";
constexpr wchar_t kSettingsTitle[] = L"Настройка";
constexpr wchar_t kExitQuestion[] = L"Выйти из программы?";
constexpr int kPictureWidth = 6;
constexpr int kPictureHeight = 3;

// ---- The texts ----

TEST(HelpAndAboutTexts, HelpIsItsThirtySixLinesJoinedBySingleCarriageReturns) {
  const std::wstring help = HelpText();
  EXPECT_EQ(Utf8(help), Utf8(ExpectedHelpText()));
  EXPECT_EQ(std::count(help.begin(), help.end(), L'\r'), 35);
  EXPECT_EQ(help.find(L'\n'), std::wstring::npos);
  const std::wstring last = L"ма, в файле \"TY.ini\".";
  ASSERT_GE(help.size(), last.size());
  EXPECT_EQ(Utf8(help.substr(help.size() - last.size())), Utf8(last)) << "something follows the last line";
}

TEST(HelpAndAboutTexts, AboutIsItsSixLinesWithTheDefaultSiteAuthorAndAddresses) {
  const std::wstring about = AboutText();
  EXPECT_EQ(Utf8(about), Utf8(ExpectedAboutText()));
  EXPECT_EQ(std::count(about.begin(), about.end(), L'\r'), 5);
  EXPECT_EQ(about.find(L'\n'), std::wstring::npos);
  EXPECT_EQ(about.substr(0, 2), L"\r\r") << "the first two lines are empty";
}

// ---- The shift state ----

// Sets this thread's keyboard state as GetKeyState reports it, and puts the old one back.
class KeyboardState {
 public:
  KeyboardState() { GetKeyboardState(saved_); }
  ~KeyboardState() { SetKeyboardState(saved_); }
  KeyboardState(const KeyboardState&) = delete;
  KeyboardState& operator=(const KeyboardState&) = delete;

  void Set(const std::vector<int>& pressed, bool capsLockOn) {
    BYTE keys[256] = {};
    for (int vk : pressed) keys[vk] = 0x80;
    keys[VK_CAPITAL] |= capsLockOn ? 1 : 0;
    SetKeyboardState(keys);
  }

 private:
  BYTE saved_[256] = {};
};

TEST(KeyShiftState, IsTheSetOfPressedModifiersAndMouseButtonsAndCapsLock) {
  struct Case {
    std::vector<int> pressed;
    bool capsLock;
    int flags;
  };
  const Case cases[] = {
      {{}, false, 0},
      {{VK_CONTROL, VK_LCONTROL}, false, 8},
      {{VK_SHIFT, VK_LSHIFT}, false, 4},
      {{VK_MENU, VK_LMENU}, false, 0x20},
      {{VK_CONTROL, VK_SHIFT}, false, 0x0C},
      {{VK_CONTROL}, true, 0x48},
      {{}, true, 0x40},
      {{VK_LBUTTON}, false, 1},
      {{VK_RBUTTON}, false, 2},
      {{VK_MBUTTON}, false, 0x10},
      {{VK_CONTROL, VK_LBUTTON}, false, 9},
      {{VK_CONTROL, VK_RCONTROL}, false, 8},
      {{VK_SHIFT, VK_CONTROL, VK_MENU, VK_LBUTTON, VK_RBUTTON, VK_MBUTTON}, true, 0x7F},
      // Keys that are no modifiers do not count.
      {{'O', VK_CAPITAL}, false, 0},
  };
  KeyboardState state;
  for (size_t i = 0; i < std::size(cases); ++i) {
    state.Set(cases[i].pressed, cases[i].capsLock);
    EXPECT_EQ(MainWindow::ShiftState(), cases[i].flags) << "case " << i + 1;
  }
}

// ---- Windows that a command opens on this thread ----

struct Opened {
  std::wstring className;
  std::wstring title;
  std::wstring text;  // of a message box
  std::vector<int> buttons;
  BoxIcon icon = BoxIcon::kNone;
  HWND owner = nullptr;
};

std::string Describe(const std::vector<Opened>& opened) {
  std::string out;
  for (const Opened& o : opened) out += "[" + Utf8(o.className) + " \"" + Utf8(o.title) + "\"] ";
  return out.empty() ? "nothing" : out;
}

// Runs `call` on this thread while another thread notes every window of this process that it
// opens, and closes it: a message box is answered, a file dialog and the settings window are
// closed with Esc.
std::vector<Opened> Watching(const std::function<void()>& call, int answer = IDOK) {
  std::vector<Opened> opened;
  std::atomic<bool> returned{false};
  bool timedOut = false;
  std::thread watcher([&] {
    std::set<HWND> seen;
    const ULONGLONG giveUp = GetTickCount64() + 20000;
    while (!returned) {
      const bool late = GetTickCount64() > giveUp;
      for (HWND w : TopLevelWindows(GetCurrentProcessId())) {
        const std::wstring cls = ClassName(w);
        const bool settings = cls == kSettingsWindowClass;
        if (late && (cls == L"#32770" || settings)) {
          timedOut = true;
          for (int id : {IDCANCEL, IDNO, IDOK}) PressDialogButton(w, id);
          PostMessageW(w, WM_CLOSE, 0, 0);
          continue;
        }
        if (seen.count(w) || (cls != L"#32770" && !settings)) continue;
        Opened o;
        o.className = cls;
        o.title = WindowText(w);
        o.owner = GetWindow(w, GW_OWNER);
        if (settings || IsFileDialog(w)) {
          // Closed with Esc, as a user closes them: the key comes after every key pressed before it.
          WaitUntil([&] { return GetForegroundWindow() == w; }, 5000);
          PressKeys(Keys{{}, VK_ESCAPE});
        } else if (IsMessageBox(w)) {
          o.text = FullMessageBoxText(w);
          o.buttons = VisibleButtonIds(w);
          o.icon = ShownIcon(w);
          PressDialogButton(w, answer);
        } else {
          continue;  // not yet filled
        }
        seen.insert(w);
        opened.push_back(o);
      }
      Sleep(10);
    }
  });
  call();
  returned = true;
  watcher.join();
  EXPECT_FALSE(timedOut) << "windows were left open: " << Describe(opened);
  return opened;
}

void Pump() { ui::ProcessPendingMessages(); }

// Processes messages until the keys pressed so far, and what they posted, have been handled.
void PumpInput() {
  WaitUntil([] {
    Pump();
    return HIWORD(GetQueueStatus(QS_INPUT | QS_POSTMESSAGE)) == 0;
  });
  Pump();
}

void SetCapsLock(bool on) {
  Pump();
  if (CapsLockIsOn() == on) return;
  PressCapsLock();
  PumpInput();
  EXPECT_EQ(CapsLockIsOn(), on) << "Caps Lock did not follow the key";
}

// Caps Lock on while it lives, off again afterwards.
class CapsLockOn {
 public:
  explicit CapsLockOn(bool on = true) : on_(on) {
    if (on_) SetCapsLock(true);
  }
  ~CapsLockOn() {
    if (on_) SetCapsLock(false);
  }
  CapsLockOn(const CapsLockOn&) = delete;
  CapsLockOn& operator=(const CapsLockOn&) = delete;

 private:
  bool on_;
};

// Starts from a keyboard and mouse at rest: no modifier and no mouse button held, as this thread's
// key state has them. Keys really held are released; a state left behind by input that went to
// windows of earlier tests is corrected.
void ReleaseHeldKeys() {
  const int keys[] = {VK_SHIFT, VK_LSHIFT, VK_RSHIFT, VK_CONTROL, VK_LCONTROL, VK_RCONTROL,
                      VK_MENU,  VK_LMENU,  VK_RMENU,  VK_LBUTTON, VK_RBUTTON,  VK_MBUTTON};
  std::vector<INPUT> releases;
  for (int vk : {VK_SHIFT, VK_CONTROL, VK_MENU}) {
    if (GetAsyncKeyState(vk) < 0) releases.push_back(KeyInput(static_cast<WORD>(vk), true));
  }
  if (!releases.empty()) {
    SendInput(static_cast<UINT>(releases.size()), releases.data(), sizeof(INPUT));
    PumpInput();
  }
  BYTE state[256] = {};
  GetKeyboardState(state);
  for (int vk : keys) state[vk] &= 0x7F;
  SetKeyboardState(state);
  EXPECT_EQ(MainWindow::ShiftState() & ~MainWindow::kCapsLockFlag, 0);
}

// The program's two windows, made as the program makes them, with their settings file in a
// temporary folder.
class Session {
 public:
  // `ini`: the settings file's text before the start; none: no file.
  explicit Session(const char* ini = nullptr) {
    if (ini) {
      EXPECT_TRUE(WriteWholeFile(SettingsPath(), Bytes(ini)));
    }
    iniBefore = FileState::Of(SettingsPath());
    if (!window.Create()) return;
    window.SettingsFile = SettingsPath();
    if (!settings.Create(window.hwnd())) return;
    window.settingsWindow = &settings;
    ShowWindow(window.hwnd(), SW_SHOWNORMAL);
    SetForegroundWindow(window.hwnd());
    UpdateWindow(window.hwnd());
    Pump();
    controls = MainWindowControls::Of(window.hwnd());
    ReleaseHeldKeys();
    SetCapsLock(false);
  }

  bool ready() const { return controls.complete() && settings.hwnd() != nullptr; }
  std::wstring SettingsPath() const { return folder.File(L"TY.ini"); }
  MainWindowView View() const { return MainWindowView::Of(controls); }

  // Loads the 6 x 3 stripes as the open dialog would.
  bool Load() {
    const std::wstring path =
        WritePicture(folder.File(L"stripes.bmp"), StripesPicture(kPictureWidth, kPictureHeight));
    const bool loaded = window.LoadPicture(path);
    Pump();
    return loaded;
  }

  // Converts the loaded stripes; true when their text arrived.
  bool Convert() {
    window.ConvertClick();
    Pump();
    return EditText(controls.text) == StripesText(kPictureWidth, kPictureHeight);
  }

  // Presses the chords one after the other with the main window in front.
  std::vector<Opened> Press(const std::vector<Keys>& chords, int answer = IDOK) {
    SetForegroundWindow(window.hwnd());
    return Watching(
        [&] {
          EXPECT_TRUE(PressKeys(chords));
          PumpInput();
        },
        answer);
  }
  std::vector<Opened> Press(const Keys& keys, int answer = IDOK) {
    return Press(std::vector<Keys>{keys}, answer);
  }

  TempFolder folder;
  FileState iniBefore;
  MainWindow window;
  SettingsWindow settings;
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

void ExpectBox(const std::vector<Opened>& opened, HWND owner, const std::wstring& text,
               const std::vector<int>& buttons, BoxIcon icon) {
  ASSERT_EQ(opened.size(), 1u) << Describe(opened);
  const Opened& box = opened.front();
  EXPECT_EQ(Utf8(box.text), Utf8(text));
  EXPECT_EQ(Utf8(box.title), "Tessary");
  EXPECT_EQ(box.buttons, buttons);
  EXPECT_EQ(box.icon, icon);
  EXPECT_EQ(box.owner, owner);
}

using W = MainWindow;
constexpr WORD kCtrl = VK_CONTROL;
constexpr WORD kShift = VK_SHIFT;
constexpr WORD kAlt = VK_MENU;

// ---- Help and about ----

TEST(HelpAndAboutKeys, F1ShowsHelpAndF2AboutWhateverModifiersAreHeld) {
  struct Case {
    Keys keys;
    bool converted;  // the text area holds text and has the focus
    bool help;
  };
  const Case cases[] = {
      {{{}, VK_F1}, false, true},        {{{kShift}, VK_F1}, false, true}, {{{kCtrl}, VK_F1}, false, true},
      {{{kAlt}, VK_F1}, false, true},    {{{}, VK_F1}, true, true},        {{{}, VK_F2}, false, false},
      {{{kShift}, VK_F2}, false, false}, {{{kCtrl}, VK_F2}, false, false}, {{{}, VK_F2}, true, false},
  };
  Session s;
  ASSERT_TRUE(s.ready());
  ASSERT_TRUE(s.Load());
  ASSERT_TRUE(s.Convert());
  for (const Case& c : cases) {
    SCOPED_TRACE(KeysName(c.keys) + (c.converted ? " in the text area" : " on the load button"));
    SetFocus(c.converted ? s.controls.text : s.controls.load);
    const HWND focus = GetFocus();
    const MainWindowView before = s.View();
    const std::vector<Opened> opened = s.Press(c.keys);
    ExpectBox(opened, s.window.hwnd(), c.help ? ExpectedHelpText() : ExpectedAboutText(), {IDOK},
              BoxIcon::kInformation);
    EXPECT_EQ(s.View(), before);
    EXPECT_EQ(GetFocus(), focus);
  }
}

TEST(HelpAndAboutKeys, SystemMenuCommandsShowTheSameBoxesComparingTheWholeCommand) {
  struct Case {
    WPARAM command;
    const std::wstring* text;  // none: no box
  };
  const std::wstring help = ExpectedHelpText();
  const std::wstring about = ExpectedAboutText();
  const Case cases[] = {
      {1025, &help},   {1026, &about},  {1025 | 0x10000, nullptr}, {1026 | 0x10000, nullptr},
      {1027, nullptr}, {1024, nullptr},
  };
  Session s;
  ASSERT_TRUE(s.ready());
  for (const Case& c : cases) {
    SCOPED_TRACE("command " + std::to_string(c.command));
    const std::vector<Opened> opened =
        Watching([&] { SendMessageW(s.window.hwnd(), WM_SYSCOMMAND, c.command, 0); });
    if (!c.text) {
      EXPECT_TRUE(opened.empty()) << Describe(opened);
      continue;
    }
    ExpectBox(opened, s.window.hwnd(), *c.text, {IDOK}, BoxIcon::kInformation);
  }
  EXPECT_EQ(s.View(), MainWindowView::NoPicture());
}

TEST(HelpAndAboutKeys, ItemsChosenInTheOpenSystemMenuShowTheirBoxes) {
  // Alt+Space opens the system menu; Up from its top wraps to the last item ("О программе"), a
  // second Up reaches "Вызов справки".
  struct Case {
    int ups;
    bool help;
  };
  Session s;
  ASSERT_TRUE(s.ready());
  for (const Case& c : {Case{1, false}, Case{2, true}}) {
    SCOPED_TRACE(std::to_string(c.ups) + " times Up");
    std::vector<Keys> chords = {Keys{{kAlt}, VK_SPACE}};
    for (int i = 0; i < c.ups; ++i) chords.push_back(Keys{{}, VK_UP});
    chords.push_back(Keys{{}, VK_RETURN});
    ExpectBox(s.Press(chords), s.window.hwnd(), c.help ? ExpectedHelpText() : ExpectedAboutText(), {IDOK},
              BoxIcon::kInformation);
  }
}

// ---- Shortcuts of the buttons and of the settings window ----

enum class Stage { kStart, kLoaded, kConverted };
enum class Effect { kNothing, kOpenDialog, kSaveDialog, kSettings, kCleared, kConverted };

const char* StageName(Stage stage) {
  switch (stage) {
    case Stage::kStart:
      return "right after start";
    case Stage::kLoaded:
      return "picture loaded";
    case Stage::kConverted:
      return "text converted";
  }
  return "";
}

TEST(KeyShortcuts, ClickTheirButtonsOnlyWhenEnabledAndWithExactlyCtrlHeld) {
  struct Case {
    Stage stage;
    HWND W::*focus;
    bool capsLock;
    Keys keys;
    Effect effect;
  };
  const Case cases[] = {
      {Stage::kStart, &W::LoadButton, false, {{kCtrl}, 'O'}, Effect::kOpenDialog},
      {Stage::kStart, &W::LoadButton, false, {{kCtrl, kShift}, 'O'}, Effect::kNothing},
      {Stage::kStart, &W::LoadButton, true, {{kCtrl}, 'O'}, Effect::kNothing},
      {Stage::kStart, &W::LoadButton, false, {{kCtrl, kAlt}, 'O'}, Effect::kNothing},
      {Stage::kStart, &W::LoadButton, false, {{}, 'O'}, Effect::kNothing},
      {Stage::kStart, &W::LoadButton, false, {{kCtrl}, 'S'}, Effect::kNothing},
      {Stage::kStart, &W::LoadButton, false, {{kCtrl}, 'R'}, Effect::kNothing},
      {Stage::kStart, &W::LoadButton, false, {{kCtrl}, 'D'}, Effect::kNothing},
      {Stage::kLoaded, &W::ConvertButton, false, {{kCtrl}, 'O'}, Effect::kOpenDialog},
      {Stage::kLoaded, &W::LoadButton, false, {{kCtrl}, 'D'}, Effect::kCleared},
      {Stage::kLoaded, &W::LoadButton, false, {{kCtrl, kShift}, 'D'}, Effect::kNothing},
      {Stage::kLoaded, &W::LoadButton, true, {{kCtrl}, 'D'}, Effect::kNothing},
      {Stage::kLoaded, &W::LoadButton, false, {{kCtrl}, 'S'}, Effect::kNothing},
      {Stage::kLoaded, &W::ClearButton, false, {{kCtrl}, 'R'}, Effect::kConverted},
      {Stage::kLoaded, &W::ClearButton, true, {{kCtrl}, 'R'}, Effect::kNothing},
      {Stage::kLoaded, &W::ClearButton, false, {{kCtrl, kShift}, 'R'}, Effect::kNothing},
      {Stage::kConverted, &W::TextArea, false, {{kCtrl}, 'S'}, Effect::kSaveDialog},
      {Stage::kConverted, &W::TextArea, false, {{kCtrl, kShift}, 'S'}, Effect::kNothing},
      {Stage::kConverted, &W::TextArea, true, {{kCtrl}, 'S'}, Effect::kNothing},
      {Stage::kConverted, &W::ConvertButton, false, {{kCtrl}, 'O'}, Effect::kOpenDialog},
      {Stage::kConverted, &W::TextArea, false, {{kCtrl}, 'O'}, Effect::kOpenDialog},
      {Stage::kConverted, &W::LoadButton, false, {{kCtrl}, 'D'}, Effect::kCleared},
      // Ctrl+P: the accelerator of the picture's menu item, whatever Caps Lock says.
      {Stage::kLoaded, &W::LoadButton, false, {{kCtrl}, 'P'}, Effect::kSettings},
      {Stage::kLoaded, &W::LoadButton, true, {{kCtrl}, 'P'}, Effect::kSettings},
      {Stage::kLoaded, &W::LoadButton, false, {{kCtrl, kShift}, 'P'}, Effect::kNothing},
      {Stage::kLoaded, &W::LoadButton, false, {{kCtrl, kAlt}, 'P'}, Effect::kNothing},
      {Stage::kConverted, &W::TextArea, false, {{kCtrl}, 'P'}, Effect::kSettings},
      {Stage::kStart, &W::LoadButton, false, {{kCtrl}, 'P'}, Effect::kNothing},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(KeysName(c.keys) + (c.capsLock ? " with Caps Lock on, " : ", ") + StageName(c.stage));
    Session s;
    ASSERT_TRUE(s.ready());
    if (c.stage != Stage::kStart) {
      ASSERT_TRUE(s.Load());
    }
    if (c.stage == Stage::kConverted) {
      ASSERT_TRUE(s.Convert());
    }
    HWND focus = s.window.*c.focus;
    SetFocus(focus);
    ASSERT_EQ(GetFocus(), focus);
    const MainWindowView before = s.View();

    std::vector<Opened> opened;
    {
      const CapsLockOn caps(c.capsLock);
      opened = s.Press(c.keys);
    }

    const wchar_t* title = c.effect == Effect::kOpenDialog   ? kOpenDialogTitle
                           : c.effect == Effect::kSaveDialog ? kSaveDialogTitle
                           : c.effect == Effect::kSettings   ? kSettingsTitle
                                                             : nullptr;
    if (title) {
      ASSERT_EQ(opened.size(), 1u) << Describe(opened);
      EXPECT_EQ(Utf8(opened.front().title), Utf8(title));
      EXPECT_EQ(opened.front().owner, s.window.hwnd());
    } else {
      EXPECT_TRUE(opened.empty()) << Describe(opened);
    }
    const MainWindowView expected = c.effect == Effect::kCleared     ? MainWindowView::NoPicture()
                                    : c.effect == Effect::kConverted ? ConvertedView()
                                                                     : before;
    EXPECT_EQ(s.View(), expected);
    // A shortcut clicks without taking the focus (a mouse click would move it to the button);
    // only a run takes it away from the buttons it disables.
    if (c.effect != Effect::kConverted) {
      EXPECT_EQ(GetFocus(), focus) << "the focus moved";
    }
  }
}

TEST(KeyShortcuts, CtrlASelectsTheWholeTextOnlyWhileTheTextAreaHasTheFocus) {
  Session s;
  ASSERT_TRUE(s.ready());
  ASSERT_TRUE(s.Load());
  ASSERT_TRUE(s.Convert());
  const int length = GetWindowTextLengthW(s.controls.text);
  struct Case {
    HWND W::*focus;
    bool capsLock;
    Keys keys;
    bool selectsAll;
  };
  const Case cases[] = {
      {&W::TextArea, false, {{kCtrl}, 'A'}, true},
      {&W::TextArea, true, {{kCtrl}, 'A'}, false},
      {&W::TextArea, false, {{kCtrl, kShift}, 'A'}, false},
      {&W::LoadButton, false, {{kCtrl}, 'A'}, false},
      {&W::SaveButton, false, {{kCtrl}, 'A'}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(KeysName(c.keys) + (c.capsLock ? " with Caps Lock on" : "") +
                 (c.focus == &W::TextArea ? " in the text area" : " on a button"));
    SendMessageW(s.controls.text, EM_SETSEL, 2, 4);
    SetFocus(s.window.*c.focus);
    {
      const CapsLockOn caps(c.capsLock);
      EXPECT_TRUE(s.Press(c.keys).empty());
    }
    DWORD start = 0;
    DWORD end = 0;
    SendMessageW(s.controls.text, EM_GETSEL, reinterpret_cast<WPARAM>(&start),
                 reinterpret_cast<LPARAM>(&end));
    EXPECT_EQ(start, c.selectsAll ? 0u : 2u);
    EXPECT_EQ(end, c.selectsAll ? static_cast<DWORD>(length) : 4u);
    EXPECT_EQ(GetFocus(), s.window.*c.focus);
    EXPECT_EQ(s.View(), ConvertedView()) << "the text changed";
  }
}

// ---- Space, Tab and Esc ----

TEST(KeySpace, StopsARunningConversion) {
  Session s;
  ASSERT_TRUE(s.ready());
  ASSERT_TRUE(s.window.LoadPicture(WriteLongRunPicture(s.folder)));
  Pump();
  SetFocus(s.controls.convert);
  const MainWindowView loaded = s.View();
  // Space follows Ctrl+R at once: the run takes it at its first look at the queue.
  const std::vector<Opened> opened = s.Press({Keys{{kCtrl}, 'R'}, Keys{{}, VK_SPACE}});
  EXPECT_TRUE(opened.empty()) << Describe(opened);
  // Stopped: back to the state after loading, no text, the bar at 0, the stop button disabled.
  EXPECT_EQ(s.View(), loaded);
}

TEST(KeySpace, ReachesTheFocusedControlWhileTheStopButtonIsDisabled) {
  Session s;
  ASSERT_TRUE(s.ready());
  ASSERT_TRUE(s.Load());
  ASSERT_TRUE(s.Convert());
  SetFocus(s.controls.text);
  SendMessageW(s.controls.text, EM_SETSEL, 0, 0);
  const std::vector<Opened> opened = s.Press(Keys{{}, VK_SPACE});
  EXPECT_TRUE(opened.empty()) << Describe(opened);
  // No stop (that would empty the text and the bar): the space is typed as usual.
  MainWindowView expected = ConvertedView();
  expected.text = L" " + expected.text;
  EXPECT_EQ(s.View(), expected);
}

TEST(KeyTab, IsNeverTypedIntoTheTextAreaButMovesTheFocus) {
  Session s;
  ASSERT_TRUE(s.ready());
  ASSERT_TRUE(s.Load());
  ASSERT_TRUE(s.Convert());
  struct Case {
    Keys keys;
    HWND W::*next;
  };
  // The stop button is disabled: Tab wraps around to the load button.
  for (const Case& c : {Case{{{}, VK_TAB}, &W::LoadButton}, Case{{{kShift}, VK_TAB}, &W::ConvertButton}}) {
    SCOPED_TRACE(KeysName(c.keys));
    SetFocus(s.controls.text);
    EXPECT_TRUE(s.Press(c.keys).empty());
    EXPECT_EQ(GetFocus(), s.window.*c.next);
    EXPECT_EQ(s.View(), ConvertedView()) << "the text changed";
  }
}

// Counts the close requests that reach the main window, and keeps them from closing it.
LRESULT CALLBACK CountCloseRequests(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, UINT_PTR,
                                    DWORD_PTR data) {
  if (msg == WM_CLOSE) {
    auto* count = reinterpret_cast<int*>(data);
    // Posted, with nothing in its parameters.
    if (!InSendMessage() && wParam == 0 && lParam == 0) ++*count;
    return 0;
  }
  return DefSubclassProc(hwnd, msg, wParam, lParam);
}

TEST(KeyEsc, PostsACloseRequestWhateverModifiersAreHeld) {
  Session s;
  ASSERT_TRUE(s.ready());
  ASSERT_TRUE(s.Load());
  ASSERT_TRUE(s.Convert());
  int requests = 0;
  ASSERT_TRUE(
      SetWindowSubclass(s.window.hwnd(), CountCloseRequests, 1, reinterpret_cast<DWORD_PTR>(&requests)));
  struct Case {
    Keys keys;
    HWND W::*focus;
  };
  const Case cases[] = {
      {{{}, VK_ESCAPE}, &W::LoadButton},
      {{{kShift}, VK_ESCAPE}, &W::LoadButton},
      {{{}, VK_ESCAPE}, &W::TextArea},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(KeysName(c.keys));
    SetFocus(s.window.*c.focus);
    requests = 0;
    EXPECT_TRUE(s.Press(c.keys).empty());
    EXPECT_EQ(requests, 1);
  }
  RemoveWindowSubclass(s.window.hwnd(), CountCloseRequests, 1);
  EXPECT_EQ(s.View(), ConvertedView());
}

// ---- The question before the exit, and the end of the session ----

TEST(ExitQuestion, EscAnsweredNoLeavesEverythingAndAsksAgainNextTime) {
  Session s(kFullExitQuestionOn);
  ASSERT_TRUE(s.ready());
  ASSERT_TRUE(s.Load());
  ASSERT_TRUE(s.Convert());
  SetFocus(s.controls.text);
  for (int attempt = 1; attempt <= 2; ++attempt) {
    SCOPED_TRACE("attempt " + std::to_string(attempt));
    ExpectBox(s.Press(Keys{{}, VK_ESCAPE}, IDNO), s.window.hwnd(), kExitQuestion, {IDYES, IDNO},
              BoxIcon::kQuestion);
    ASSERT_TRUE(IsWindow(s.controls.main));
    EXPECT_EQ(s.View(), ConvertedView());
    EXPECT_EQ(GetFocus(), s.controls.text);
    EXPECT_EQ(FileState::Of(s.SettingsPath()), s.iniBefore) << "TY.ini was written";
  }
}

TEST(ExitQuestion, CloseRequestAnsweredYesWritesTheSettingsAndClosesTheWindow) {
  Session s(kFullExitQuestionOn);
  ASSERT_TRUE(s.ready());
  ASSERT_TRUE(s.Load());
  const std::vector<Opened> opened = Watching([&] { SendMessageW(s.window.hwnd(), WM_CLOSE, 0, 0); }, IDYES);
  // The program's message loop would end on the quit message; here it is taken away.
  MSG quit{};
  const bool quitPosted = PeekMessageW(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE);
  ExpectBox(opened, s.controls.main, kExitQuestion, {IDYES, IDNO}, BoxIcon::kQuestion);
  EXPECT_FALSE(IsWindow(s.controls.main));
  EXPECT_TRUE(quitPosted);
  EXPECT_EQ(quit.wParam, 0u);
  const std::vector<std::string> ini = SettingsLines(s.SettingsPath());
  EXPECT_EQ(ini.size(), kSettingsKeyCount);
  EXPECT_TRUE(Contains(ini, "QUESTIONS/ShowFullExit=1"));
}

TEST(ExitQuestion, EndOfSessionQueryGetsTheAnswerOfTheQuestionOrAgreesAtOnce) {
  struct Case {
    const char* name;
    const char* ini;
    bool picture;
    int answer;
    bool asks;
    bool agrees;
  };
  const Case cases[] = {
      {"no settings file, no picture", nullptr, false, IDOK, false, true},
      {"no settings file, picture", nullptr, true, IDOK, false, true},
      {"question on, no picture", kFullExitQuestionOn, false, IDOK, false, true},
      {"question on, picture, No", kFullExitQuestionOn, true, IDNO, true, false},
      {"question on, picture, Yes", kFullExitQuestionOn, true, IDYES, true, true},
      {"question off, picture", "[QUESTIONS]\r\nShowFullExit=0\r\n", true, IDOK, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Session s(c.ini);
    ASSERT_TRUE(s.ready());
    if (c.picture) {
      ASSERT_TRUE(s.Load());
    }
    const MainWindowView before = s.View();
    LRESULT answer = -1;
    const std::vector<Opened> opened =
        Watching([&] { answer = SendMessageW(s.window.hwnd(), WM_QUERYENDSESSION, 0, ENDSESSION_CLOSEAPP); },
                 c.answer);
    if (c.asks) {
      ExpectBox(opened, s.window.hwnd(), kExitQuestion, {IDYES, IDNO}, BoxIcon::kQuestion);
    } else {
      EXPECT_TRUE(opened.empty()) << Describe(opened);
    }
    EXPECT_EQ(answer != 0, c.agrees) << "answer " << answer;
    if (c.agrees) {
      const std::vector<std::string> ini = SettingsLines(s.SettingsPath());
      EXPECT_EQ(ini.size(), kSettingsKeyCount);
      EXPECT_EQ(Contains(ini, "QUESTIONS/ShowFullExit=1"), c.ini == kFullExitQuestionOn);
    } else {
      EXPECT_EQ(FileState::Of(s.SettingsPath()), s.iniBefore) << "TY.ini was written";
    }
    // No end of the session follows: the program goes on as before, and a picture still converts.
    EXPECT_TRUE(IsWindow(s.controls.main));
    EXPECT_EQ(s.View(), before);
    if (c.picture) {
      SetFocus(s.controls.load);
      EXPECT_TRUE(s.Press(Keys{{kCtrl}, 'R'}).empty());
      EXPECT_EQ(s.View(), ConvertedView());
    }
  }
}

TEST(ExitQuestion, PictureIsReleasedOnlyWhenTheSessionReallyEnds) {
  for (const bool ends : {false, true}) {
    SCOPED_TRACE(ends ? "the session ends" : "the session end is cancelled");
    Session s;
    ASSERT_TRUE(s.ready());
    ASSERT_TRUE(s.Load());
    ASSERT_NE(SendMessageW(s.window.hwnd(), WM_QUERYENDSESSION, 0, ENDSESSION_CLOSEAPP), 0);
    EXPECT_FALSE(s.window.Picture.Empty()) << "released before the session ends";
    SendMessageW(s.window.hwnd(), WM_ENDSESSION, ends ? TRUE : FALSE, ENDSESSION_CLOSEAPP);
    EXPECT_EQ(s.window.Picture.Empty(), ends);
    EXPECT_EQ(SettingsLines(s.SettingsPath()).size(), kSettingsKeyCount);
  }
}

}  // namespace
}  // namespace ty::testing::keyboard
