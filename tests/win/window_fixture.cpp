#include "tests/win/window_fixture.h"

#include "ui/message_loop.h"

namespace ty::testing {

void MainWindowTest::SetUp() {
  ASSERT_TRUE(window.Create());
  ShowWindow(window.hwnd(), SW_SHOWNORMAL);
  SetForegroundWindow(window.hwnd());
  UpdateWindow(window.hwnd());
  Pump();
  controls = MainWindowControls::Of(window.hwnd());
  ASSERT_TRUE(controls.complete());
}

void MainWindowTest::Pump() { ui::ProcessPendingMessages(); }

bool MainWindowTest::PumpUntil(const std::function<bool()>& condition, DWORD timeoutMs) {
  return WaitUntil(
      [&] {
        Pump();
        return condition();
      },
      timeoutMs);
}

std::vector<std::wstring> MainWindowTest::Load(const std::optional<std::wstring>& path) {
  dialogs.ClearCalls();
  dialogs.path = path;
  window.LoadImageClick();
  Pump();
  EXPECT_EQ(dialogs.Count(DialogCall::Kind::kOpenPath), 1u);
  std::vector<std::wstring> messages;
  for (const DialogCall& c : dialogs.Of(DialogCall::Kind::kMessage)) messages.push_back(c.text);
  return messages;
}

void MainWindowTest::LoadOrFail(const std::wstring& path) {
  ASSERT_FALSE(path.empty());
  const std::vector<std::wstring> messages = Load(path);
  ASSERT_TRUE(messages.empty()) << Utf8(messages.front());
}

void MainWindowTest::UseSlowScan() {
  ConversionSettings slow = window.CurrentSettings();
  slow.palette[0].Symbol = "ab";
  window.UseSettings(slow);
}

}  // namespace ty::testing
