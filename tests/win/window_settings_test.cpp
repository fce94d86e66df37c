// The settings window "Настройка" as its main window makes it in the test process, with TY.ini in
// a temporary folder: its controls, the rules between them, the symbol box, the colour dialog, the
// modal session, and what TY.ini holds and gives back. The main window's questions and messages go
// to the stand-in; the colour dialog, a system dialog, is answered on the screen.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/main_window.h"
#include "app/settings_window.h"
#include "core/ini_text.h"
#include "core/settings_file.h"
#include "tests/win/dialog_watcher.h"
#include "tests/win/geometry.h"
#include "tests/win/keys.h"
#include "tests/win/main_window_view.h"
#include "tests/win/pictures.h"
#include "tests/win/scripted_dialogs.h"
#include "tests/win/settings_support.h"
#include "ui/message_loop.h"

namespace ty::testing {
namespace {

// The class of the system's pop-up menu windows.
constexpr wchar_t kPopupMenuClass[] = L"#32768";

// What happened while the settings window was asked for.
struct SessionLog {
  int openings = 0;           // times the settings window became visible
  bool mainDisabled = true;   // the main window was disabled every time it was
  bool forcedClosed = false;  // it stayed open and had to be closed by the test (a failure)
  bool inFront = true;        // it came to the front with the focus every time
  std::vector<std::string> others;  // other windows that appeared and were closed (a failure)
};

// Every question, message, file dialog and flash the program asked for, for a failure message.
std::string CallsText(const ScriptedDialogs& dialogs) {
  std::string text;
  for (const DialogCall& call : dialogs.calls) text += std::string(KindName(call.kind)) + " \"" + Utf8(call.text) + "\"; ";
  return text;
}

class SettingsTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_NO_FATAL_FAILURE(Start()); }

  void TearDown() override {
    main.reset();
    // Nothing here makes the program ask or tell anything: compression stays well set, and every
    // switch of questions and messages is off.
    EXPECT_TRUE(dialogs.calls.empty()) << CallsText(dialogs);
  }

  std::wstring IniPath() const { return folder.File(L"TY.ini"); }

  // Makes the main window, with the settings window it owns, as the program does, with TY.ini in
  // the test's folder, and shows the main window, which reads TY.ini.
  void Start() {
    main = std::make_unique<MainWindow>(dialogs);
    ASSERT_TRUE(main->Create());
    main->SetSettingsFile(IniPath());
    settings = &main->Settings();
    ASSERT_NE(settings->hwnd(), nullptr);
    ShowWindow(main->hwnd(), SW_SHOWNORMAL);
    SetForegroundWindow(main->hwnd());
    UpdateWindow(main->hwnd());
    Pump();
    mainControls = MainWindowControls::Of(main->hwnd());
    ASSERT_TRUE(mainControls.complete());
    c = SettingsControls::Of(settings->hwnd());
    ASSERT_TRUE(c.complete());
  }

  // Ends as the program ends: TY.ini is written, then both windows go.
  void Stop() {
    main->ExchangeSettings(true);
    settings = nullptr;
    main.reset();
    Pump();
  }

  void Restart() {
    Stop();
    ASSERT_NO_FATAL_FAILURE(Start());
  }

  // Starts afresh with TY.ini holding the text (CR LF line ends added).
  void StartWithIni(const std::vector<std::string>& lines) {
    settings = nullptr;
    main.reset();
    std::string text;
    for (const std::string& line : lines) text += line + "\r\n";
    ASSERT_TRUE(WriteTextFile(IniPath(), text));
    ASSERT_NO_FATAL_FAILURE(Start());
  }

  static void Pump() { ui::ProcessPendingMessages(); }

  static bool PumpUntil(const std::function<bool()>& condition, DWORD timeoutMs = 10000) {
    return WaitUntil(
        [&] {
          Pump();
          return condition();
        },
        timeoutMs);
  }

  void LoadPicture() {
    const std::wstring path = WriteQuadrantPicture(folder, 40, 30);
    ASSERT_FALSE(path.empty());
    ASSERT_TRUE(main->LoadPicture(path));
    Pump();
  }

  // Shows the settings window in front without a modal session, for the tests of its controls.
  void ShowSettings() {
    ShowWindow(settings->hwnd(), SW_SHOW);
    SetForegroundWindow(settings->hwnd());
    UpdateWindow(settings->hwnd());
    ASSERT_TRUE(PumpUntil([&] { return GetForegroundWindow() == settings->hwnd(); }));
  }

  void Focus(HWND control) {
    SetFocus(control);
    Pump();
    ASSERT_EQ(GetFocus(), control);
  }

  // Presses a key (and releases it) in the focused control, and processes what it brings.
  static void Press(WORD vk, std::initializer_list<WORD> modifiers = {}) {
    PressKey(vk, modifiers);
    Pump();
  }

  static void Type(const std::wstring& text) {
    TypeText(text);
    Pump();
  }

  // Picks a list item with the keyboard, as a user does: Home, then Down.
  void PickItem(HWND combo, int index) {
    ASSERT_NO_FATAL_FAILURE(Focus(combo));
    Press(VK_HOME);
    for (int i = 0; i < index; ++i) Press(VK_DOWN);
    ASSERT_EQ(SendMessageW(combo, CB_GETCURSEL, 0, 0), index);
  }

  // A real click on a check box, which must be enabled for a user to click it.
  void Click(HWND button) {
    ASSERT_TRUE(IsWindowEnabled(button) && IsWindowVisible(button));
    const LRESULT before = SendMessageW(button, BM_GETCHECK, 0, 0);
    ClickWindow(button);
    PumpUntil([&] { return SendMessageW(button, BM_GETCHECK, 0, 0) != before; }, 5000);
    ASSERT_NE(SendMessageW(button, BM_GETCHECK, 0, 0), before) << "the click did not reach the check box";
  }

  // The selected entry is shown: its symbol in the box, its colour over the whole swatch.
  ::testing::AssertionResult EntryShown(const std::string& symbolBytes, COLORREF colour) {
    if (SymbolBoxText() != symbolBytes) {
      return ::testing::AssertionFailure() << "the symbol box shows \"" << SymbolBoxText() << "\"";
    }
    if (!PumpUntil([&] { return PixelsOfColour(c.swatch, colour) == 41u * 22u; }, 5000)) {
      return ::testing::AssertionFailure()
             << "the swatch does not show " << std::hex << colour << " all over";
    }
    return ::testing::AssertionSuccess();
  }

  // What a conversion and TY.ini read: the main window's settings, which the settings window's
  // changes reach as they are made.
  const ConversionSettings& Model() const { return main->CurrentSettings(); }
  const ColorEntry& Entry(int number) const { return Model().palette[static_cast<size_t>(number - 1)]; }

  std::string SymbolBoxText() const {
    char text[256] = {};
    GetWindowTextA(c.symbolBox, text, 256);
    return text;
  }

  // Asks for the settings window with `action` on this thread while the watcher of modal windows
  // runs `whileOpen` each time the window shows (by default it presses Esc), and `inMenu` with each
  // pop-up menu that shows (by default: an unexpected window, closed with Esc). A window that stays
  // open longer than a user would wait is closed with WM_CLOSE, and so is whatever is still open
  // when the action has not returned after a minute; either is a failure.
  SessionLog Session(
      const std::function<void()>& action,
      const std::function<void()>& whileOpen = [] { PressKey(VK_ESCAPE); },
      const std::function<void(HWND menu)>& inMenu = nullptr) {
    SessionLog log;
    const HWND window = settings->hwnd();
    const HWND owner = main->hwnd();
    const SeenLog seen = CallAnswering(
        action,
        [&](const SeenWindow& w) {
          if (w.hwnd == window) {
            ++log.openings;
            log.mainDisabled = log.mainDisabled && !IsWindowEnabled(owner);
            // A user acts once the window is in front with the focus in it.
            log.inFront =
                WaitUntil([&] { return GetForegroundWindow() == window && IsChild(window, FocusOf(window)); },
                          5000) &&
                log.inFront;
            whileOpen();
            if (!WaitForWindowGone(window, 10000)) {
              log.forcedClosed = true;
              PostMessageW(window, WM_CLOSE, 0, 0);
              WaitForWindowGone(window, 10000);
            }
          } else if (w.className == kPopupMenuClass && inMenu) {
            inMenu(w.hwnd);
          } else {
            log.others.push_back(Utf8(w.className + L" \"" + w.caption + L"\""));
            if (w.className == kPopupMenuClass) {
              PressKey(VK_ESCAPE);
            } else {
              CloseNeutrally(w);
            }
          }
        },
        {kSettingsWindowClass, kPopupMenuClass}, 60000);
    EXPECT_FALSE(log.forcedClosed) << "the settings window stayed open";
    EXPECT_FALSE(seen.timedOut) << "asking for the settings window never returned";
    EXPECT_TRUE(log.others.empty()) << log.others.front();
    return log;
  }

  TempFolder folder;
  ScriptedDialogs dialogs;
  std::unique_ptr<MainWindow> main;
  SettingsWindow* settings = nullptr;  // the one the main window owns
  MainWindowControls mainControls;
  SettingsControls c;
};

// ---- The window and its controls ----

using SettingsLayout = SettingsTest;

