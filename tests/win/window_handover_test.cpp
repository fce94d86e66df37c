// The hand-over of a finished run's text to the text area: the text area takes it in one step and
// answers nothing meanwhile, so the window must not offer to stop, and shows the wait cursor.

#include <gtest/gtest.h>
// clang-format off
#include <windows.h>
#include <commctrl.h>
// clang-format on

#include <string>

#include "tests/win/pictures.h"
#include "tests/win/window_fixture.h"

namespace ty::testing {
namespace {

constexpr wchar_t kWaiting[] = L"Соблюдайте тишину! Идёт преобразование...";

struct HandOverSeen {
  HWND stop = nullptr;
  bool seen = false;
  bool stopEnabled = true;
  bool waitCursor = false;
  RunPhase phase = RunPhase::kNoPicture;
  const MainWindow* window = nullptr;
};

LRESULT CALLBACK WatchHandOver(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR data) {
  if (msg == WM_SETTEXT && lParam) {
    const std::wstring text = reinterpret_cast<const wchar_t*>(lParam);
    auto* seen = reinterpret_cast<HandOverSeen*>(data);
    if (!text.empty() && text != kWaiting) {
      seen->seen = true;
      seen->stopEnabled = IsWindowEnabled(seen->stop) != FALSE;
      seen->waitCursor = GetCursor() == LoadCursorW(nullptr, IDC_WAIT);
      seen->phase = seen->window->Phase();
    }
  }
  return DefSubclassProc(hwnd, msg, wParam, lParam);
}

class HandOver : public MainWindowTest {};

TEST_F(HandOver, StopIsOffAndTheWaitCursorShowsUntilTheTextIsIn) {
  LoadOrFail(WriteQuadrantPicture(folder, 60, 40));
  // The pointer over the text area, as a user's waiting for the text.
  const RECT area = ScreenRect(controls.text);
  MouseInput((area.left + area.right) / 2, (area.top + area.bottom) / 2);
  ASSERT_TRUE(PumpUntil([&] { return GetCursor() == LoadCursorW(nullptr, IDC_IBEAM) ||
                                     GetCursor() == LoadCursorW(nullptr, IDC_ARROW); }, 3000));
  HandOverSeen seen;
  seen.stop = controls.stop;
  seen.window = &window;
  ASSERT_TRUE(SetWindowSubclass(controls.text, WatchHandOver, 1, reinterpret_cast<DWORD_PTR>(&seen)));
  window.ConvertClick();
  RemoveWindowSubclass(controls.text, WatchHandOver, 1);
  ASSERT_TRUE(seen.seen) << "the text never went into the text area";
  EXPECT_FALSE(seen.stopEnabled) << "the stop button looked usable while the text area was busy";
  EXPECT_TRUE(seen.waitCursor) << "no wait cursor during the hand-over";
  EXPECT_EQ(seen.phase, RunPhase::kRunning) << "the end-of-run states came before the text";
  // Then the end-of-run states as ever, and the pointer no longer waits.
  EXPECT_EQ(window.Phase(), RunPhase::kConverted);
  EXPECT_FALSE(IsWindowEnabled(controls.stop));
  EXPECT_TRUE(IsWindowEnabled(controls.save));
  EXPECT_NE(GetCursor(), LoadCursorW(nullptr, IDC_WAIT));
}

}  // namespace
}  // namespace ty::testing
