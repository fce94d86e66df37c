// Converting the picture into text, stopping a run, and the phases of the controls around it.

#include "app/main_window.h"

#include <commctrl.h>

#include <memory>
#include <string>

#include "app/messages.h"
#include "core/conversion.h"
#include "core/scan.h"
#include "ui/control.h"
#include "ui/message_loop.h"
#include "win/process.h"

namespace ty {

namespace {

// How many of the scan's message-processing points pass between two looks at the clock; a
// look costs a fraction of a microsecond, the points in between a few nanoseconds each.
constexpr uint32_t kPointsPerClockCheck = 4096;
// How often the queue is really emptied during a run: often enough for a stop or a repaint to
// take effect at once, rarely enough that a conversion spends almost no time on it.
constexpr double kMessageIntervalSeconds = 0.010;
// From this size on the text area takes a text for long enough to be seen waiting (about a quarter
// of a second under Wine): the window's look is then put on the screen before and after, which
// costs tens of milliseconds that a small text does not need.
constexpr size_t kLargeText = size_t{1} << 20;

// A window may set the pointer's shape only while the pointer is over one of its own windows.
bool PointerOverOwnWindow() {
  POINT at;
  if (!GetCursorPos(&at)) return false;
  HWND under = WindowFromPoint(at);
  return under && GetWindowThreadProcessId(under, nullptr) == GetCurrentThreadId();
}

}  // namespace

// Processes the window's messages during a scan, at most every kMessageIntervalSeconds.
class MainWindow::RunMessagePump : public ScanListener {
 public:
  explicit RunMessagePump(MainWindow& window) : window_(window), stopCount_(window.stopCount_) {
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    interval_ = static_cast<LONGLONG>(static_cast<double>(frequency.QuadPart) * kMessageIntervalSeconds);
    QueryPerformanceCounter(&last_);
  }

  bool ProcessMessages() override {
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    if (now.QuadPart - last_.QuadPart >= interval_) {
      FlushProgress();
      ui::ProcessPendingMessages();
      QueryPerformanceCounter(&last_);
    }
    return StopSeen();
  }

  // The bar advances by one for every finished row. Nobody can see its position between two
  // message processings (painting and other programs' questions wait for them), and a step
  // costs almost half a millisecond under Wine, so the steps are handed over just before the
  // queue is looked at, and once at the end of a finished run.
  void RowFinished(int32_t) override { ++pendingRows_; }

  void FlushProgress() {
    if (pendingRows_ == 0 || window_.WindowGone()) return;
    const LRESULT position = SendMessageW(window_.progressBar_, PBM_GETPOS, 0, 0);
    SendMessageW(window_.progressBar_, PBM_SETPOS, static_cast<WPARAM>(position + pendingRows_), 0);
    pendingRows_ = 0;
  }

  bool StopSeen() const {
    return window_.stopRequested_ || window_.stopCount_ != stopCount_ || window_.WindowGone();
  }