TEST_F(SettingsLayout, WindowIsAFixedOwnedHiddenCentredWindowWithA273x169Client) {
  const HWND w = settings->hwnd();
  EXPECT_EQ(Utf8(WindowText(w)), "Настройка");
  EXPECT_FALSE(IsWindowVisible(w));
  EXPECT_EQ(GetWindow(w, GW_OWNER), main->hwnd());
  const LONG style = GetWindowLongW(w, GWL_STYLE);
  EXPECT_EQ(style & WS_CHILD, 0);
  EXPECT_EQ(style & (WS_CAPTION | WS_SYSMENU), WS_CAPTION | WS_SYSMENU);
  EXPECT_EQ(style & (WS_MINIMIZEBOX | WS_MAXIMIZEBOX | WS_THICKFRAME), 0) << std::hex << style;
  RECT client{};
  GetClientRect(w, &client);
  EXPECT_EQ(RectText(client), RectText(At(0, 0, 273, 169)));
  const RECT outer = ScreenRect(w);
  EXPECT_EQ(outer.left, FloorHalf(GetSystemMetrics(SM_CXSCREEN) - Width(outer)));
  EXPECT_EQ(outer.top, FloorHalf(GetSystemMetrics(SM_CYSCREEN) - Height(outer)));

  // No border sizes it.
  ShowSettings();
  const POINT borders[] = {{outer.left + 1, (outer.top + outer.bottom) / 2},
                           {outer.right - 2, (outer.top + outer.bottom) / 2},
                           {(outer.left + outer.right) / 2, outer.bottom - 2},
                           {outer.right - 2, outer.bottom - 2}};
  for (const POINT& p : borders) {
    const LRESULT hit = SendMessageW(w, WM_NCHITTEST, 0, MAKELPARAM(p.x, p.y));
    EXPECT_FALSE(hit >= HTLEFT && hit <= HTBOTTOMRIGHT) << p.x << "," << p.y << ": " << hit;
  }
}

TEST_F(SettingsLayout, ControlsHaveTheirParentsPlacesTextsStylesAndTheSmallFont) {
  const HWND w = settings->hwnd();
  auto control = [&](int id) { return FindDescendantById(w, id); };
  const HWND colorGroup = control(SettingsWindow::kColorGroupId);
  const HWND rarGroup = control(SettingsWindow::kShrinkGroupId);
  // The standard height of a closed drop-down list in this font.
  const HWND reference = CreateWindowExW(0, L"COMBOBOX", L"", WS_CHILD | CBS_DROPDOWNLIST, 0, 0, 41, 200, w,
                                         nullptr, GetModuleHandleW(nullptr), nullptr);
  SendMessageW(reference, WM_SETFONT, SendMessageW(c.ok, WM_GETFONT, 0, 0), FALSE);
  const int listHeight = Height(ScreenRect(reference));
  DestroyWindow(reference);
  EXPECT_GT(listHeight, 13);

  struct Row {
    const char* name;
    HWND hwnd;
    HWND parent;
    const wchar_t* className;
    const wchar_t* text;
    RECT rect;
    DWORD styleBits;  // these bits of the style are set
  };
  const DWORD label = SS_RIGHT | SS_CENTERIMAGE;
  const DWORD list = CBS_DROPDOWNLIST;
  const Row rows[] = {
      {"ColorsCountLabel", control(SettingsWindow::kColorCountLabelId), w, L"Static", L"Кол-во цветов:",
       At(8, 11, 78, 15), label},
      {"ColorsNumbList", c.colorsNumbList, w, L"ComboBox", nullptr, At(92, 8, 41, listHeight), list},
      {"ColorGroup", colorGroup, w, L"Button", L" Параметры цветов: ", At(8, 32, 129, 97),
       BS_GROUPBOX | BS_CENTER},
      {"ColorLabel", control(SettingsWindow::kColorLabelId), colorGroup, L"Static", L"Цвет:",
       At(8, 46, 57, 15), label},
      {"NumberLabel", control(SettingsWindow::kEntryLabelId), colorGroup, L"Static", L"Номер:",
       At(8, 20, 57, 15), label},
      {"SymbolLabel", control(SettingsWindow::kSymbolLabelId), colorGroup, L"Static", L"Символ:",
       At(8, 71, 57, 15), label},
      {"NumberList", c.numberList, colorGroup, L"ComboBox", nullptr, At(70, 17, 41, listHeight), list},
      {"ColorSwatch", c.swatch, colorGroup, L"TessaryColorSwatch", L"", At(70, 43, 41, 22), 0},
      {"SymbolBox", c.symbolBox, colorGroup, L"Edit", nullptr, At(70, 70, 41, 19),
       ES_AUTOHSCROLL | ES_OEMCONVERT},
      {"RarCheck", c.rarCheck, w, L"Button", L"Сжать", At(180, 15, 52, 17), BS_AUTOCHECKBOX},
      {"RarGroup", rarGroup, w, L"Button", L"                   ", At(144, 16, 121, 113),
       BS_GROUPBOX | BS_CENTER},
      {"HorCheck", c.horCheck, rarGroup, L"Button", L"Горизонтальное", At(8, 19, 105, 17), BS_AUTOCHECKBOX},
      {"HorNumbList", c.horNumbList, rarGroup, L"ComboBox", nullptr, At(39, 38, 43, listHeight), list},
      {"VerCheck", c.verCheck, rarGroup, L"Button", L"Вертикальное", At(8, 64, 105, 17), BS_AUTOCHECKBOX},
      {"VerNumbList", c.verNumbList, rarGroup, L"ComboBox", nullptr, At(39, 83, 43, listHeight), list},
      {"OkButton", c.ok, w, L"Button", L"Ok", At(168, 136, 98, 25), BS_CENTER},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    ASSERT_NE(row.hwnd, nullptr);
    EXPECT_EQ(GetParent(row.hwnd), row.parent);
    EXPECT_EQ(lstrcmpiW(ClassName(row.hwnd).c_str(), row.className), 0) << Utf8(ClassName(row.hwnd));
    if (row.text) {
      EXPECT_EQ(Utf8(WindowText(row.hwnd)), Utf8(row.text));
    }
    EXPECT_EQ(RectText(RectInParent(row.hwnd)), RectText(row.rect));
    EXPECT_TRUE(GetWindowLongW(row.hwnd, GWL_STYLE) & WS_VISIBLE);
    const DWORD style = static_cast<DWORD>(GetWindowLongW(row.hwnd, GWL_STYLE));
    EXPECT_EQ(style & row.styleBits, row.styleBits) << std::hex << style;
    if (row.hwnd == c.swatch) continue;
    auto font = reinterpret_cast<HFONT>(SendMessageW(row.hwnd, WM_GETFONT, 0, 0));
    LOGFONTW lf{};
    ASSERT_EQ(GetObjectW(font, sizeof lf, &lf), static_cast<int>(sizeof lf)) << "no font of its own";
    EXPECT_EQ(lf.lfHeight, 8);
    EXPECT_EQ(Utf8(lf.lfFaceName), "MS Sans Serif");
  }
  // The symbol box: one line, with a border; the labels' texts to the right.
  EXPECT_EQ(GetWindowLongW(c.symbolBox, GWL_STYLE) & ES_MULTILINE, 0);
  EXPECT_TRUE(GetWindowLongW(c.symbolBox, GWL_EXSTYLE) & WS_EX_CLIENTEDGE);
  // "Сжать" lies across the top line of the group, above it in the z-order.
  bool checkFirst = false;
  for (HWND h = GetWindow(w, GW_CHILD); h; h = GetWindow(h, GW_HWNDNEXT)) {
    if (h == c.rarCheck) checkFirst = true;
    if (h == rarGroup) break;
  }
  EXPECT_TRUE(checkFirst) << "the group box is above \"Сжать\"";
}

