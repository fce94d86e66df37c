// TY.ini beside TY.exe, exchanged with both windows.

#include "app/main_window.h"
#include "core/settings_file.h"
#include "settings/profile_file.h"

namespace ty {

void MainWindow::ExchangeSettings(bool write) {
  ProfileFile profile(SettingsFile);
  AppOptions options;
  options.StayOnTop = stayOnTop_;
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
  // Some window managers (Wine's among them) refuse to put a window above the others while it
  // owns a window; the settings window is let go of for that moment. The value applied is kept
  // and written back, whatever the system made of it.
  stayOnTop_ = options.StayOnTop;
  HWND owned = settingsWindow ? settingsWindow->hwnd() : nullptr;
  if (owned) SetWindowLongPtrW(owned, GWLP_HWNDPARENT, 0);
  ui::SetStayOnTop(hwnd(), options.StayOnTop);
  if (owned) ui::SetStayOnTop(owned, options.StayOnTop);
  if (owned) SetWindowLongPtrW(owned, GWLP_HWNDPARENT, reinterpret_cast<LONG_PTR>(hwnd()));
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
    settingsWindow->transparency.Set(settingsWindow->hwnd(), options.TranspValue);
    settingsWindow->LoadSettings(settings);
  }
}

}  // namespace ty
