#pragma once
// The main window made in the test process, shown and painted, its messages processed by the
// program's own message processing (message filters included).

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "app/main_window.h"
#include "tests/win/driver.h"
#include "tests/win/main_window_view.h"
#include "ui/message_loop.h"

namespace ty::testing {

class MainWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(window.Create());
    ShowWindow(window.hwnd(), SW_SHOWNORMAL);
    SetForegroundWindow(window.hwnd());
    UpdateWindow(window.hwnd());
    Pump();
    controls = MainWindowControls::Of(window.hwnd());
    ASSERT_TRUE(controls.complete());
  }

  static void Pump() { ui::ProcessPendingMessages(); }

  // Processes messages until the condition holds or the timeout passes; the condition's last value.
  static bool PumpUntil(const std::function<bool()>& condition, DWORD timeoutMs = 10000) {
    return WaitUntil(
        [&] {
          Pump();
          return condition();
        },
        timeoutMs);
  }

  MainWindowView View() const { return MainWindowView::Of(controls); }

  // A click on "Загрузить изображение..." answered with the path in the open dialog (none:
  // cancelled) and OK in any message box.
  ModalLog Load(const std::optional<std::wstring>& path) {
    ModalAnswers answers;
    answers.file = path;
    ModalLog log = CallAnsweringDialogs([&] { window.LoadImageClick(); }, answers);
    Pump();
    EXPECT_FALSE(log.timedOut);
    EXPECT_FALSE(log.fileNameRefused);
    EXPECT_EQ(log.fileDialogs, 1);
    return log;
  }

  // Loads a file that must load without any message.
  void LoadOrFail(const std::wstring& path) {
    ASSERT_FALSE(path.empty());
    ModalLog log = Load(path);
    ASSERT_TRUE(log.messageBoxes.empty()) << Utf8(log.messageBoxes.front().text);
  }

  TempFolder folder;
  MainWindow window;
  MainWindowControls controls;
};

}  // namespace ty::testing