TEST_F(SettingsLayout, GroupBoxesShowTheWindowsColourAroundTheirControls) {
  ASSERT_NO_FATAL_FAILURE(ShowSettings());
  const COLORREF face = GetSysColor(COLOR_BTNFACE);
  for (HWND group : {FindDescendantById(settings->hwnd(), SettingsWindow::kColorGroupId),
                     FindDescendantById(settings->hwnd(), SettingsWindow::kShrinkGroupId)}) {
    SCOPED_TRACE(Utf8(WindowText(group)));
    // Inside the frame and below the caption, wherever no control of the group lies.
    RECT inside{};
    GetClientRect(group, &inside);
    inside.left += 3;
    inside.right -= 3;
    inside.top += 17;
    inside.bottom -= 3;
    std::vector<RECT> controls;
    for (HWND child = GetWindow(group, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
      RECT r = RectInParent(child);
      InflateRect(&r, 1, 1);
      controls.push_back(r);
    }
    const RECT screen = ScreenRect(group);
    size_t wrong = 0;
    size_t checked = 0;
    POINT first{-1, -1};
    COLORREF firstColour = 0;
    auto count = [&] {
      wrong = checked = 0;
      const std::vector<COLORREF> shown = CaptureScreen(screen);
      for (int y = inside.top; y < inside.bottom; ++y) {
        for (int x = inside.left; x < inside.right; ++x) {
          const POINT p{x, y};
          if (std::any_of(controls.begin(), controls.end(), [&](const RECT& r) { return PtInRect(&r, p); }))
            continue;
          ++checked;
          const COLORREF c =
              shown[static_cast<size_t>(y) * static_cast<size_t>(Width(screen)) + static_cast<size_t>(x)];
          if (c != face && wrong++ == 0) {
            first = p;
            firstColour = c;
          }
        }
      }
      return wrong == 0;
    };
    PumpUntil(count, 3000);
    EXPECT_GT(checked, 500u);
    EXPECT_EQ(wrong, 0u) << "first at " << first.x << "," << first.y << ": " << std::hex << firstColour;
  }
}

TEST_F(SettingsLayout, ListsHoldTheirItemsAndShowAtMostEightWhenOpen) {
  std::vector<std::wstring> counts;
  for (int n = 2; n <= 50; ++n) counts.push_back(std::to_wstring(n));
  const std::vector<std::wstring> factors = {L"x2", L"x4", L"x6", L"x8", L"x10", L"x12", L"x14", L"x16"};
  EXPECT_EQ(ComboItems(c.colorsNumbList), counts);
  EXPECT_EQ(ComboItems(c.horNumbList), factors);
  EXPECT_EQ(ComboItems(c.verNumbList), factors);

  ShowSettings();
  for (HWND combo : {c.colorsNumbList, c.horNumbList}) {
    EnableWindow(combo, TRUE);
    SendMessageW(combo, CB_SHOWDROPDOWN, TRUE, 0);
    Pump();
    COMBOBOXINFO info{};
    info.cbSize = sizeof info;
    ASSERT_TRUE(GetComboBoxInfo(combo, &info));
    ASSERT_TRUE(IsWindowVisible(info.hwndList));
    RECT client{};
    GetClientRect(info.hwndList, &client);
    const int item = static_cast<int>(SendMessageW(combo, CB_GETITEMHEIGHT, 0, 0));
    EXPECT_EQ(Height(client) / item, 8) << "client " << Height(client) << ", item " << item;
    SendMessageW(combo, CB_SHOWDROPDOWN, FALSE, 0);
    Pump();
  }
}

TEST_F(SettingsLayout, HandCursorOverTheControlsAUserWorks) {
  ShowSettings();
  SendMessageW(c.rarCheck, BM_SETCHECK, BST_CHECKED, 0);
  for (HWND h : {c.horCheck, c.horNumbList, c.verCheck, c.verNumbList}) EnableWindow(h, TRUE);
  const HCURSOR hand = LoadCursorW(nullptr, IDC_HAND);
  struct Row {
    const char* name;
    HWND hwnd;
    bool hand;
  };
  const Row rows[] = {
      {"ColorsNumbList", c.colorsNumbList, true},
      {"NumberList", c.numberList, true},
      {"ColorSwatch", c.swatch, true},
      {"RarCheck", c.rarCheck, true},
      {"HorCheck", c.horCheck, true},
      {"HorNumbList", c.horNumbList, true},
      {"VerCheck", c.verCheck, true},
      {"VerNumbList", c.verNumbList, true},
      {"OkButton", c.ok, true},
      {"ColorsCountLabel", FindDescendantById(c.window, SettingsWindow::kColorCountLabelId), false},
      {"SymbolLabel", FindDescendantById(c.window, SettingsWindow::kSymbolLabelId), false},
      {"SymbolBox", c.symbolBox, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const RECT r = ScreenRect(row.hwnd);
    MouseInput((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    CURSORINFO info{};
    info.cbSize = sizeof info;
    PumpUntil(
        [&] {
          GetCursorInfo(&info);
          return (info.hCursor == hand) == row.hand;
        },
        2000);
    EXPECT_EQ(info.hCursor == hand, row.hand);
  }
}

// The settings window's caption shows the icon its owner, the main window, has as the program's:
// the class icons TY.exe's main window is given, or the large icon a TY.ico beside it sets.
TEST(SettingsWindowIcon, TheCaptionShowsTheOwnersIconRatherThanTheSystemsDefault) {
  // Two icons no system icon can be: monochrome, half of each square inverted.
  const auto makeIcon = [](int side) {
    const std::vector<uint8_t> andMask(side * side / 8, 0x0F);
    const std::vector<uint8_t> xorMask(side * side / 8, 0xF0);
    return CreateIcon(GetModuleHandleW(nullptr), side, side, 1, 1, andMask.data(), xorMask.data());
  };
  const HICON large = makeIcon(32);
  const HICON small = makeIcon(16);
  const HICON other = makeIcon(32);
  ASSERT_TRUE(large && small && other);
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = DefWindowProcW;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.lpszClassName = L"TessaryTestIconOwner";
  wc.hIcon = large;
  wc.hIconSm = small;
  ASSERT_TRUE(RegisterClassExW(&wc));

  struct Case {
    const char* name;
    HICON setLarge;  // the owner's own large icon, as a TY.ico beside TY.exe gives it
    HICON expectedLarge;
  };
  for (const Case& c : {Case{"class icons", nullptr, large}, Case{"its own large icon", other, other}}) {
    SCOPED_TRACE(c.name);
    const HWND owner = CreateWindowExW(0, wc.lpszClassName, L"owner", WS_OVERLAPPEDWINDOW, 0, 0, 200, 100,
                                       nullptr, nullptr, wc.hInstance, nullptr);
    ASSERT_NE(owner, nullptr);
    if (c.setLarge) SendMessageW(owner, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(c.setLarge));
    {
      SettingsWindow settings;
      ASSERT_TRUE(settings.Create(owner));
      const auto icon = [&](WPARAM which) {
        return reinterpret_cast<HICON>(SendMessageW(settings.hwnd(), WM_GETICON, which, 0));
      };
      EXPECT_EQ(icon(ICON_BIG), c.expectedLarge);
      EXPECT_EQ(icon(ICON_SMALL), small);
      EXPECT_NE(icon(ICON_SMALL), LoadIconW(nullptr, IDI_APPLICATION));
    }
    DestroyWindow(owner);
  }
  UnregisterClassW(wc.lpszClassName, wc.hInstance);
  for (HICON i : {large, small, other}) DestroyIcon(i);
}

// ---- The state before and after TY.ini is read ----

TEST(SettingsConstruction, LeavesCountTwoTheEntryListUnselectedAndCompressionOffAndDisabled) {
  ScriptedDialogs dialogs;
  MainWindow main{dialogs};
  ASSERT_TRUE(main.Create());
  SettingsWindow settings;
  ASSERT_TRUE(settings.Create(main.hwnd()));
  const SettingsControls c = SettingsControls::Of(settings.hwnd());
  ASSERT_TRUE(c.complete());
  EXPECT_EQ(SendMessageW(c.colorsNumbList, CB_GETCURSEL, 0, 0), 0);
  EXPECT_EQ(Utf8(ComboItemText(c.colorsNumbList, 0)), "2");
  EXPECT_EQ(ComboItems(c.numberList), (std::vector<std::wstring>{L"1", L"2"}));
  EXPECT_EQ(SendMessageW(c.numberList, CB_GETCURSEL, 0, 0), CB_ERR);
  EXPECT_EQ(GetWindowTextLengthW(c.symbolBox), 0);
  for (HWND box : {c.rarCheck, c.horCheck, c.verCheck}) EXPECT_FALSE(IsChecked(box));
  EXPECT_TRUE(IsWindowEnabled(c.rarCheck));
  for (HWND h : {c.horCheck, c.horNumbList, c.verCheck, c.verNumbList}) {
    EXPECT_FALSE(IsWindowEnabled(h));
  }
  EXPECT_EQ(SendMessageW(c.horNumbList, CB_GETCURSEL, 0, 0), 0);
  EXPECT_EQ(SendMessageW(c.verNumbList, CB_GETCURSEL, 0, 0), 0);
  // What a conversion reads before TY.ini is read.
  const ConversionSettings& model = main.CurrentSettings();
  EXPECT_EQ(model.palette[0].Color, 0u);
  EXPECT_EQ(model.palette[0].Symbol, "\xA7");
  EXPECT_EQ(model.palette[1].Color, 0xFFFFFFu);
  EXPECT_EQ(model.palette[1].Symbol, "_");
  for (size_t i = 2; i < model.palette.size(); ++i) {
    EXPECT_EQ(model.palette[i].Color, 0u);
    EXPECT_EQ(model.palette[i].Symbol, "");
  }
}

using SettingsStart = SettingsTest;

TEST_F(SettingsStart, WithoutTyIniShowsEntryOneBlackSection) {
  EXPECT_EQ(SendMessageW(c.colorsNumbList, CB_GETCURSEL, 0, 0), 0);
  EXPECT_EQ(ComboItems(c.numberList), (std::vector<std::wstring>{L"1", L"2"}));
  EXPECT_EQ(SendMessageW(c.numberList, CB_GETCURSEL, 0, 0), 0);
  EXPECT_EQ(Utf8(EditText(c.symbolBox)), "§");
  for (HWND h : {c.horCheck, c.horNumbList, c.verCheck, c.verNumbList}) EXPECT_FALSE(IsWindowEnabled(h));
  ShowSettings();
  EXPECT_TRUE(PumpUntil([&] { return PixelsOfColour(c.swatch, RGB(0, 0, 0)) == 41u * 22u; }, 5000));
}

// ---- Editing ----

using SettingsEditing = SettingsTest;

TEST_F(SettingsEditing, CompressionRarEnablesTheDirectionsAndEachListFollowsItsOwnBox) {
  ASSERT_NO_FATAL_FAILURE(ShowSettings());
  struct Step {
    const char* what;
    HWND SettingsControls::*click;
    bool rar, hor, ver;                     // check states afterwards
    bool horBox, horList, verBox, verList;  // enabled afterwards
  };
  using S = SettingsControls;
  const Step steps[] = {
      {"Сжать on", &S::rarCheck, true, false, false, true, false, true, false},
      {"Горизонтальное on", &S::horCheck, true, true, false, true, true, true, false},
      {"Сжать off", &S::rarCheck, false, true, false, false, false, false, false},
      {"Сжать on again", &S::rarCheck, true, true, false, true, true, true, false},
      {"Вертикальное on", &S::verCheck, true, true, true, true, true, true, true},
      {"Горизонтальное off", &S::horCheck, true, false, true, true, false, true, true},
      {"Сжать off again", &S::rarCheck, false, false, true, false, false, false, false},
      {"Сжать on once more", &S::rarCheck, true, false, true, true, false, true, true},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    ASSERT_NO_FATAL_FAILURE(Click(c.*step.click));
    EXPECT_EQ(IsChecked(c.rarCheck), step.rar);
    EXPECT_EQ(IsChecked(c.horCheck), step.hor);
    EXPECT_EQ(IsChecked(c.verCheck), step.ver);
    EXPECT_EQ(IsWindowEnabled(c.horCheck) != FALSE, step.horBox);
    EXPECT_EQ(IsWindowEnabled(c.horNumbList) != FALSE, step.horList);
    EXPECT_EQ(IsWindowEnabled(c.verCheck) != FALSE, step.verBox);
    EXPECT_EQ(IsWindowEnabled(c.verNumbList) != FALSE, step.verList);
    const Compression& model = Model().compression;
    EXPECT_EQ(model.shrink, step.rar);
    EXPECT_EQ(model.horizontal, step.hor);
    EXPECT_EQ(model.vertical, step.ver);
    EXPECT_TRUE(IsWindowEnabled(c.rarCheck));
  }
  // The factors picked in the enabled vertical list reach the settings; the other list keeps its own.
  ASSERT_NO_FATAL_FAILURE(PickItem(c.verNumbList, 5));
  EXPECT_EQ(Utf8(ComboItemText(c.verNumbList, 5)), "x12");
  EXPECT_EQ(Model().compression.verticalFactorIndex, 5);
  EXPECT_EQ(VerticalFactor(Model().compression), 12);
  EXPECT_EQ(Model().compression.horizontalFactorIndex, 0);
}

TEST_F(SettingsEditing, CountChangesKeepTheEntriesAboveTheCount) {
  ASSERT_NO_FATAL_FAILURE(
      StartWithIni({"[COLORS]", "Color[5].Color=255", "Color[5].Symbol=e", "Color[4].Color=65280"}));
  ASSERT_NO_FATAL_FAILURE(ShowSettings());
  const COLORREF black = RGB(0, 0, 0), red = RGB(255, 0, 0), green = RGB(0, 255, 0);

  // 2 -> 5: entries 1 ... 5, entry 1 selected and shown.
  ASSERT_NO_FATAL_FAILURE(PickItem(c.colorsNumbList, 3));
  EXPECT_EQ(ColorCount(Model()), 5);
  EXPECT_EQ(ComboItems(c.numberList), (std::vector<std::wstring>{L"1", L"2", L"3", L"4", L"5"}));
  EXPECT_EQ(ComboSelection(c.numberList), 0);
  EXPECT_TRUE(EntryShown("\xA7", black));
  ASSERT_NO_FATAL_FAILURE(PickItem(c.numberList, 2));
  EXPECT_TRUE(EntryShown("", black));
  ASSERT_NO_FATAL_FAILURE(PickItem(c.numberList, 3));
  EXPECT_TRUE(EntryShown("", green));
  ASSERT_NO_FATAL_FAILURE(Focus(c.symbolBox));
  Type(L"d");
  ASSERT_EQ(Entry(4).Symbol, "d");

  // 5 -> 3: entries 4 and 5 leave the list, not the palette.
  ASSERT_NO_FATAL_FAILURE(PickItem(c.colorsNumbList, 1));
  EXPECT_EQ(ColorCount(Model()), 3);
  EXPECT_EQ(ComboItems(c.numberList), (std::vector<std::wstring>{L"1", L"2", L"3"}));
  EXPECT_EQ(ComboSelection(c.numberList), 0);
  EXPECT_TRUE(EntryShown("\xA7", black));
  EXPECT_EQ(Entry(4).Symbol, "d");

  // 3 -> 5: they come back as they were.
  ASSERT_NO_FATAL_FAILURE(PickItem(c.colorsNumbList, 3));
  ASSERT_NO_FATAL_FAILURE(PickItem(c.numberList, 3));
  EXPECT_TRUE(EntryShown("d", green));
  ASSERT_NO_FATAL_FAILURE(PickItem(c.numberList, 4));
  EXPECT_TRUE(EntryShown("e", red));
  EXPECT_EQ(Entry(5).Color, 0x0000FFu);
  ASSERT_NO_FATAL_FAILURE(PickItem(c.numberList, 1));
  EXPECT_TRUE(EntryShown("_", RGB(255, 255, 255)));
}

TEST_F(SettingsEditing, EveryKeyReleaseInTheSymbolBoxCommitsAndEnterSelectsTheText) {
  ASSERT_NO_FATAL_FAILURE(ShowSettings());
  ASSERT_NO_FATAL_FAILURE(PickItem(c.numberList, 1));
  ASSERT_NO_FATAL_FAILURE(Focus(c.symbolBox));
  struct Step {
    const char* what;
    std::function<void()> keys;
    const char* symbol;  // entry 2's symbol afterwards, bytes of code page 1251
    const char* box;     // the box's text afterwards
  };
  const Step steps[] = {
      {"End, Backspace",
       [] {
         Press(VK_END);
         Press(VK_BACK);
       },
       "", ""},
      {"#", [] { Type(L"#"); }, "#", "#"},
      {"Backspace", [] { Press(VK_BACK); }, "", ""},
      {"a", [] { Type(L"a"); }, "a", "a"},
      {"b", [] { Type(L"b"); }, "ab", "ab"},
      {"Enter", [] { Press(VK_RETURN); }, "ab", "ab"},
      {"x after Enter", [] { Type(L"x"); }, "x", "x"},
      {"Cyrillic", [] { Type(L"жЯ"); }, "x\xE6\xDF", "x\xE6\xDF"},
      {"Shift+Home, Delete",
       [] {
         Press(VK_HOME, {VK_SHIFT});
         Press(VK_DELETE);
       },
       "", ""},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    step.keys();
    EXPECT_EQ(SymbolBoxText(), step.box);
    EXPECT_EQ(Entry(2).Symbol, step.symbol);
    if (std::string(step.what) == "Enter") {
      DWORD from = 0, to = 0;
      SendMessageW(c.symbolBox, EM_GETSEL, reinterpret_cast<WPARAM>(&from), reinterpret_cast<LPARAM>(&to));
      EXPECT_EQ(from, 0u);
      EXPECT_EQ(to, 2u);
    }
  }
  EXPECT_EQ(Entry(1).Symbol, "\xA7") << "only the selected entry changes";
}

TEST_F(SettingsEditing, TabAndShiftTabMoveThroughTheEnabledControlsInOrder) {
  ASSERT_NO_FATAL_FAILURE(ShowSettings());
  using S = SettingsControls;
  struct Case {
    const char* what;
    bool compression;  // "Сжать" and "Горизонтальное" checked
    bool backwards;
    std::vector<HWND S::*> visits;  // from the colour count on
  };
  const Case cases[] = {
      {"as it starts",
       false,
       false,
       {&S::numberList, &S::symbolBox, &S::rarCheck, &S::ok, &S::colorsNumbList}},
      {"as it starts, backwards",
       false,
       true,
       {&S::ok, &S::rarCheck, &S::symbolBox, &S::numberList, &S::colorsNumbList}},
      {"with compression",
       true,
       false,
       {&S::numberList, &S::symbolBox, &S::rarCheck, &S::horCheck, &S::horNumbList, &S::verCheck, &S::ok,
        &S::colorsNumbList}},
  };
  for (const Case& cs : cases) {
    SCOPED_TRACE(cs.what);
    if (cs.compression && !IsChecked(c.rarCheck)) {
      ASSERT_NO_FATAL_FAILURE(Click(c.rarCheck));
      ASSERT_NO_FATAL_FAILURE(Click(c.horCheck));
    }
    ASSERT_NO_FATAL_FAILURE(Focus(c.colorsNumbList));
    for (size_t i = 0; i < cs.visits.size(); ++i) {
      if (cs.backwards) {
        Press(VK_TAB, {VK_SHIFT});
      } else {
        Press(VK_TAB);
      }
      EXPECT_EQ(GetFocus(), c.*cs.visits[i])
          << "after Tab number " << i + 1 << ": " << Utf8(ClassName(GetFocus())) << " "
          << Utf8(WindowText(GetFocus()));
    }
  }
  EXPECT_EQ(Entry(1).Symbol, "\xA7") << "Tab is not typed into the symbol box";
}

TEST_F(SettingsEditing, TextPastedWithTheMouseIsLostWhenAnotherEntryIsPickedFirst) {
  ASSERT_NO_FATAL_FAILURE(ShowSettings());
  ASSERT_TRUE(OpenClipboard(settings->hwnd()));
  EmptyClipboard();
  const wchar_t pasted[] = L"P";
  HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, sizeof pasted);
  memcpy(GlobalLock(memory), pasted, sizeof pasted);
  GlobalUnlock(memory);
  SetClipboardData(CF_UNICODETEXT, memory);
  CloseClipboard();

  // The context menu's "Paste" changes the text without a key.
  SendMessageW(c.symbolBox, EM_SETSEL, 0, -1);
  SendMessageW(c.symbolBox, WM_PASTE, 0, 0);
  EXPECT_EQ(SymbolBoxText(), "P");
  EXPECT_EQ(Entry(1).Symbol, "\xA7");
  ASSERT_NO_FATAL_FAILURE(PickItem(c.numberList, 1));
  ASSERT_NO_FATAL_FAILURE(PickItem(c.numberList, 0));
  EXPECT_EQ(SymbolBoxText(), "\xA7");
  EXPECT_EQ(Entry(1).Symbol, "\xA7");
}

// ---- The modal session ----

using SettingsSession = SettingsTest;

// Presses Tab in the settings window until the control has the focus; false when it never gets it.
bool TabTo(HWND settingsWindow, HWND control) {
  HWND focus = nullptr;
  auto focusInside = [&] {
    focus = FocusOf(settingsWindow);
    return focus != nullptr && IsChild(settingsWindow, focus);
  };
  if (!WaitUntil(focusInside, 5000)) return false;
  for (int i = 0; i < 12 && focus != control; ++i) {
    const HWND before = focus;
    PressKey(VK_TAB);
    if (!WaitUntil([&] { return focusInside() && focus != before; }, 5000)) return false;
  }
  return focus == control;
}

// The screen point of the window's close box, found by asking the window; {-1, -1} when none.
POINT CloseBoxPoint(HWND window) {
  const RECT r = ScreenRect(window);
  const int y = r.top + GetSystemMetrics(SM_CYFRAME) + GetSystemMetrics(SM_CYCAPTION) / 2;
  for (int x = r.right - 1; x > r.left; --x) {
    DWORD_PTR hit = 0;
    SendMessageTimeoutW(window, WM_NCHITTEST, 0, MAKELPARAM(x, y), SMTO_ABORTIFHUNG, 5000, &hit);
    if (hit == HTCLOSE) return POINT{x - 3, y};
  }
  return POINT{-1, -1};
}

TEST_F(SettingsSession, EscClosesItFromEveryControlAndWhatWasTypedStays) {
  ASSERT_NO_FATAL_FAILURE(LoadPicture());
  struct Case {
    const char* where;
    HWND SettingsControls::*focus;
  };
  using S = SettingsControls;
  const Case cases[] = {{"colour count", &S::colorsNumbList},
                        {"entry number", &S::numberList},
                        {"symbol box", &S::symbolBox},
                        {"Сжать", &S::rarCheck},
                        {"Ok", &S::ok}};
  for (const Case& cs : cases) {
    SCOPED_TRACE(cs.where);
    bool reached = false;
    const bool typing = cs.focus == &S::symbolBox;
    const SessionLog log = Session([&] { main->OpenSettings(); },
                                   [&] {
                                     reached = TabTo(c.window, c.*cs.focus);
                                     if (typing) {
                                       PressKey(VK_END);
                                       TypeText(L"q");
                                       WaitUntil([&] { return EditText(c.symbolBox) == L"§q"; }, 5000);
                                     }
                                     PressKey(VK_ESCAPE);
                                   });
    EXPECT_TRUE(reached);
    EXPECT_EQ(log.openings, 1);
    EXPECT_TRUE(log.inFront);
    EXPECT_TRUE(log.mainDisabled);
    EXPECT_TRUE(IsWindow(c.window));
    EXPECT_FALSE(IsWindowVisible(c.window));
    EXPECT_TRUE(IsWindowEnabled(main->hwnd()));
    if (typing) {
      EXPECT_EQ(Entry(1).Symbol, "\xA7q");
    }
  }
}

TEST_F(SettingsSession, OkTheCloseBoxAndAltF4CloseItWithoutDestroyingIt) {
  ASSERT_NO_FATAL_FAILURE(LoadPicture());
  struct Case {
    const char* way;
    std::function<void()> close;
  };
  const Case cases[] = {
      {"Ok", [&] { ClickWindow(c.ok); }},
      {"close box",
       [&] {
         const POINT p = CloseBoxPoint(c.window);
         MouseInput(p.x, p.y);
         MouseInput(p.x, p.y, MOUSEEVENTF_LEFTDOWN);
         MouseInput(p.x, p.y, MOUSEEVENTF_LEFTUP);
       }},
      {"Alt+F4", [] { PressKey(VK_F4, {VK_MENU}); }},
  };
  for (const Case& cs : cases) {
    SCOPED_TRACE(cs.way);
    const SessionLog log = Session([&] { main->OpenSettings(); }, cs.close);
    EXPECT_EQ(log.openings, 1);
    EXPECT_TRUE(log.inFront);
    EXPECT_TRUE(IsWindow(c.window));
    EXPECT_FALSE(IsWindowVisible(c.window));
    EXPECT_TRUE(IsWindowEnabled(main->hwnd()));
    EXPECT_EQ(GetWindow(c.window, GW_OWNER), main->hwnd());
  }
}

TEST_F(SettingsSession, OpensFromCtrlPTheDoubleClickAndThePopUpMenuWhileAPictureIsLoaded) {
  ASSERT_NO_FATAL_FAILURE(LoadPicture());
  const RECT picture = ScreenRect(mainControls.surface);
  const POINT p{picture.left + 10, picture.top + 10};
  struct Case {
    const char* way;
    std::function<void()> ask;
    bool menu;  // the ask opens the pop-up menu, whose item is then picked with the keyboard
    bool caps;  // the ask turns Caps Lock on
  };
  const Case cases[] = {
      {"Ctrl+P", [] { PressKey('P', {VK_CONTROL}); }, false, false},
      {"Ctrl+P with Caps Lock on",
       [] {
         PressKey(VK_CAPITAL);
         PressKey('P', {VK_CONTROL});
       },
       false, true},
      {"double click on the picture",
       [&] {
         MouseInput(p.x, p.y);
         for (int i = 0; i < 2; ++i) {
           MouseInput(p.x, p.y, MOUSEEVENTF_LEFTDOWN);
           MouseInput(p.x, p.y, MOUSEEVENTF_LEFTUP);
         }
       },
       false, false},
      {"item of the picture's pop-up menu",
       [&] {
         MouseInput(p.x, p.y);
         MouseInput(p.x, p.y, MOUSEEVENTF_RIGHTDOWN);
         MouseInput(p.x, p.y, MOUSEEVENTF_RIGHTUP);
       },
       true, false},
  };
  for (const Case& cs : cases) {
    SCOPED_TRACE(cs.way);
    SetForegroundWindow(main->hwnd());
    SetFocus(mainControls.load);
    Pump();
    std::atomic<bool> opened{false};
    int menus = 0;
    std::wstring menuItem;
    const SessionLog log = Session(
        [&] {
          cs.ask();
          PumpUntil([&] { return opened && !IsWindowVisible(c.window); });
        },
        [&] {
          opened = true;
          PressKey(VK_ESCAPE);
        },
        cs.menu ? std::function<void(HWND)>([&](HWND popup) {
          // The menu's first item, read from the menu that shows, is picked with the keyboard.
          ++menus;
          DWORD_PTR menu = 0;
          SendMessageTimeoutW(popup, MN_GETHMENU, 0, 0, SMTO_ABORTIFHUNG, 5000, &menu);
          wchar_t text[64] = {};
          GetMenuStringW(reinterpret_cast<HMENU>(menu), 0, text, 64, MF_BYPOSITION);
          menuItem = text;
          PressKey(VK_DOWN);
          PressKey(VK_RETURN);
        })
                : nullptr);
    EXPECT_EQ(log.openings, 1);
    EXPECT_TRUE(log.inFront);
    if (cs.menu) {
      EXPECT_EQ(menus, 1);
      EXPECT_EQ(Utf8(menuItem), "Настройка\tCtrl+P");
    }
    EXPECT_EQ((GetKeyState(VK_CAPITAL) & 1) != 0, cs.caps);
    if (GetKeyState(VK_CAPITAL) & 1) PressKey(VK_CAPITAL);
    Pump();
  }
}

// Runs `during` once, from within the message processing of the conversion that this thread is
// running; a timer brings it there.
std::function<void()>* duringRun = nullptr;

void CALLBACK RunDuringConversion(HWND, UINT, UINT_PTR id, DWORD) {
  KillTimer(nullptr, id);
  if (duringRun) (*duringRun)();
}

TEST_F(SettingsSession, NothingOpensWithoutAPictureOrWhileAConversionRuns) {
  const RECT area = ScreenRect(mainControls.imageArea);
  const POINT p{area.left + 10, area.top + 10};
  // Every way a user asks for the window, and the call the conversion's error message makes.
  const std::function<void()> asks[] = {
      [&] { main->OpenSettings(); },
      [&] {
        PressKey('P', {VK_CONTROL});
        PumpUntil([] { return HIWORD(GetQueueStatus(QS_INPUT)) == 0; });
      },
      [&] {
        MouseInput(p.x, p.y);
        for (int i = 0; i < 2; ++i) {
          MouseInput(p.x, p.y, MOUSEEVENTF_LEFTDOWN);
          MouseInput(p.x, p.y, MOUSEEVENTF_LEFTUP);
        }
        PumpUntil([] { return HIWORD(GetQueueStatus(QS_INPUT)) == 0; });
      },
      [&] { SendMessageW(main->hwnd(), WM_COMMAND, MainWindow::kSettingsCommand, 0); },
  };
  auto inFrontWithTheFocus = [&] {
    SetForegroundWindow(main->hwnd());
    SetFocus(mainControls.load);
    Pump();
  };
  // Each ask in a session of its own, so that every opening is seen: the times each opened it.
  bool allInFront = true;
  auto openingsOfEachAsk = [&] {
    std::vector<int> openings;
    for (const auto& ask : asks) {
      inFrontWithTheFocus();
      const SessionLog log = Session(ask);
      openings.push_back(log.openings);
      allInFront = allInFront && log.inFront;
    }
    return openings;
  };

  EXPECT_EQ(openingsOfEachAsk(), std::vector<int>(std::size(asks), 0)) << "without a picture";

  ASSERT_NO_FATAL_FAILURE(LoadPicture());
  main->ClearImage();
  EXPECT_EQ(openingsOfEachAsk(), std::vector<int>(std::size(asks), 0)) << "after clearing the picture";

  // A conversion long enough to pass through its message processing, stopped from there: a large
  // picture, and a symbol of two bytes, which keeps the scan on its slower path.
  const std::wstring big = WriteQuadrantPicture(folder, 8192, 4096);
  ASSERT_TRUE(main->LoadPicture(big));
  ConversionSettings slow = main->CurrentSettings();
  slow.palette[0].Symbol = "ab";
  main->UseSettings(slow);
  bool running = false;
  std::function<void()> during = [&] {
    running = IsWindowEnabled(mainControls.stop) && !IsWindowEnabled(mainControls.imageArea);
    inFrontWithTheFocus();
    for (const auto& ask : asks) ask();
    main->StopClick();
  };
  duringRun = &during;
  const SessionLog log = Session([&] {
    SetTimer(nullptr, 0, 1, RunDuringConversion);
    main->RunConversion();
  });
  duringRun = nullptr;
  ASSERT_TRUE(running) << "the conversion ended before it processed messages";
  EXPECT_EQ(log.openings, 0) << "during a conversion";
  EXPECT_EQ(EditText(mainControls.text), L"") << "the conversion was not stopped";

  // The same asks open it once the picture is there and nothing runs: each of the four opens it.
  EXPECT_EQ(openingsOfEachAsk(), std::vector<int>(std::size(asks), 1));
  EXPECT_TRUE(allInFront);
}

TEST_F(SettingsSession, FocusGoesBackToTheMainWindowsControlThatHadIt) {
  ASSERT_NO_FATAL_FAILURE(LoadPicture());
  main->RunConversion();
  const MainWindowControls& m = mainControls;
  ASSERT_TRUE(IsWindowEnabled(m.text) && IsWindowEnabled(m.save));
  for (HWND control : {m.load, m.clear, m.save, m.convert, m.text}) {
    SCOPED_TRACE(Utf8(WindowText(control)) + " " + Utf8(ClassName(control)));
    SetForegroundWindow(main->hwnd());
    SetFocus(control);
    Pump();
    ASSERT_EQ(GetFocus(), control);
    std::atomic<bool> opened{false};
    const SessionLog log = Session(
        [&] {
          PressKey('P', {VK_CONTROL});
          PumpUntil([&] { return opened && !IsWindowVisible(c.window); });
        },
        [&] {
          opened = true;
          PressKey(VK_ESCAPE);
        });
    EXPECT_EQ(log.openings, 1);
    EXPECT_TRUE(log.inFront);
    EXPECT_TRUE(log.mainDisabled);
    EXPECT_TRUE(IsWindowEnabled(main->hwnd()));
    EXPECT_TRUE(PumpUntil([&] { return GetFocus() == control; }, 3000))
        << "the focus is on " << Utf8(ClassName(GetFocus())) << " " << Utf8(WindowText(GetFocus()));
    EXPECT_EQ(GetForegroundWindow(), main->hwnd());
  }
}

TEST_F(SettingsSession, ReopensWhereItWasMovedToAndAsItWasLeft) {
  ASSERT_NO_FATAL_FAILURE(LoadPicture());
  const RECT first = ScreenRect(c.window);
  RECT moved{};
  RECT shown{};
  bool tabbed = false;
  int entry = -1;
  HWND focus = nullptr;
  std::wstring symbol;
  Session([&] { main->OpenSettings(); },
          [&] {
            // Dragged by its caption.
            const RECT r = ScreenRect(c.window);
            const int x = r.left + 60;
            const int y = r.top + GetSystemMetrics(SM_CYFRAME) + GetSystemMetrics(SM_CYCAPTION) / 2;
            MouseInput(x, y);
            MouseInput(x, y, MOUSEEVENTF_LEFTDOWN);
            for (int step = 1; step <= 10; ++step) MouseInput(x - 12 * step, y - 9 * step);
            MouseInput(x - 120, y - 90, MOUSEEVENTF_LEFTUP);
            WaitUntil([&] { return ScreenRect(c.window).left == r.left - 120; }, 5000);
            moved = ScreenRect(c.window);
            // Entry 2 picked, the focus left in the symbol box.
            tabbed = TabTo(c.window, c.numberList);
            PressKey(VK_DOWN);
            WaitUntil([&] { return ComboSelection(c.numberList) == 1; }, 5000);
            tabbed = tabbed && TabTo(c.window, c.symbolBox);
            PressKey(VK_ESCAPE);
          });
  EXPECT_TRUE(tabbed);
  EXPECT_EQ(RectText(moved),
            RectText(RECT{first.left - 120, first.top - 90, first.right - 120, first.bottom - 90}));
  Session([&] { main->OpenSettings(); },
          [&] {
            WaitUntil([&] { return FocusOf(c.window) != nullptr; }, 5000);
            shown = ScreenRect(c.window);
            entry = ComboSelection(c.numberList);
            focus = FocusOf(c.window);
            symbol = EditText(c.symbolBox);
            PressKey(VK_ESCAPE);
          });
  EXPECT_EQ(RectText(shown), RectText(moved));
  EXPECT_EQ(entry, 1);
  EXPECT_EQ(focus, c.symbolBox);
  EXPECT_EQ(Utf8(symbol), "_");
}

// ---- The colour dialog ----

class SettingsColour : public SettingsTest {
 protected:
  // Clicks the swatch and lets the watcher of modal windows hand the colour dialog it opens to
  // `answer`, which must close it; false when no colour dialog came. Any other window is a failure.
  bool PickColour(const std::function<void(const SeenWindow& dialog)>& answer) {
    std::atomic<bool> answered{false};
    std::vector<std::string> others;
    CallAnswering(
        [&] {
          ClickWindow(c.swatch);
          PumpUntil([&] { return answered.load(); }, 20000);
        },
        [&](const SeenWindow& w) {
          if (!IsColorDialog(w.hwnd)) {
            others.push_back(Utf8(w.className + L" \"" + w.caption + L"\""));
            CloseNeutrally(w);
            return;
          }
          answer(w);
          WaitForWindowDestroyed(w.hwnd);
          answered = true;
        });
    EXPECT_TRUE(others.empty()) << others.front();
    return answered;
  }
};

// A press and a release with the real mouse, each where it is given (screen coordinates).
void PressAndRelease(POINT press, POINT release) {
  MouseInput(press.x, press.y);
  MouseInput(press.x, press.y, MOUSEEVENTF_LEFTDOWN);
  MouseInput((press.x + release.x) / 2, (press.y + release.y) / 2);
  MouseInput(release.x, release.y);
  MouseInput(release.x, release.y, MOUSEEVENTF_LEFTUP);
}

TEST_F(SettingsColour, OnlyAPressAndAReleaseOnTheSwatchOpenTheDialog) {
  ASSERT_NO_FATAL_FAILURE(ShowSettings());
  const HWND label = FindDescendant(c.window, L"Static", L"Цвет:");
  ASSERT_NE(label, nullptr);
  POINT background{20, 150};  // below the colour group, left of Ok
  ClientToScreen(c.window, &background);
  ASSERT_EQ(WindowFromPoint(background), c.window);
  const POINT swatch = Centre(c.swatch);
  const struct {
    const char* what;
    POINT press, release;
  } gestures[] = {
      {"pressed on the swatch, released on the label", swatch, Centre(label)},
      {"pressed on the label, released on the swatch", Centre(label), swatch},
      {"pressed on the swatch, released on the background", swatch, background},
      {"pressed on the background, released on the swatch", background, swatch},
  };
  for (const auto& g : gestures) {
    SCOPED_TRACE(g.what);
    const SeenLog log = CallAnswering(
        [&] {
          PressAndRelease(g.press, g.release);
          PumpUntil([] { return false; }, 400);
        },
        CloseNeutrally);
    EXPECT_TRUE(log.windows.empty()) << "a window opened: " << Utf8(log.windows.front().caption);
  }
  // A real click still opens it.
  EXPECT_TRUE(PickColour([](const SeenWindow& dialog) { PressDialogButton(dialog.hwnd, IDCANCEL); }));
}

// What a colour dialog showed and how it was answered.
struct ColourDialogLog {
  COLORREF initial = CLR_INVALID;
  bool fullOpen = false;
  HWND owner = nullptr;
  bool typed = false;
};

TEST_F(SettingsColour, DialogStartsOnTheEntrysColourAndItsChoiceBecomesTheColour) {
  ASSERT_NO_FATAL_FAILURE(ShowSettings());
  ASSERT_NO_FATAL_FAILURE(PickItem(c.numberList, 1));
  struct Case {
    const char* what;
    COLORREF typed;
    int button;
    COLORREF expectedInitial;
    uint32_t expectedColor;
  };
  const Case cases[] = {
      {"red, OK", RGB(255, 0, 0), IDOK, RGB(255, 255, 255), 0x0000FF},
      {"green, Cancel", RGB(0, 255, 0), IDCANCEL, RGB(255, 0, 0), 0x0000FF},
      {"a blue-grey, OK", RGB(18, 52, 86), IDOK, RGB(255, 0, 0), 0x563412},
  };
  for (const Case& cs : cases) {
    SCOPED_TRACE(cs.what);
    ColourDialogLog log;
    ASSERT_TRUE(PickColour([&](const SeenWindow& dialog) {
      log.initial = ColorDialogValue(dialog.hwnd);
      log.fullOpen = IsWindowVisible(GetDlgItem(dialog.hwnd, kColorRedEditId)) != FALSE;
      log.owner = dialog.owner;
      log.typed = SetColorDialogValue(dialog.hwnd, cs.typed);
      PressDialogButton(dialog.hwnd, cs.button);
    }));
    EXPECT_EQ(log.initial, cs.expectedInitial);
    EXPECT_TRUE(log.fullOpen);
    EXPECT_EQ(log.owner, c.window);
    EXPECT_TRUE(log.typed);
    EXPECT_EQ(Entry(2).Color, cs.expectedColor);
    EXPECT_TRUE(PumpUntil([&] { return PixelsOfColour(c.swatch, cs.expectedColor) == 41u * 22u; }, 5000));
  }
  EXPECT_EQ(Entry(1).Color, 0u);
}

TEST_F(SettingsColour, CustomColoursAreOfferedAgainForAnotherEntry) {
  ASSERT_NO_FATAL_FAILURE(StartWithIni({"[COLORS]", "Colors_Numb=1"}));
  ASSERT_NO_FATAL_FAILURE(ShowSettings());
  const COLORREF violet = RGB(120, 40, 200);

  // Entry 2: violet, added to the custom colours, which start all white: 16 cells of one size.
  ASSERT_NO_FATAL_FAILURE(PickItem(c.numberList, 1));
  size_t colouredBefore = 0, whiteBefore = 0, violetCell = 0, whiteAfter = 0;
  ASSERT_TRUE(PickColour([&](const SeenWindow& w) {
    const HWND dialog = w.hwnd;
    const HWND custom = GetDlgItem(dialog, kColorCustomFieldId);
    // Once painted, the field stays as it is.
    auto settled = [&](COLORREF colour) {
      size_t last = 0;
      WaitUntil(
          [&] {
            const size_t now = PixelsOfColour(custom, colour);
            const bool same = now > 0 && now == last;
            last = now;
            return same;
          },
          5000);
      return last;
    };
    whiteBefore = settled(RGB(255, 255, 255));
    for (COLORREF p : CaptureScreen(ScreenRect(custom))) {
      colouredBefore += GetRValue(p) != GetGValue(p) || GetGValue(p) != GetBValue(p);
    }
    SetColorDialogValue(dialog, violet);
    PressDialogButton(dialog, kColorAddCustomId);
    violetCell = settled(violet);
    whiteAfter = PixelsOfColour(custom, RGB(255, 255, 255));
    PressDialogButton(dialog, IDOK);
  }));
  // Before: only the white of the cells and the greys of their frames; after: one cell violet.
  EXPECT_EQ(colouredBefore, 0u);
  EXPECT_GT(violetCell, 0u);
  EXPECT_GE(whiteBefore, 16 * violetCell);
  EXPECT_EQ(whiteBefore - whiteAfter, violetCell);
  EXPECT_EQ(Entry(2).Color, static_cast<uint32_t>(violet));

  // Entry 3, black: the violet is offered among the custom colours and can be taken from there.
  ASSERT_NO_FATAL_FAILURE(PickItem(c.numberList, 2));
  COLORREF initial = CLR_INVALID;
  bool offered = false;
  COLORREF taken = CLR_INVALID;
  ASSERT_TRUE(PickColour([&](const SeenWindow& w) {
    const HWND dialog = w.hwnd;
    initial = ColorDialogValue(dialog);
    const HWND custom = GetDlgItem(dialog, kColorCustomFieldId);
    POINT at{};
    offered = WaitUntil([&] { return FindColourOnScreen(custom, violet, at); }, 5000);
    if (offered) {
      MouseInput(at.x + 2, at.y + 2);
      MouseInput(at.x + 2, at.y + 2, MOUSEEVENTF_LEFTDOWN);
      MouseInput(at.x + 2, at.y + 2, MOUSEEVENTF_LEFTUP);
      WaitUntil([&] { return ColorDialogValue(dialog) == violet; }, 5000);
    }
    taken = ColorDialogValue(dialog);
    PressDialogButton(dialog, IDOK);
  }));
  EXPECT_EQ(initial, RGB(0, 0, 0));
  EXPECT_TRUE(offered);
  EXPECT_EQ(taken, violet);
  EXPECT_EQ(Entry(3).Color, static_cast<uint32_t>(violet));
}

// ---- TY.ini ----

using SettingsIni = SettingsTest;

// The text the portable key walk makes of TY.ini: the text before, read into the defaults, then
// written back over it.
std::string PortableReadAndWrite(const std::string& before) {
  IniText document = IniText::Parse(before);
  IniTextProfile profile(document);
  AppOptions options;
  ConversionSettings settings = DefaultSettings();
  ReadSettings(profile, options, settings);
  WriteSettings(profile, options, settings);
  return document.Text();
}

bool TopMost(HWND window) { return (GetWindowLongW(window, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0; }

// The opacity a window has been given; -1 when it is not a layered window.
int LayeredAlpha(HWND window) {
  if (!(GetWindowLongW(window, GWL_EXSTYLE) & WS_EX_LAYERED)) return -1;
  BYTE alpha = 0;
  DWORD flags = 0;
  if (!GetLayeredWindowAttributes(window, nullptr, &alpha, &flags) || flags != LWA_ALPHA) return -2;
  return alpha;
}

TEST_F(SettingsIni, FirstRunWritesSixSectionsAnd116KeysInOrderAsThePortableWriterDoes) {
  ASSERT_EQ(GetFileAttributesW(IniPath().c_str()), INVALID_FILE_ATTRIBUTES);
  Stop();
  const std::string written = FileText(IniPath());
  const std::vector<std::string> lines = CrLfLines(written);
  EXPECT_EQ(lines, FirstRunIniLines());
  ASSERT_GE(lines.size(), 5u);
  EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + 5),
            (std::vector<std::string>{"[WINDOWS]", "StayOnTop=0", "TranspValue=255", "[QUESTIONS]",
                                      "ShowDelImage=0"}));
  EXPECT_EQ(lines.back(), "Ver_Numb=0");
  EXPECT_EQ(
      std::count_if(lines.begin(), lines.end(), [](const std::string& l) { return l.find('=') != l.npos; }),
      116);

  IniText portable;
  IniTextProfile profile(portable);
  WriteSettings(profile, AppOptions{}, DefaultSettings());
  EXPECT_EQ(TextDifference(written, portable.Text()), "")
      << "the Windows profile functions and the portable writer disagree";
}

TEST_F(SettingsIni, WhatTheFileHoldsIsReadIntoBothWindowsAndWrittenBackAsThePortableWalkDoes) {
  struct Case {
    const char* what;
    std::vector<std::string> ini;
    std::function<void()> check;
    std::vector<std::string> written;  // lines the file holds afterwards, among the others
    long keyLines = 116;               // lines with an equals sign afterwards
  };
  const Case cases[] = {
      {"Colors_Numb=3 alone: five colours, everything else as it was",
       {"[COLORS]", "Colors_Numb=3"},
       [&] {
         EXPECT_EQ(ComboItemText(c.colorsNumbList, ComboSelection(c.colorsNumbList)), L"5");
         EXPECT_EQ(ComboItems(c.numberList), (std::vector<std::wstring>{L"1", L"2", L"3", L"4", L"5"}));
         EXPECT_EQ(ComboSelection(c.numberList), 0);
         EXPECT_EQ(SymbolBoxText(), "\xA7");
         EXPECT_EQ(Entry(2).Color, 0xFFFFFFu);
         EXPECT_EQ(Entry(2).Symbol, "_");
         EXPECT_FALSE(IsWindowEnabled(c.horCheck));
         EXPECT_FALSE(TopMost(main->hwnd()));
       },
       {"Colors_Numb=3", "Color[2].Color=16777215", "Ver_Numb=0", "StayOnTop=0"}},
      {"Colors_Numb=48: fifty colours",
       {"[COLORS]", "Colors_Numb=48"},
       [&] {
         EXPECT_EQ(ColorCount(Model()), 50);
         EXPECT_EQ(ComboItems(c.numberList).size(), 50u);
         EXPECT_EQ(ComboItemText(c.numberList, 49), L"50");
       },
       {"Colors_Numb=48"}},
      {"Colors_Numb=49, outside the list: the first item",
       {"[COLORS]", "Colors_Numb=49"},
       [&] {
         EXPECT_EQ(ComboSelection(c.colorsNumbList), 0);
         EXPECT_EQ(ComboItems(c.numberList), (std::vector<std::wstring>{L"1", L"2"}));
       },
       {"Colors_Numb=0"}},
      {"Color[3].Color=255: entry 3 is red",
       {"[COLORS]", "Colors_Numb=1", "Color[3].Color=255"},
       [&] {
         EXPECT_EQ(Entry(3).Color, 0x0000FFu);
         ShowSettings();
         PickItem(c.numberList, 2);
         EXPECT_TRUE(EntryShown("", RGB(255, 0, 0)));
       },
       {"Color[3].Color=255"}},
      {"Color[1].Symbol= empty: entry 1 has no symbol",
       {"[COLORS]", "Color[1].Symbol="},
       [&] {
         EXPECT_EQ(Entry(1).Symbol, "");
         EXPECT_EQ(SymbolBoxText(), "");
       },
       {"Color[1].Symbol="}},
      {"TranspValue=128: both windows half transparent",
       {"[WINDOWS]", "TranspValue=128"},
       [&] {
         EXPECT_EQ(LayeredAlpha(main->hwnd()), 128);
         EXPECT_EQ(LayeredAlpha(settings->hwnd()), 128);
       },
       {"TranspValue=128"}},
      {"TranspValue=0: both windows invisible",
       {"[WINDOWS]", "TranspValue=0"},
       [&] {
         EXPECT_EQ(LayeredAlpha(main->hwnd()), 0);
         EXPECT_EQ(LayeredAlpha(settings->hwnd()), 0);
       },
       {"TranspValue=0"}},
      {"TranspValue=511: opaque, and kept whole",
       {"[WINDOWS]", "TranspValue=511"},
       [&] {
         EXPECT_EQ(LayeredAlpha(main->hwnd()), -1);
         EXPECT_EQ(LayeredAlpha(settings->hwnd()), -1);
       },
       {"TranspValue=511"}},
      {"Rar=1 with Hor=1 and Hor_Numb=2: the horizontal factor x6 ready to change",
       {"[IMAGERAR]", "Rar=1", "Hor=1", "Hor_Numb=2"},
       [&] {
         EXPECT_TRUE(IsChecked(c.rarCheck));
         EXPECT_TRUE(IsChecked(c.horCheck));
         EXPECT_TRUE(IsWindowEnabled(c.horCheck));
         EXPECT_TRUE(IsWindowEnabled(c.horNumbList));
         EXPECT_EQ(ComboItemText(c.horNumbList, ComboSelection(c.horNumbList)), L"x6");
         EXPECT_FALSE(IsChecked(c.verCheck));
         EXPECT_TRUE(IsWindowEnabled(c.verCheck));
         EXPECT_FALSE(IsWindowEnabled(c.verNumbList));
         EXPECT_EQ(HorizontalFactor(Model().compression), 6);
       },
       {"Rar=1", "Hor=1", "Hor_Numb=2", "Ver=0"}},
      {"Rar=0 with Hor=1 and Ver_Numb=7: kept, but disabled",
       {"[IMAGERAR]", "Rar=0", "Hor=1", "Ver_Numb=7"},
       [&] {
         EXPECT_TRUE(IsChecked(c.horCheck));
         EXPECT_FALSE(IsWindowEnabled(c.horCheck));
         EXPECT_FALSE(IsWindowEnabled(c.horNumbList));
         EXPECT_EQ(ComboItemText(c.verNumbList, ComboSelection(c.verNumbList)), L"x16");
         EXPECT_FALSE(IsWindowEnabled(c.verNumbList));
       },
       {"Rar=0", "Hor=1", "Ver_Numb=7"}},
      {"unknown sections, keys and comments survive",
       {"; written by hand", "[MINE]", "mine=1", "[COLORS]", "Extra=keep", "Colors_Numb=1", "[WINDOWS]",
        "Size=big"},
       [&] { EXPECT_EQ(ColorCount(Model()), 3); },
       {"; written by hand", "[MINE]", "mine=1", "Extra=keep", "Colors_Numb=1", "Size=big"},
       116 + 3},
  };
  for (const Case& cs : cases) {
    SCOPED_TRACE(cs.what);
    ASSERT_NO_FATAL_FAILURE(StartWithIni(cs.ini));
    cs.check();
    const std::string before = FileText(IniPath());
    Stop();
    const std::string written = FileText(IniPath());
    const std::vector<std::string> lines = CrLfLines(written);
    for (const std::string& line : cs.written) EXPECT_TRUE(Contains(lines, line)) << line;
    EXPECT_EQ(
        std::count_if(lines.begin(), lines.end(), [](const std::string& l) { return l.find('=') != l.npos; }),
        cs.keyLines);
    EXPECT_EQ(TextDifference(written, PortableReadAndWrite(before)), "");
  }
}

TEST_F(SettingsIni, TypedSymbolsWithBlanksQuotesAndCyrillicComeBackAfterARestart) {
  ASSERT_NO_FATAL_FAILURE(ShowSettings());
  ASSERT_NO_FATAL_FAILURE(PickItem(c.colorsNumbList, 5));  // 7 colours
  struct Entry {
    std::wstring typed;
    std::string bytes;  // code page 1251
  };
  const Entry entries[] = {
      {L" ", " "},   {L"  x ", "  x "}, {L"\"q\"", "\"q\""}, {L"'a'", "'a'"}, {L"жЁ§", "\xE6\xA8\xA7"},
      {L"\"", "\""}, {L"", ""},
  };
  for (size_t i = 0; i < std::size(entries); ++i) {
    SCOPED_TRACE(i + 1);
    ASSERT_NO_FATAL_FAILURE(PickItem(c.numberList, static_cast<int>(i)));
    ASSERT_NO_FATAL_FAILURE(Focus(c.symbolBox));
    Press(VK_END);
    Press(VK_HOME, {VK_SHIFT});
    Press(VK_DELETE);
    Type(entries[i].typed);
    ASSERT_EQ(Model().palette[i].Symbol, entries[i].bytes);
  }
  ASSERT_NO_FATAL_FAILURE(Restart());
  EXPECT_EQ(ColorCount(Model()), 7);
  for (size_t i = 0; i < std::size(entries); ++i) {
    EXPECT_EQ(Model().palette[i].Symbol, entries[i].bytes) << "entry " << i + 1;
  }
  ASSERT_NO_FATAL_FAILURE(ShowSettings());
  ASSERT_NO_FATAL_FAILURE(PickItem(c.numberList, 1));
  EXPECT_EQ(SymbolBoxText(), "  x ");
  EXPECT_EQ(EditText(c.symbolBox), L"  x ");
  ASSERT_NO_FATAL_FAILURE(PickItem(c.numberList, 4));
  EXPECT_EQ(EditText(c.symbolBox), L"жЁ§");

  // And the file the Windows functions wrote is the one the portable writer writes.
  IniText portable;
  IniTextProfile profile(portable);
  WriteSettings(profile, AppOptions{}, Model());
  EXPECT_EQ(TextDifference(FileText(IniPath()), portable.Text()), "");
}

TEST_F(SettingsIni, StayOnTop7PutsBothWindowsOnTopAndIsWrittenBackAs1) {
  ASSERT_NO_FATAL_FAILURE(StartWithIni({"[WINDOWS]", "StayOnTop=7"}));
  EXPECT_TRUE(TopMost(main->hwnd()));
  EXPECT_TRUE(TopMost(settings->hwnd()));
  const std::string before = FileText(IniPath());
  Stop();
  const std::string written = FileText(IniPath());
  EXPECT_TRUE(Contains(CrLfLines(written), "StayOnTop=1"));
  EXPECT_EQ(TextDifference(written, PortableReadAndWrite(before)), "");
}

TEST_F(SettingsIni, AFileFullOfGarbageStillGivesUsableSettings) {
  // Words where numbers belong, numbers too large for any field, a value of 100 KB, a broken
  // section line, a repeated key, a missing section: whatever the file holds, every list keeps a
  // selected item, the palette is read as far as it makes sense, and a conversion can run.
  const std::string huge(100 * 1024, 'w');
  ASSERT_NO_FATAL_FAILURE(StartWithIni({"[WINDOWS", "StayOnTop=maybe", "[COLORS]", "Colors_Numb=abc",
                                        "Colors_Numb=7", "Color[1].Color=99999999999999999999", "Color[1].Symbol=" + huge,
                                        "Color[2].Color=-1", "Color[2].Symbol=\"", "Color[51].Color=5",
                                        "[IMAGERAR]", "Rar=1", "Hor=1", "Hor_Numb=2147483648", "Ver_Numb=-3"}));
  const ConversionSettings& model = Model();
  EXPECT_GE(ColorCount(model), kMinColorCount);
  EXPECT_LE(ColorCount(model), kMaxColorCount);
  EXPECT_GE(ComboSelection(c.colorsNumbList), 0);
  EXPECT_GE(ComboSelection(c.horNumbList), 0);
  EXPECT_GE(ComboSelection(c.verNumbList), 0);
  EXPECT_GE(ComboSelection(c.numberList), 0);
  EXPECT_EQ(HorizontalFactor(model.compression), 2);  // outside the list: its first item
  EXPECT_EQ(Entry(1).Symbol.size(), 4095u);  // a value is read up to 4095 characters
  EXPECT_FALSE(TopMost(main->hwnd()));

  // The program goes on: a picture converts with these settings.
  Image picture;
  picture.width = 4;
  picture.height = 1;
  picture.pixels = {0, 0, 0xFFFFFF, 0xFFFFFF};
  TempFolder folder;
  ASSERT_TRUE(WriteWholeFile(folder.File(L"p.bmp"), WriteBmp24(picture)));
  ASSERT_TRUE(main->LoadPicture(folder.File(L"p.bmp")));
  main->ConvertClick();
  EXPECT_TRUE(IsWindowEnabled(mainControls.save));
  const std::string before = FileText(IniPath());
  Stop();
  EXPECT_EQ(TextDifference(FileText(IniPath()), PortableReadAndWrite(before)), "");
}

}  // namespace
}  // namespace ty::testing
