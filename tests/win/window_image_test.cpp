// The picture in the main window: loading it through the open dialog, refusing files, scrolling
// it, and clearing it.

#include <windows.h>
// after windows.h
#include <commctrl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

#include "tests/win/keys.h"
#include "tests/win/pictures.h"
#include "tests/win/window_fixture.h"

namespace ty::testing {
namespace {

constexpr wchar_t kRefusedText[] = L"Файл повреждён или не является точечным изображением!";
constexpr int kView = 313;  // the image area's side

// The widths of the vertical and the height of the horizontal scroll bar.
int BarWidth() { return GetSystemMetrics(SM_CXVSCROLL); }
int BarHeight() { return GetSystemMetrics(SM_CYHSCROLL); }

SCROLLINFO ScrollInfo(HWND hwnd, int bar) {
  SCROLLINFO si{};
  si.cbSize = sizeof si;
  si.fMask = SIF_ALL;
  GetScrollInfo(hwnd, bar, &si);
  return si;
}

class PictureTest : public MainWindowTest {
 protected:
  // As a finished conversion leaves the window: text shown and editable, saving possible, the
  // progress bar moved.
  void PretendConverted() {
    SetWindowTextA(controls.text, "@@##\r\n##@@");
    EnableWindow(controls.text, TRUE);
    EnableWindow(controls.save, TRUE);
    SendMessageW(controls.progress, PBM_SETPOS, 40, 0);
  }

  // Picks a picture file as the user would in the open dialog.
  void LoadPicture(int width, int height) { LoadOrFail(WriteQuadrantPicture(folder, width, height)); }

  void Scroll(int bar, int request) {
    SendMessageW(controls.imageArea, bar == SB_HORZ ? WM_HSCROLL : WM_VSCROLL, MAKEWPARAM(request, 0), 0);
    Pump();
  }

