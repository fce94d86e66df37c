// The main window as it opens: its controls, their looks, the frozen size, the system menu,
// the state right after start and the focus movement with Tab.

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "tests/win/geometry.h"
#include "tests/win/window_fixture.h"

namespace ty::testing {
namespace {

using Layout = MainWindowTest;

// Table-driven check: each row pairs a control handle from the fixture with what it must have, and
// SCOPED_TRACE tags every failure with the row's name so a mismatch points at the control.
TEST_F(Layout, ControlsHaveTheirParentsPlacesClassesTextsAndFonts) {
  struct Row {
    const char* name;
    HWND hwnd;
    HWND parent;
    const wchar_t* className;
    const wchar_t* text;
    RECT rect;
    int fontHeight;  // 0: the control shows no text and keeps no font
  };
  const MainWindowControls& c = controls;
  const Row rows[] = {
      {"load", c.load, c.main, L"Button", L"Загрузить изображение...", At(8, 8, 153, 25), 8},
      {"clear", c.clear, c.main, L"Button", L"Очистить изображение", At(168, 8, 153, 25), 8},
      {"save", c.save, c.main, L"Button", L"Сохранить текст...", At(328, 8, 153, 25), -12},
      {"convert", c.convert, c.main, L"Button", L"Преобразовать", At(488, 8, 153, 25), -12},
      {"image area", c.imageArea, c.main, L"TessaryImageArea", L"", At(8, 40, 313, 313), 0},
      {"surface", c.surface, c.imageArea, L"TessaryImageSurface", L"", At(0, 0, 313, 313), 0},
      {"no-image label", c.noImageLabel, c.surface, L"Static", L"Изображение отсутствует",
       At(0, 149, 313, 15), 8},
      {"text area", c.text, c.main, L"Edit", L"", At(328, 40, 313, 313), -12},
      {"stop", c.stop, c.main, L"Button", L"Остановить преобразование", At(240, 360, 169, 25), -12},
      {"progress bar", c.progress, c.main, L"msctls_progress32", L"", At(0, 392, 649, 15), -12},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // ASSERT inside the loop returns from the whole test, so a null handle stops all later rows as
    // well, not just this one.
    ASSERT_NE(row.hwnd, nullptr);
    EXPECT_EQ(GetParent(row.hwnd), row.parent);
    // lstrcmpiW compares without regard to case, so "Button" matches however the class name is
    // spelled; the streamed actual name shows on failure.
    EXPECT_EQ(lstrcmpiW(ClassName(row.hwnd).c_str(), row.className), 0) << Utf8(ClassName(row.hwnd));
    // The edit control's contents are read through EditText, while every other row uses
    // WindowText.
    EXPECT_EQ(Utf8(row.hwnd == c.text ? EditText(row.hwnd) : WindowText(row.hwnd)), Utf8(row.text));
    EXPECT_EQ(RectText(RectInParent(row.hwnd)), RectText(row.rect));
    EXPECT_TRUE(IsWindowVisible(row.hwnd));
    // Rows with fontHeight 0 skip the font checks, so the image area, the surface and the no-image
    // label's siblings without text are never asked for WM_GETFONT.
    if (row.fontHeight == 0) continue;
    // WM_GETFONT yields NULL when a control draws with the system font; GetObjectW then fails, and
    // the ASSERT below reports it as having no font of its own.
    auto font = reinterpret_cast<HFONT>(SendMessageW(row.hwnd, WM_GETFONT, 0, 0));
    LOGFONTW lf{};
    ASSERT_EQ(GetObjectW(font, sizeof lf, &lf), static_cast<int>(sizeof lf)) << "no font of its own";
    // GDI reads a positive lfHeight (8) as cell height and a negative one (-12) as character
    // height, so the two groups of rows pin different kinds of measure.
    EXPECT_EQ(lf.lfHeight, row.fontHeight);
    EXPECT_EQ(Utf8(lf.lfFaceName), "MS Sans Serif");
    // A weight of 0 is FW_DONTCARE, not a thin face.
    EXPECT_EQ(lf.lfWeight, 0);
    EXPECT_FALSE(lf.lfItalic);
    EXPECT_FALSE(lf.lfUnderline);
    EXPECT_EQ(lf.lfCharSet, DEFAULT_CHARSET);
  }
  // SS_TYPEMASK keeps only the static's type bits, so other style bits on the label cannot disturb
  // the centred-text check.
  EXPECT_EQ(GetWindowLongW(c.noImageLabel, GWL_STYLE) & SS_TYPEMASK, SS_CENTER);
}

TEST_F(Layout, MainWindowHasItsTitleAFixedFrameWithoutMaximizeAndA649x407Client) {
  EXPECT_EQ(Utf8(WindowText(window.hwnd())),
            "Tessary 1.5.7.15 - Для справки нажмите [F1] или кликните сюда правой клавишей мыши");
  const LONG style = GetWindowLongW(window.hwnd(), GWL_STYLE);
  // Each bit is tested alone and printed in hex when it fails; WS_CAPTION spans two bits, and both
  // must be set.
  for (LONG bit : {WS_CAPTION, WS_SYSMENU, WS_THICKFRAME, WS_MINIMIZEBOX, WS_CLIPCHILDREN, WS_CLIPSIBLINGS}) {
    EXPECT_EQ(style & bit, bit) << std::hex << bit;
  }
  // The thick frame stays while the maximize box is absent; the window's size is held still by its
  // message handling, which SizeIsFrozen checks.
  EXPECT_EQ(style & WS_MAXIMIZEBOX, 0);
  // WS_EX_CONTROLPARENT lets dialog-style navigation step into child windows that hold their own
  // controls.
  EXPECT_EQ(GetWindowLongW(window.hwnd(), GWL_EXSTYLE) & WS_EX_CONTROLPARENT, WS_EX_CONTROLPARENT);
  EXPECT_EQ(GetMenu(window.hwnd()), nullptr) << "no menu bar";
  RECT client{};
  GetClientRect(window.hwnd(), &client);
  EXPECT_EQ(RectText(client), RectText(At(0, 0, 649, 407)));
}

TEST_F(Layout, OpensCentredOnThePrimaryScreen) {
  const RECT outer = ScreenRect(window.hwnd());
  // The left edge must equal FloorHalf of the spare width: for a 1920-pixel screen and a 665-pixel
  // window the spare 1255 pixels give 627 when halves round down.
  EXPECT_EQ(outer.left, FloorHalf(GetSystemMetrics(SM_CXSCREEN) - Width(outer)));
  EXPECT_EQ(outer.top, FloorHalf(GetSystemMetrics(SM_CYSCREEN) - Height(outer)));
}

TEST_F(Layout, SizeIsFrozen) {
  const RECT outer = ScreenRect(window.hwnd());
  MINMAXINFO info{};
  // The structure starts zeroed and the window's handler must fill it; equal minimum and maximum
  // track sizes leave the system no other size to offer.
  SendMessageW(window.hwnd(), WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
  EXPECT_EQ(info.ptMinTrackSize.x, Width(outer));
  EXPECT_EQ(info.ptMinTrackSize.y, Height(outer));
  EXPECT_EQ(info.ptMaxTrackSize.x, Width(outer));
  EXPECT_EQ(info.ptMaxTrackSize.y, Height(outer));

  // Points on the sizing border answer "nowhere"; the caption and the client keep their answers.
  RECT client{};
  GetClientRect(window.hwnd(), &client);
  // Casting the RECT to two POINTs converts both corners to screen coordinates, so client.top
  // marks the caption's lower edge and client.top - 5 falls inside the caption.
  MapWindowPoints(window.hwnd(), nullptr, reinterpret_cast<POINT*>(&client), 2);
  const int midX = (outer.left + outer.right) / 2;
  const int midY = (outer.top + outer.bottom) / 2;
  struct Probe {
    const char* where;
    POINT at;
    LRESULT expected;
  };
  // Left and top probes sit one pixel in, right and bottom ones two, because a RECT's right and
  // bottom are exclusive and right - 1 is already the last pixel.
  const Probe probes[] = {
      {"left border", {outer.left + 1, midY}, HTNOWHERE},
      {"right border", {outer.right - 2, midY}, HTNOWHERE},
      {"top border", {midX, outer.top + 1}, HTNOWHERE},
      {"bottom border", {midX, outer.bottom - 2}, HTNOWHERE},
      {"top-left corner", {outer.left + 1, outer.top + 1}, HTNOWHERE},
      {"top-right corner", {outer.right - 2, outer.top + 1}, HTNOWHERE},
      {"bottom-left corner", {outer.left + 1, outer.bottom - 2}, HTNOWHERE},
      {"bottom-right corner", {outer.right - 2, outer.bottom - 2}, HTNOWHERE},
      {"caption", {midX, client.top - 5}, HTCAPTION},
      {"client", {midX, midY}, HTCLIENT},
  };
  for (const Probe& probe : probes) {
    SCOPED_TRACE(probe.where);
    // WM_NCHITTEST takes screen coordinates packed by MAKELPARAM as two signed 16-bit words.
    EXPECT_EQ(SendMessageW(window.hwnd(), WM_NCHITTEST, 0, MAKELPARAM(probe.at.x, probe.at.y)),
              probe.expected);
  }

  // A request to resize from anywhere keeps the size.
  SetWindowPos(window.hwnd(), nullptr, 0, 0, Width(outer) + 120, Height(outer) + 80,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  // The outer rectangle must survive a direct SetWindowPos 120 by 80 pixels larger; the track
  // sizes above are what clamp it.
  const RECT after = ScreenRect(window.hwnd());
  EXPECT_EQ(Width(after), Width(outer));
  EXPECT_EQ(Height(after), Height(outer));

  // A user dragging the right border leaves the window as it was.
  const POINT from{outer.right - 2, midY};
  // Move onto the border, press, drag 60 right and 30 down, release: the full sequence a user's
  // drag produces.
  MouseInput(from.x, from.y);
  MouseInput(from.x, from.y, MOUSEEVENTF_LEFTDOWN);
  MouseInput(from.x + 60, from.y + 30);
  MouseInput(from.x + 60, from.y + 30, MOUSEEVENTF_LEFTUP);
  // HIWORD of GetQueueStatus lists the input types still queued; waiting for zero means the drag
  // has been processed before the window is measured.
  PumpUntil([] { return HIWORD(GetQueueStatus(QS_INPUT)) == 0; });
  const RECT dragged = ScreenRect(window.hwnd());
  EXPECT_EQ(RectText(dragged), RectText(outer));
}

// The system menu's items after the standard ones.
struct MenuItem {
  // fType flags, such as MFT_SEPARATOR.
  UINT type;
  UINT id;
  std::wstring text;
};

// TRUE as the third argument selects by position, not by ID; the text is cut at the 256-character
// buffer, and since the call's result is not checked a failing call yields zero type, zero id and
// empty text.
MenuItem ReadMenuItem(HMENU menu, int position) {
  wchar_t text[256] = {};
  MENUITEMINFOW info{};
  info.cbSize = sizeof info;
  info.fMask = MIIM_FTYPE | MIIM_ID | MIIM_STRING;
  info.dwTypeData = text;
  info.cch = 256;
  GetMenuItemInfoW(menu, position, TRUE, &info);
  return MenuItem{info.fType, info.wID, text};
}

TEST_F(Layout, SystemMenuGreysSizeAndEndsWithHelpAndAbout) {
  // FALSE returns the window's own copy of the system menu, the one it changes, not the default
  // menu.
  HMENU menu = GetSystemMenu(window.hwnd(), FALSE);
  ASSERT_NE(menu, nullptr);
  EXPECT_NE(GetMenuState(menu, SC_SIZE, MF_BYCOMMAND) & MF_GRAYED, 0u) << "right after start";
  // Re-enabling the item shows that the window greys it again on each WM_INITMENU, not only once
  // at start.
  EnableMenuItem(menu, SC_SIZE, MF_BYCOMMAND | MF_ENABLED);
  SendMessageW(window.hwnd(), WM_INITMENU, reinterpret_cast<WPARAM>(menu), 0);
  EXPECT_NE(GetMenuState(menu, SC_SIZE, MF_BYCOMMAND) & MF_GRAYED, 0u) << "after WM_INITMENU";

  const int count = GetMenuItemCount(menu);
  ASSERT_GE(count, 3);
  // The last three positions are read, so any standard items before them may vary in number.
  const MenuItem separator = ReadMenuItem(menu, count - 3);
  const MenuItem help = ReadMenuItem(menu, count - 2);
  const MenuItem about = ReadMenuItem(menu, count - 1);
  EXPECT_NE(separator.type & MFT_SEPARATOR, 0u);
  EXPECT_EQ(separator.id, 0u);
  EXPECT_EQ(help.id, 1025u);
  EXPECT_EQ(Utf8(help.text), "Вызов справки\tF1");
  EXPECT_EQ(about.id, 1026u);
  EXPECT_EQ(Utf8(about.text), "О программе\tF2");
}

TEST_F(Layout, SizeItemIsGreyInTheOpenSystemMenu) {
  // Alt+Space opens the system menu; the watcher reads the item while the menu is open on this
  // thread, then closes the menu.
  std::atomic<bool> done{false};
  // state is written in the answering callback and read after CallAnswering returns; done is
  // atomic because one callback sets it while the other polls it.
  UINT state = 0;
  const SeenLog log = CallAnswering(
      [&] {
        // SC_KEYMENU with VK_SPACE in lParam is how Alt+Space reaches the window; the post returns
        // at once, and pumping keeps this thread serving the menu's modal loop for up to 30000 ms.
        PostMessageW(window.hwnd(), WM_SYSCOMMAND, SC_KEYMENU, VK_SPACE);
        PumpUntil([&] { return done.load(); }, 30000);
      },
      [&](const SeenWindow& menu) {
        // The item may be refreshed while the menu opens: wait a while for it to turn grey.
        WaitUntil(
            [&] {
              // The system menu handle is fetched anew on every poll instead of being held from
              // before the menu opened.
              state = GetMenuState(GetSystemMenu(window.hwnd(), FALSE), SC_SIZE, MF_BYCOMMAND);
              return (state & MF_GRAYED) != 0;
            },
            3000);
        // WM_CANCELMODE is posted again on each poll until the menu window is hidden, using
        // WaitUntil's default wait.
        WaitUntil([&] {
          PostMessageW(window.hwnd(), WM_CANCELMODE, 0, 0);
          return !IsWindowVisible(menu.hwnd);
        });
        // Setting done ends the PumpUntil in the first callback.
        done = true;
      },
      {L"#32768"});
  // Exactly one window of the listed class must have been seen.
  ASSERT_EQ(log.windows.size(), 1u) << "the system menu did not open, or something else did";
  EXPECT_EQ(log.windows[0].className, L"#32768");
  EXPECT_NE(state & MF_GRAYED, 0u) << "the size item can be chosen in the open system menu";
}

TEST_F(Layout, ButtonsShowTheHandCursorAndTheOtherControlsTheirOwn) {
  // Every control enabled, as some of them are only during a conversion.
  for (HWND hwnd :
       {controls.clear, controls.save, controls.convert, controls.imageArea, controls.text, controls.stop}) {
    // The load button is left out since it is already enabled right after start.
    EnableWindow(hwnd, TRUE);
  }
  // With a null instance, LoadCursorW returns the shared system cursors, the same handles the
  // controls set, so handles can be compared directly.
  HCURSOR hand = LoadCursorW(nullptr, IDC_HAND);
  HCURSOR arrow = LoadCursorW(nullptr, IDC_ARROW);
  HCURSOR beam = LoadCursorW(nullptr, IDC_IBEAM);
  RECT client{};
  GetClientRect(window.hwnd(), &client);
  MapWindowPoints(window.hwnd(), nullptr, reinterpret_cast<POINT*>(&client), 2);
  struct Row {
    const char* name;
    POINT at;
    HCURSOR expected;
  };
  // The image area is probed 5 pixels in from its corner, away from the label at its centre; x 164
  // lies between load's right edge at 161 (8 + 153) and clear's left edge at 168.
  const Row rows[] = {
      {"load", Centre(controls.load), hand},
      {"clear", Centre(controls.clear), hand},
      {"save", Centre(controls.save), hand},
      {"convert", Centre(controls.convert), hand},
      {"stop", Centre(controls.stop), hand},
      {"no-image label", Centre(controls.noImageLabel), arrow},
      {"image area",
       {ScreenRect(controls.imageArea).left + 5, ScreenRect(controls.imageArea).top + 5},
       arrow},
      {"text area", Centre(controls.text), beam},
      {"progress bar", Centre(controls.progress), arrow},
      {"window between buttons", {client.left + 164, client.top + 20}, arrow},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Clearing the cursor first means any non-null cursor afterwards was set for this move, not
    // left over from the previous row.
    SetCursor(nullptr);
    MouseInput(row.at.x, row.at.y);
    ASSERT_TRUE(PumpUntil([] { return GetCursor() != nullptr; })) << "the pointer's move was not seen";
    EXPECT_EQ(GetCursor(), row.expected);
  }
}

TEST_F(Layout, ColoursOfTheWindowTheImageAreaTheLabelAndTheTextArea) {
  // Reading from the screen tests what is really drawn, overlaps and all, not what a control would
  // paint.
  auto clientPixel = [&](HWND hwnd, int x, int y) {
    POINT at{x, y};
    ClientToScreen(hwnd, &at);
    return ScreenPixel(at.x, at.y);
  };
  const COLORREF face = GetSysColor(COLOR_BTNFACE);
  const COLORREF paper = GetSysColor(COLOR_WINDOW);
  const COLORREF black = RGB(0, 0, 0);
  const COLORREF white = RGB(255, 255, 255);
  // If the two colours matched, the text-area checks could not tell the window colour from the
  // button face.
  ASSERT_NE(face, paper) << "the system colours must differ for this test";

  // Waits for the first paint before the exact readings below.
  EXPECT_TRUE(PumpUntil([&] { return clientPixel(window.hwnd(), 164, 20) == face; }));
  EXPECT_EQ(clientPixel(window.hwnd(), 164, 20), face) << "between the first two buttons";
  EXPECT_EQ(clientPixel(window.hwnd(), 4, 370), face) << "left of the stop button";
  EXPECT_EQ(clientPixel(controls.imageArea, 3, 3), black);
  EXPECT_EQ(clientPixel(controls.imageArea, 310, 310), black);
  // The text area keeps the window colour while disabled, and when enabled.
  EXPECT_EQ(clientPixel(controls.text, 20, 20), paper) << "disabled";
  EnableWindow(controls.text, TRUE);
  // Erasing and repainting forces the enabled look to be drawn before the pixel is read.
  InvalidateRect(controls.text, nullptr, TRUE);
  EXPECT_TRUE(PumpUntil([&] { return clientPixel(controls.text, 20, 20) == paper; })) << "enabled";

  // The label: white letters straight on black, centred across the area.
  const RECT label = ScreenRect(controls.noImageLabel);
  // The capture is row-major, one row of Width(label) pixels after another, matching the y * width
  // + x index below.
  const std::vector<COLORREF> pixels = CaptureScreen(label);
  int whites = 0;
  int others = 0;
  // minX starts at the width and maxX at -1 so the first white pixel sets both; with no white at
  // all, the count check fails too.
  int minX = Width(label);
  int maxX = -1;
  for (int y = 0; y < Height(label); ++y) {
    for (int x = 0; x < Width(label); ++x) {
      const COLORREF p = pixels[static_cast<size_t>(y) * Width(label) + x];
      if (p == white) {
        ++whites;
        minX = std::min(minX, x);
        maxX = std::max(maxX, x);
      } else if (p != black) {
        ++others;
      }
    }
  }
  EXPECT_GT(whites, 100) << "the text is not drawn in white";
  EXPECT_EQ(others, 0) << "the label's background is not the black of the area";
  // The middle of the white span must lie within 3 pixels of the label's middle: for a 313-pixel
  // label that middle is 156, and a span from 100 to 214 gives 157, which passes.
  EXPECT_NEAR((minX + maxX) / 2.0, (Width(label) - 1) / 2.0, 3.0) << "text from x " << minX << " to " << maxX;
}

TEST_F(Layout, TextAreaScrollsBothWaysNeverWrapsAndLimitsTyping) {
  const LONG style = GetWindowLongW(controls.text, GWL_STYLE);
  // ES_AUTOHSCROLL on a multiline edit turns word wrap off, which the one-line count below
  // confirms.
  for (LONG bit : {WS_HSCROLL, WS_VSCROLL, LONG{ES_MULTILINE}, LONG{ES_AUTOHSCROLL}, LONG{ES_OEMCONVERT}}) {
    EXPECT_EQ(style & bit, bit) << std::hex << bit;
  }
  EXPECT_EQ(style & ES_READONLY, 0);
  EXPECT_EQ(GetWindowLongW(controls.text, GWL_EXSTYLE) & WS_EX_CLIENTEDGE, WS_EX_CLIENTEDGE);
  EXPECT_EQ(SendMessageW(controls.text, EM_GETLIMITTEXT, 0, 0), 100000);

  EnableWindow(controls.text, TRUE);
  SetWindowTextA(controls.text, std::string(600, 'W').c_str());
  EXPECT_EQ(SendMessageW(controls.text, EM_GETLINECOUNT, 0, 0), 1) << "a long line was wrapped";

  // Typing stops at the limit; text put in by the program is kept whole.
  SetWindowTextA(controls.text, std::string(100000, 'a').c_str());
  SetFocus(controls.text);
  SendMessageW(controls.text, EM_SETSEL, 100000, 100000);
  // lParam 1 is a repeat count of one; at the limit the edit rejects the character, so the length
  // stays 100000.
  SendMessageW(controls.text, WM_CHAR, 'b', 1);
  EXPECT_EQ(GetWindowTextLengthW(controls.text), 100000);
  SetWindowTextA(controls.text, std::string(100050, 'c').c_str());
  EXPECT_EQ(GetWindowTextLengthW(controls.text), 100050);
}

// ---- The state right after start ----

using Start = MainWindowTest;

TEST_F(Start, OnlyTheLoadButtonIsEnabledAndHasTheFocus) {
  // View() must equal the expected picture-free state, in which only the load button is enabled.
  EXPECT_EQ(View(), MainWindowView::NoPicture());
  EXPECT_EQ(GetFocus(), controls.load);
  // Right-clicking or double-clicking the disabled image area does nothing.
  EXPECT_FALSE(IsWindowEnabled(controls.imageArea));
}

// ---- Tab and Shift+Tab ----

using Tab = MainWindowTest;

// Holds Shift down (or up) in this thread's key state, as GetKeyState reports it, while it lives.
class ShiftKey {
 public:
  // The destructor always releases Shift, so a failing case cannot leave it held for later tests.
  explicit ShiftKey(bool down) { Set(down); }
  ~ShiftKey() { Set(false); }
  ShiftKey(const ShiftKey&) = delete;
  ShiftKey& operator=(const ShiftKey&) = delete;

 private:
  // The whole array is read first so other keys keep their state; SetKeyboardState changes only
  // this thread's key state, which GetKeyState reads but the physical keyboard does not.
  static void Set(bool down) {
    BYTE keys[256] = {};
    GetKeyboardState(keys);
    // The high bit 0x80 marks a key as down; both the generic and the left Shift entries are set.
    keys[VK_SHIFT] = keys[VK_LSHIFT] = down ? 0x80 : 0;
    SetKeyboardState(keys);
  }
};

TEST_F(Tab, MovesAmongEnabledControlsInCreationOrderAndWrapsAround) {
  struct Case {
    const char* name;
    // Pointers to members let the table name controls without a fixture instance; they are
    // resolved with controls.* at run time.
    std::vector<HWND MainWindowControls::*> enabled;
    HWND MainWindowControls::*from;
    bool backwards;
    std::vector<HWND MainWindowControls::*> visits;
  };
  using W = MainWindowControls;
  // The image area is not listed, so every case leaves it as the fixture opened it.
  const std::vector<HWND W::*> all = {&W::load,    &W::clear, &W::save,
                                      &W::convert, &W::text,    &W::stop};
  const std::vector<HWND W::*> loaded = {&W::load, &W::clear, &W::convert};
  const std::vector<HWND W::*> converted = {&W::load, &W::clear, &W::save,
                                            &W::convert, &W::text};
  const Case cases[] = {
      {"right after start", {&W::load}, &W::load, false, {&W::load, &W::load}},
      {"right after start, backwards", {&W::load}, &W::load, true, {&W::load}},
      {"all enabled",
       all,
       &W::load,
       false,
       {&W::clear, &W::save, &W::convert, &W::text, &W::stop, &W::load}},
      {"all enabled, backwards",
       all,
       &W::load,
       true,
       {&W::stop, &W::text, &W::convert, &W::save, &W::clear, &W::load}},
      {"picture loaded", loaded, &W::load, false, {&W::clear, &W::convert, &W::load}},
      {"picture loaded, backwards",
       loaded,
       &W::load,
       true,
       {&W::convert, &W::clear, &W::load}},
      {"text converted, from the text area",
       converted,
       &W::text,
       false,
       {&W::load, &W::clear, &W::save}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Disabling everything first stops one case's enabled set from leaking into the next.
    for (HWND W::*control : all) EnableWindow(controls.*control, FALSE);
    for (HWND W::*control : c.enabled) EnableWindow(controls.*control, TRUE);
    SetFocus(controls.*c.from);
    ASSERT_EQ(GetFocus(), controls.*c.from);
    // Shift stays down for all presses in the case and is released when the iteration's scope
    // ends.
    const ShiftKey shift(c.backwards);
    for (size_t i = 0; i < c.visits.size(); ++i) {
      // The key is posted, not sent, so it reaches the focus only through the pump, as a real
      // press would; lParam holds a repeat count of 1 and scan code 0x0F in bits 16 to 23.
      PostMessageW(GetFocus(), WM_KEYDOWN, VK_TAB, 0x000F0001);
      Pump();
      EXPECT_EQ(GetFocus(), controls.*c.visits[i]) << "after Tab number " << i + 1;
    }
  }
}

TEST_F(Tab, IsNeverTypedIntoTheTextArea) {
  // Enabling the stop button gives Tab somewhere to go after the text area, so both the edit's
  // contents and where the focus lands can be checked.
  EnableWindow(controls.text, TRUE);
  EnableWindow(controls.stop, TRUE);
  SetFocus(controls.text);
  PostMessageW(controls.text, WM_KEYDOWN, VK_TAB, 0x000F0001);
  Pump();
  EXPECT_EQ(EditText(controls.text), L"");
  EXPECT_EQ(GetFocus(), controls.stop);
}

}  // namespace
}  // namespace ty::testing
