// TY.ini beside TY.exe, exchanged with both windows.

#include "app/main_window.h"
#include "core/settings_file.h"
#include "settings/profile_file.h"

namespace ty {

void MainWindow::ExchangeSettings(bool write) {
  ProfileFile profile(SettingsFile);
  AppOptions options;
  options.StayOnTop = ui::IsStayOnTop(hwnd());
  options.TranspValue = transparency_.value();
  options.ShowDelImage = ShowDelImage;
  options.ShowStartConv = ShowStartConv;
  options.ShowStopConv = ShowStopConv;
  options.ShowAfterConv = ShowAfterConv;
  options.ShowFullExit = ShowFullExit;
  options.SetFlashWin = SetFlashWin;
  options.SetFocAftConv = SetFocAftConv;
  options.ShowParWinErr = ShowParWinErr;
  ConversionSettings settings = CurrentSettings();

  if (write) {
    WriteSettings(profile, options, settings);
    return;
  }
  ReadSettings(profile, options, settings);
  ui::SetStayOnTop(hwnd(), options.StayOnTop);
  transparency_.Set(hwnd(), options.TranspValue);
  ShowDelImage = options.ShowDelImage;
  ShowStartConv = options.ShowStartConv;
  ShowStopConv = options.ShowStopConv;
  ShowAfterConv = options.ShowAfterConv;
  ShowFullExit = options.ShowFullExit;
  SetFlashWin = options.SetFlashWin;
  SetFocAftConv = options.SetFocAftConv;
  ShowParWinErr = options.ShowParWinErr;
  if (settingsWindow) {
    ui::SetStayOnTop(settingsWindow->hwnd(), options.StayOnTop);
    settingsWindow->transparency.Set(settingsWindow->hwnd(), options.TranspValue);
    settingsWindow->LoadSettings(settings);
  }
}

}  // namespace ty
