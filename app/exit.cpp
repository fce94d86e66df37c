// The way out: the close request, the end of the session, and the steps before the program ends.

#include "app/main_window.h"
#include "app/messages.h"
#include "win/process.h"

namespace ty {

bool MainWindow::ConfirmExit() {
  if (options_.ShowFullExit && PictureLoaded()) {
    const bool yes = dialogs_.Ask(hwnd(), kExitQuestion);
    if (yes) PrepareExit();
    TrimWorkingSet();
    return yes;
  }
  PrepareExit();
  return true;
}

void MainWindow::PrepareExit() {
  if (phase_ == RunPhase::kRunning) {
    // Stopped as the stop command stops it: a session end that is then cancelled leaves the window
    // as any stopped run does.
    StopConversion();
  } else {
    stopRequested_ = true;
    ++stopCount_;
  }
  ExchangeSettings(true);
  // A session end that is agreed to can still be cancelled: the picture then stays until
  // WM_ENDSESSION says the session really ends.
  if (!inSessionQuery_) ReleasePicture();
}

}  // namespace ty
