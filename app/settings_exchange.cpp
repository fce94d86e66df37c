// TY.ini beside TY.exe, exchanged with both windows, and the settings the main window holds and
// gives the settings window to edit.

#include "app/main_window.h"
#include "core/settings_file.h"
#include "win/profile_file.h"

namespace ty {

void MainWindow::ExchangeSettings(bool write) {
  ProfileFile profile(settingsFile_);
  if (write) {
    WriteSettings(profile, options_, settings_);
    return;
  }
  AppOptions options = options_;
  ConversionSettings settings = settings_;
  ReadSettings(profile, options, settings);
  ApplyOptions(options);
  UseSettings(settings);
}

void MainWindow::UseSettings(const ConversionSettings& settings) {
  settings_ = settings;
  SelectFirstItemOutsideLists(settings_);
  settingsWindow_.Edit(settings_);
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
  // The whole transparency value is kept and written back; only its low byte is applied.
  const uint8_t alpha = TranspAlpha(options.TranspValue);
  opacity_.Set(hwnd(), alpha);
  if (owned) settingsWindow_.SetOpacity(alpha);
}

}  // namespace ty
