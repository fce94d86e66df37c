// TY.ini beside TY.exe, exchanged with both windows.

#include "app/main_window.h"
#include "core/settings_file.h"
#include "win/profile_file.h"

namespace ty {

void MainWindow::ExchangeSettings(bool write) {
  ProfileFile profile(settingsFile_);
  if (write) {
    WriteSettings(profile, options_, CurrentSettings());
    return;
  }
  AppOptions options = options_;
  ConversionSettings settings = CurrentSettings();
  ReadSettings(profile, options, settings);
  ApplyOptions(options);
  settingsWindow_.LoadSettings(settings);
}

void MainWindow::ApplyOptions(const AppOptions& options) {
  options_ = options;
  // Some window managers (Wine's among them) refuse to put a window above the others while it
  // owns a window; the settings window is let go of for that moment. The value applied is kept
  // and written back, whatever the system made of it.
  HWND owned = settingsWindow_.hwnd();
  if (owned) SetWindowLongPtrW(owned, GWLP_HWNDPARENT, 0);
  ui::SetStayOnTop(hwnd(), options.StayOnTop);
  if (owned) ui::SetStayOnTop(owned, options.StayOnTop);
  if (owned) SetWindowLongPtrW(owned, GWLP_HWNDPARENT, reinterpret_cast<LONG_PTR>(hwnd()));
  transparency_.Set(hwnd(), options.TranspValue);
  if (owned) settingsWindow_.transparency.Set(owned, options.TranspValue);
}

}  // namespace ty