 private:
  MainWindow& window_;
  const unsigned stopCount_;
  LARGE_INTEGER last_{};
  LONGLONG interval_ = 0;
  int32_t pendingRows_ = 0;
};

bool MainWindow::WindowGone() const { return hwnd() == nullptr || ui::QuitRequested(); }

void MainWindow::ConvertClick() {
  if (!options_.ShowStartConv || dialogs_.Ask(hwnd(), kConvertQuestion)) RunConversion();
  TrimWorkingSet();
}

void MainWindow::RunConversion() {
  // The run disables the control that has the focus; when it ends, the focus goes back.
  HWND focusBefore = ControlHasFocus() ? GetFocus() : nullptr;
  RunSteps();
  // The keys held in the text area were pressed for the run (Ctrl+R), not to edit what it gave.
  textAreaKeys_.reset();
  KeepFocusAfter(focusBefore);
}

void MainWindow::RunSteps() {
  // Given back before the input waiting at the run's end is taken: the system decides which window
  // a key is for when it is taken.
  HWND focusBefore = ControlHasFocus() ? GetFocus() : nullptr;
  Conversion conversion(CurrentSettings());
  if (conversion.Misconfigured()) {
    dialogs_.Tell(hwnd(), kMisconfigured, ui::MessageIcon::kError);
    if (options_.ShowParWinErr) OpenSettings();
    return;
  }
  stopRequested_ = false;
  EnterPhase(RunPhase::kRunning);
  // A release taken at the run's end, with the input that waited for it, ends a key pressed before
  // the run (Ctrl of Ctrl+R): it is not a key pressed in the text area after the run.
  textAreaKeys_.reset();

  // The scan holds the picture it reads: a release during the run (the program or the session
  // ending) frees it only when the scan has returned.
  const std::shared_ptr<const Image> picture = picture_.ForScan();
  // Every reduction starts from the whole loaded picture; without compression the loaded picture
  // itself is scanned. A picture in memory is never refused.
  ImageSource source(*picture);
  conversion.Prepare(source);

  SendMessageW(progressBar_, PBM_SETPOS, 0, 0);
  SendMessageW(progressBar_, PBM_SETRANGE32, 0, conversion.WorkingSize().height);
  SetWindowTextW(textArea_, L"");
  SetWindowTextW(textArea_, kWaiting);

  RunMessagePump pump(*this);
  std::string text;
  const ScanOutcome outcome = conversion.Scan(pump, text, kPointsPerClockCheck);
  // Closed during the run: the window and its controls are gone, nothing more may be touched.
  // The session ended during the run: nothing more is shown.
  if (WindowGone() || sessionEnded_) return;
  // Stopped: the stop command has set the bar to 0, and rows finished after it do not count.
  if (outcome == ScanOutcome::kStopped) return;

  pump.FlushProgress();
  // The text area takes a large text in one step, without answering meanwhile (seconds for tens of
  // millions of characters): stopping is no longer possible, and the wait cursor says so. Nothing
  // is painted meanwhile either, so the switched-off stop button and the bar's last step are
  // painted before.
  const bool large = text.size() >= kLargeText;
  ui::SetEnabled(stopButton_, false);
  if (large) {
    UpdateWindow(stopButton_);
    UpdateWindow(progressBar_);
    ui::ShowPaintedNow();
  }
  handingOver_ = true;
  // A message's time has the tick's resolution: what came in the tick the hand-over starts in may
  // have been typed ahead (a Tab after Ctrl+R), and is kept.
  const DWORD afterStart = GetTickCount() + 1;
  if (PointerOverOwnWindow()) SetCursor(LoadCursorW(nullptr, IDC_WAIT));
  SetWindowTextA(textArea_, text.c_str());
  // Input from now on is given to a window that answers again (a click on the save button the
  // moment it is on): it is not forgotten.
  const DWORD handOverEnd = GetTickCount();
  handingOver_ = false;
  if (PointerOverOwnWindow()) SetCursor(LoadCursorW(nullptr, IDC_ARROW));
  EnterPhase(RunPhase::kConverted);
  // The first rows are shown at once, also when the window's own painting has to wait (a message
  // at the run's end; a large text once left the area blank until it was clicked).
  if (large) {
    RedrawWindow(textArea_, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
    ui::ShowPaintedNow();
  }
  // Keys, clicks and drops given meanwhile were aimed at a run that could no longer be stopped (a
  // Space, the stop key, would press whatever button gets the focus back): they are forgotten,
  // before a message at the run's end could take them. A click on the title bar or the close box
  // stays, so that the program can still be closed. Input from before is delivered as ever, so
  // the run's end states and the focus come first; this look at the queue also answers what other
  // programs sent meanwhile, and what it leaves (a window closed, a session ended) stays.
  KeepFocusAfter(focusBefore);
  ui::DiscardInputBetween(afterStart, handOverEnd);
  if (WindowGone() || sessionEnded_) return;
  EndOfRun();
}

void MainWindow::EnterPhase(RunPhase phase) {
  phase_ = phase;
  const ControlStates states = ControlsFor(phase);
  ui::SetEnabled(loadButton_, states.load);
  ui::SetEnabled(clearButton_, states.clear);
  ui::SetEnabled(saveButton_, states.save);
  ui::SetEnabled(convertButton_, states.convert);
  ui::SetEnabled(imageArea_.hwnd(), states.imageArea);
  ui::SetEnabled(textArea_, states.textArea);
  ui::SetEnabled(stopButton_, states.stop);
}

void MainWindow::EndOfRun() {
  if (options_.SetFlashWin && GetForegroundWindow() != hwnd()) dialogs_.Flash(hwnd());
  if (options_.ShowAfterConv) dialogs_.Tell(hwnd(), kFinished, ui::MessageIcon::kInformation);
  // The notification only, as a window gets it on gaining the focus; the focus itself stays.
  if (options_.SetFocAftConv) SendMessageW(textArea_, WM_SETFOCUS, 0, 0);
}

void MainWindow::StopClick() {
  if (!options_.ShowStopConv || dialogs_.Ask(hwnd(), kStopQuestion)) StopConversion();
  TrimWorkingSet();
}

void MainWindow::StopConversion() {
  stopRequested_ = true;
  ++stopCount_;
  EnterPhase(RunPhase::kStopped);
  SetWindowTextW(textArea_, L"");
  SendMessageW(progressBar_, PBM_SETPOS, 0, 0);
}

void MainWindow::TextAreaKeyUp(WPARAM key) {
  const size_t code = key & 0xFF;
  if (!textAreaKeys_.test(code)) return;
  textAreaKeys_.reset(code);
  if (GetWindowTextLengthW(textArea_) != 0) return;
  SetWindowTextW(textArea_, L"");
  SendMessageW(progressBar_, PBM_SETPOS, 0, 0);
  EnterPhase(PhaseAfterTextEmptied(phase_));
}

}  // namespace ty