  // Where the view is: minus the surface's offset.
  POINT Offset() const {
    const RECT r = RectInParent(controls.surface);
    return POINT{-r.left, -r.top};
  }
};

// ---- Loading ----

using Loading = PictureTest;

TEST_F(Loading, PictureGivesTheSurfaceItsSizeAndResetsTheConversion) {
  LoadPicture(100, 50);
  EXPECT_EQ(View(), MainWindowView::Loaded(100, 50));

  PretendConverted();
  LoadPicture(120, 80);
  EXPECT_EQ(View(), MainWindowView::Loaded(120, 80)) << "the earlier text must go";
}

TEST_F(Loading, RefusedFileShowsTheMessageAndChangesNothing) {
  // A valid picture held open without sharing, so that it cannot be read.
  const std::wstring locked = WriteQuadrantPicture(folder, 30, 30);
  HANDLE holder = CreateFileW(locked.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(holder, INVALID_HANDLE_VALUE);
  BmpFields zeroWidth;
  zeroWidth.width = 0;
  zeroWidth.height = 5;
  ASSERT_TRUE(WriteWholeFile(folder.File(L"zero-width.bmp"), WriteBmp(zeroWidth, {}, {})));
  ASSERT_TRUE(WriteWholeFile(folder.File(L"short.bmp"), std::vector<uint8_t>{'B', 'M', 0, 0, 0, 0, 0}));

  struct Case {
    const char* name;
    std::wstring path;
  };
  const Case cases[] = {
      {"a PNG named .bmp", TestDataFile(L"pictures\\png-named.bmp")},
      {"a picture 0 pixels wide", folder.File(L"zero-width.bmp")},
      {"a file of 7 bytes", folder.File(L"short.bmp")},
      {"a file that cannot be opened", locked},
  };
  LoadPicture(100, 50);
  PretendConverted();
  const MainWindowView before = View();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_NE(GetFileAttributesW(c.path.c_str()), INVALID_FILE_ATTRIBUTES);
    const std::vector<std::wstring> messages = Load(c.path);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(Utf8(messages[0]), Utf8(kRefusedText));
    const DialogCall message = dialogs.Of(DialogCall::Kind::kMessage).at(0);
    EXPECT_EQ(message.icon, ui::MessageIcon::kError);
    EXPECT_EQ(message.owner, window.hwnd());
    EXPECT_EQ(View(), before);
  }
  CloseHandle(holder);
}

TEST_F(Loading, CancellingTheDialogChangesNothing) {
  const MainWindowView start = View();
  EXPECT_TRUE(Load(std::nullopt).empty());
  EXPECT_EQ(View(), start) << "without a picture";

  LoadPicture(100, 50);
  PretendConverted();
  const MainWindowView converted = View();
  EXPECT_TRUE(Load(std::nullopt).empty());
  EXPECT_EQ(View(), converted) << "with a picture and its text";
}

// ---- Scrolling ----

using Scrolling = PictureTest;

TEST_F(Scrolling, BarsAppearOnlyForWhatDoesNotFit) {
  struct Case {
    int width, height;
    bool hBar, vBar;
  };
  const Case cases[] = {
      {100, 50, false, false},
      {313, 313, false, false},
      {314, 313, true, true},  // the horizontal bar takes height, so the vertical one is needed too
      {313, 314, true, true},
      {400, 100, true, false},
      {100, 400, false, true},
      {400, kView - BarHeight(), true, false},  // exactly fills what the horizontal bar leaves
      {400, kView - BarHeight() + 1, true, true},
      {1000, 700, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
    LoadPicture(c.width, c.height);
    MainWindowView expected = MainWindowView::Loaded(c.width, c.height);
    expected.horizontalBar = c.hBar;
    expected.verticalBar = c.vBar;
    EXPECT_EQ(View(), expected);

    const int visibleWidth = kView - (c.vBar ? BarWidth() : 0);
    const int visibleHeight = kView - (c.hBar ? BarHeight() : 0);
    RECT client{};
    GetClientRect(controls.imageArea, &client);
    EXPECT_EQ(client.right, visibleWidth);
    EXPECT_EQ(client.bottom, visibleHeight);
    if (c.hBar) {
      const SCROLLINFO h = ScrollInfo(controls.imageArea, SB_HORZ);
      EXPECT_EQ(h.nMin, 0);
      EXPECT_EQ(h.nMax, c.width - 1);
      EXPECT_EQ(h.nPage, static_cast<UINT>(visibleWidth));
      EXPECT_EQ(h.nPos, 0);
    }
    if (c.vBar) {
      const SCROLLINFO v = ScrollInfo(controls.imageArea, SB_VERT);
      EXPECT_EQ(v.nMin, 0);
      EXPECT_EQ(v.nMax, c.height - 1);
      EXPECT_EQ(v.nPage, static_cast<UINT>(visibleHeight));
      EXPECT_EQ(v.nPos, 0);
    }
  }
}

TEST_F(Scrolling, ArrowsPagesAndEndsMoveThePicture) {
  constexpr int kWidth = 1000;
  constexpr int kHeight = 700;
  LoadPicture(kWidth, kHeight);
  const int pageX = kView - BarWidth();
  const int pageY = kView - BarHeight();
  const int endX = kWidth - pageX;
  const int endY = kHeight - pageY;
  struct Step {
    int bar;
    int request;
    int expected;
  };
  const Step steps[] = {
      {SB_HORZ, SB_LINEDOWN, 16},   {SB_HORZ, SB_LINEDOWN, 32},
      {SB_HORZ, SB_LINEUP, 16},     {SB_HORZ, SB_PAGEDOWN, 16 + pageX},
      {SB_HORZ, SB_PAGEUP, 16},     {SB_HORZ, SB_LINEUP, 0},
      {SB_HORZ, SB_LINEUP, 0},      {SB_HORZ, SB_PAGEUP, 0},
      {SB_HORZ, SB_BOTTOM, endX},   {SB_HORZ, SB_LINEDOWN, endX},
      {SB_HORZ, SB_PAGEDOWN, endX}, {SB_HORZ, SB_PAGEUP, endX - pageX},
      {SB_VERT, SB_LINEDOWN, 16},   {SB_VERT, SB_PAGEDOWN, 16 + pageY},
      {SB_VERT, SB_BOTTOM, endY},   {SB_VERT, SB_LINEDOWN, endY},
      {SB_HORZ, SB_TOP, 0},         {SB_VERT, SB_LINEUP, endY - 16},
      {SB_VERT, SB_TOP, 0},
  };
  POINT expected{0, 0};
  for (size_t i = 0; i < std::size(steps); ++i) {
    const Step& s = steps[i];
    SCOPED_TRACE("step " + std::to_string(i + 1));
    Scroll(s.bar, s.request);
    (s.bar == SB_HORZ ? expected.x : expected.y) = s.expected;
    EXPECT_EQ(ScrollInfo(controls.imageArea, s.bar).nPos, s.expected);
    EXPECT_EQ(Offset().x, expected.x);
    EXPECT_EQ(Offset().y, expected.y);
  }
  EXPECT_EQ(Width(RectInParent(controls.surface)), kWidth);
  EXPECT_EQ(Height(RectInParent(controls.surface)), kHeight);
}

TEST_F(Scrolling, TheMouseOnTheBarMovesThePicture) {
  LoadPicture(1000, 700);
  SCROLLBARINFO bar{};
  bar.cbSize = sizeof bar;
  ASSERT_TRUE(GetScrollBarInfo(controls.imageArea, OBJID_HSCROLL, &bar));
  const int y = (bar.rcScrollBar.top + bar.rcScrollBar.bottom) / 2;

  // One click on the right arrow (as wide as the system's horizontal scroll-bar arrows).
  const int arrowX = bar.rcScrollBar.right - GetSystemMetrics(SM_CXHSCROLL) / 2 - 1;
  MouseInput(arrowX, y);
  MouseInput(arrowX, y, MOUSEEVENTF_LEFTDOWN);
  MouseInput(arrowX, y, MOUSEEVENTF_LEFTUP);
  EXPECT_TRUE(PumpUntil([&] { return Offset().x != 0; }));
  EXPECT_EQ(Offset().x, 16);
  EXPECT_EQ(ScrollInfo(controls.imageArea, SB_HORZ).nPos, 16);

  // Dragging the thumb: another thread moves the mouse and watches the picture while the button
  // is still down; this thread runs the drag.
  ASSERT_TRUE(GetScrollBarInfo(controls.imageArea, OBJID_HSCROLL, &bar));
  const int thumbX = bar.rcScrollBar.left + (bar.xyThumbTop + bar.xyThumbBottom) / 2;
  std::atomic<bool> released{false};
  int offsetWhileDragging = 0;
  std::thread mouse([&] {
    MouseInput(thumbX, y);
    MouseInput(thumbX, y, MOUSEEVENTF_LEFTDOWN);
    for (int dx = 10; dx <= 80; dx += 10) MouseInput(thumbX + dx, y);
    WaitUntil([&] { return -RectInParent(controls.surface).left > 16 + 40; });
    offsetWhileDragging = -RectInParent(controls.surface).left;
    MouseInput(thumbX + 80, y, MOUSEEVENTF_LEFTUP);
    released = true;
  });
  PumpUntil([&] { return released.load(); }, 30000);
  mouse.join();
  PumpUntil([] { return HIWORD(GetQueueStatus(QS_INPUT)) == 0; });
  EXPECT_GT(offsetWhileDragging, 16 + 40) << "the picture did not follow the thumb";
  EXPECT_EQ(Offset().x, offsetWhileDragging) << "the picture moved on after the release";
  EXPECT_EQ(ScrollInfo(controls.imageArea, SB_HORZ).nPos, Offset().x);
  EXPECT_EQ(Offset().y, 0);
}

TEST_F(Scrolling, NewPictureKeepsTheOffsetAsFarAsItsSizeAllows) {
  const int pageX = kView - BarWidth();
  const int pageY = kView - BarHeight();
  struct Case {
    const char* name;
    int arrowsRight, arrowsDown;  // -1: to the end
    SIZE next;
    POINT expected;
    bool hBar, vBar;
  };
  const Case cases[] = {
      {"smaller, still scrolling both ways", -1, -1, {600, 500}, {600 - pageX, 500 - pageY}, true, true},
      {"larger", 6, 3, {800, 800}, {96, 48}, true, true},
      {"only wider than the view", -1, -1, {1000, 200}, {1000 - kView, 0}, true, false},
      {"small enough to fit", -1, -1, {200, 200}, {0, 0}, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LoadPicture(1000, 1000);
    Scroll(SB_HORZ, SB_TOP);
    Scroll(SB_VERT, SB_TOP);
    if (c.arrowsRight < 0) Scroll(SB_HORZ, SB_BOTTOM);
    for (int i = 0; i < c.arrowsRight; ++i) Scroll(SB_HORZ, SB_LINEDOWN);
    if (c.arrowsDown < 0) Scroll(SB_VERT, SB_BOTTOM);
    for (int i = 0; i < c.arrowsDown; ++i) Scroll(SB_VERT, SB_LINEDOWN);

    LoadPicture(c.next.cx, c.next.cy);
    MainWindowView expected = MainWindowView::Loaded(c.next.cx, c.next.cy);
    OffsetRect(&expected.surface, -c.expected.x, -c.expected.y);
    expected.horizontalBar = c.hBar;
    expected.verticalBar = c.vBar;
    EXPECT_EQ(View(), expected);
    if (c.hBar) {
      EXPECT_EQ(ScrollInfo(controls.imageArea, SB_HORZ).nPos, c.expected.x);
    }
    if (c.vBar) {
      EXPECT_EQ(ScrollInfo(controls.imageArea, SB_VERT).nPos, c.expected.y);
    }
  }
}

// ---- Clearing ----

using Clearing = PictureTest;

TEST_F(Clearing, ScrolledPictureGivesWayToTheBlackSquareAtTheCorner) {
  LoadPicture(1000, 1000);
  PretendConverted();
  Scroll(SB_HORZ, SB_BOTTOM);
  Scroll(SB_VERT, SB_BOTTOM);
  ASSERT_NE(Offset().x, 0);

  window.ClearImageClick();
  Pump();
  EXPECT_EQ(View(), MainWindowView::NoPicture());
  RECT client{};
  GetClientRect(controls.imageArea, &client);
  EXPECT_EQ(client.right, kView);
  EXPECT_EQ(client.bottom, kView);

  // On screen: black everywhere but the white letters of the label.
  const RECT area = ScreenRect(controls.imageArea);
  auto coloured = [&] {
    int count = 0;
    for (COLORREF p : CaptureScreen(area)) count += p != RGB(0, 0, 0) && p != RGB(255, 255, 255);
    return count;
  };
  EXPECT_TRUE(PumpUntil([&] { return coloured() == 0; }));
  EXPECT_EQ(coloured(), 0) << "pixels of the old picture remain";
}

TEST_F(Clearing, TheStripUnderTheNoPictureLabelIsPaintedBlack) {
  LoadPicture(313, 313);
  window.ClearImage();
  Pump();
  ASSERT_TRUE(IsWindowVisible(controls.noImageLabel));
  // Whatever was on the screen under the label (a picture shown before, another window) must not
  // stay: the strip is stained red, then the surface and its label are painted again.
  HDC dc = GetDCEx(controls.surface, nullptr, DCX_CACHE);
  RECT all;
  GetClientRect(controls.surface, &all);
  HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
  FillRect(dc, &all, red);
  DeleteObject(red);
  ReleaseDC(controls.surface, dc);
  RedrawWindow(controls.surface, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
  Pump();
  const RECT strip = ScreenRect(controls.noImageLabel);
  ASSERT_EQ(Width(strip), MainWindow::kBlankPictureSize);
  auto countOf = [&](bool (*kind)(COLORREF)) {
    size_t n = 0;
    for (COLORREF p : CaptureScreen(strip)) n += kind(p);
    return n;
  };
  auto isRed = [](COLORREF p) { return GetRValue(p) > 128 && GetGValue(p) < 100 && GetBValue(p) < 100; };
  auto isBlack = [](COLORREF p) { return p == RGB(0, 0, 0); };
  EXPECT_TRUE(PumpUntil([&] { return countOf(isRed) == 0; }, 3000)) << countOf(isRed) << " red pixels stayed";
  // The letters are white; everything else in the strip is black.
  EXPECT_GT(countOf(isBlack), static_cast<size_t>(Width(strip) * Height(strip)) / 2);
}

TEST_F(Clearing, TheFocusOfTheDisabledClearButtonGoesToTheFirstControlThatCanTakeIt) {
  LoadPicture(100, 50);
  SetFocus(controls.clear);
  ASSERT_EQ(GetFocus(), controls.clear);
  PressKey('D', {VK_CONTROL});
  ASSERT_TRUE(PumpUntil([&] { return IsWindowVisible(controls.noImageLabel); }, 5000)) << "Ctrl+D did not clear";
  EXPECT_EQ(GetFocus(), controls.load);
  PressKey(VK_TAB);
  Pump();
  EXPECT_EQ(GetFocus(), controls.load) << "Tab has only the load button to go to";
}

TEST_F(Clearing, WithTheQuestionOnOnlyYesClears) {
  AppOptions options = window.Options();
  options.ShowDelImage = true;
  window.ApplyOptions(options);
  for (bool yes : {false, true}) {
    SCOPED_TRACE(yes ? "yes" : "no");
    LoadPicture(100, 50);
    PretendConverted();
    const MainWindowView before = View();
    dialogs.ClearCalls();
    dialogs.answers = {yes};
    window.ClearImageClick();
    Pump();
    ASSERT_EQ(dialogs.calls.size(), 1u);
    EXPECT_EQ(dialogs.calls[0].kind, DialogCall::Kind::kQuestion);
    EXPECT_EQ(Utf8(dialogs.calls[0].text), "Очистить изображение?");
    EXPECT_EQ(dialogs.calls[0].owner, window.hwnd());
    EXPECT_EQ(View(), yes ? MainWindowView::NoPicture() : before);
  }
}

TEST_F(Clearing, WithTheQuestionOffClearsAtOnce) {
  LoadPicture(100, 50);
  dialogs.ClearCalls();
  window.ClearImageClick();
  Pump();
  EXPECT_TRUE(dialogs.calls.empty());
  EXPECT_EQ(View(), MainWindowView::NoPicture());
}

}  // namespace
}  // namespace ty::testing
