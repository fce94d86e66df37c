#pragma once
// The main window made in the test process, shown and painted, its messages processed by the
// program's own message processing (message filters included). Its questions, messages and file
// dialogs are answered by the stand-in `dialogs`.

#include <gtest/gtest.h>
#include <windows.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/main_window.h"
#include "tests/win/dialog_watcher.h"
#include "tests/win/driver.h"
#include "tests/win/main_window_view.h"
#include "tests/win/scripted_dialogs.h"

namespace ty::testing {

class MainWindowTest : public ::testing::Test {
 protected:
  void SetUp() override;

  static void Pump();
  // Processes messages until the condition holds or the timeout passes; the condition's last value.
  static bool PumpUntil(const std::function<bool()>& condition, DWORD timeoutMs = 10000);

  MainWindowView View() const { return MainWindowView::Of(controls); }

  // A click on "Загрузить изображение..." answered with the path in the open dialog (none:
  // cancelled); the messages it gave, as texts.
  std::vector<std::wstring> Load(const std::optional<std::wstring>& path);
  // Loads a file that must load without any message.
  void LoadOrFail(const std::wstring& path);

  // Keeps the scan on its slower path (a symbol of two bytes), so that a long picture's run passes
  // through its message processing many times however fast the machine is.
  void UseSlowScan();

  TempFolder folder;
  ScriptedDialogs dialogs;
  MainWindow window{dialogs};
  MainWindowControls controls;
};

}  // namespace ty::testing
