#pragma once
// The main window made in the test process, shown and painted, its messages processed by the
// program's own message processing (message filters included). Its questions, messages and file
// dialogs are answered by the stand-in `dialogs`.

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "app/main_window.h"
#include "tests/win/dialog_watcher.h"
#include "tests/win/driver.h"
#include "tests/win/main_window_view.h"
#include "tests/win/scripted_dialogs.h"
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
  // cancelled); the messages it gave, as texts.
  std::vector<std::wstring> Load(const std::optional<std::wstring>& path) {
    dialogs.ClearCalls();
    dialogs.path = path;
    window.LoadImageClick();
    Pump();
    EXPECT_EQ(dialogs.Count(DialogCall::Kind::kOpenPath), 1u);
    std::vector<std::wstring> messages;
    for (const DialogCall& c : dialogs.Of(DialogCall::Kind::kMessage)) messages.push_back(c.text);
    return messages;
  }

  // Loads a file that must load without any message.
  void LoadOrFail(const std::wstring& path) {
    ASSERT_FALSE(path.empty());
    const std::vector<std::wstring> messages = Load(path);
    ASSERT_TRUE(messages.empty()) << Utf8(messages.front());
  }

  // Keeps the scan on its slower path (a symbol of two bytes), so that a long picture's run passes
  // through its message processing many times however fast the machine is.
  void UseSlowScan() {
    ConversionSettings slow = window.CurrentSettings();
    slow.palette[0].Symbol = "ab";
    window.UseSettings(slow);
  }

  TempFolder folder;
  ScriptedDialogs dialogs;
  MainWindow window{dialogs};
  MainWindowControls controls;
};

}  // namespace ty::testing
