// Converting the picture into text, stopping a run, and saving the text.

#include "app/main_window.h"

#include <commctrl.h>

#include <string>

#include "app/process.h"
#include "core/reduce.h"
#include "core/scan.h"
#include "core/text_output.h"
#include "files/text_file.h"
#include "ui/control.h"

namespace ty {

namespace {

constexpr wchar_t kConvertQuestion[] = L"Преобразовать изображение в текстовый вид?";
constexpr wchar_t kMisconfigured[] = L"Сглаживание настроено неправильно!";
constexpr wchar_t kWaiting[] = L"Соблюдайте тишину! Идёт преобразование...";
constexpr wchar_t kFinished[] = L"Преобразование завершено!";
constexpr wchar_t kStopQuestion[] = L"Остановить преобразование?";
constexpr wchar_t kSaveFailed[] = L"Не удалось сохранить текст!";

// How many of the scan's message-processing points pass between two looks at the clock; a
// look costs a fraction of a microsecond, the points in between a few nanoseconds each.
constexpr uint32_t kPointsPerClockCheck = 4096;
// How often the queue is really emptied during a run: often enough for a stop or a repaint to
// take effect at once, rarely enough that a conversion spends almost no time on it.
constexpr double kMessageIntervalSeconds = 0.010;

// Processes the window's messages during a scan, at most every kMessageIntervalSeconds.
class RunMessagePump : public ScanListener {
 public:
  explicit RunMessagePump(MainWindow& window) : window_(window), stopCount_(window.StopCount()) {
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
    if (pendingRows_ == 0 || WindowGone()) return;
    const LRESULT position = SendMessageW(window_.ProgressBar, PBM_GETPOS, 0, 0);
    SendMessageW(window_.ProgressBar, PBM_SETPOS, static_cast<WPARAM>(position + pendingRows_), 0);
    pendingRows_ = 0;
  }

  bool WindowGone() const { return window_.hwnd() == nullptr || ui::QuitRequested(); }
  bool StopSeen() const { return window_.StopRequested || window_.StopCount() != stopCount_ || WindowGone(); }

 private:
  MainWindow& window_;
  const unsigned stopCount_;
  LARGE_INTEGER last_{};
  LONGLONG interval_ = 0;
  int32_t pendingRows_ = 0;
};

}  // namespace

void MainWindow::ConvertClick() {
  if (!ShowStartConv || MessageBoxW(hwnd(), kConvertQuestion, kCaption, MB_YESNO | MB_ICONQUESTION) == IDYES) {
    RunConversion();
  }
  TrimWorkingSet();
}

void MainWindow::RunConversion() {
  const ConversionSettings& settings = CurrentSettings();
  const Compression& compression = settings.compression;

  if (CompressionMisconfigured(compression)) {
    MessageBoxW(hwnd(), kMisconfigured, kCaption, MB_OK | MB_ICONERROR);
    if (ShowParWinErr) OpenSettings();
    return;
  }
  StopRequested = false;
  SetRunControlsEnabled(false, true);

  // Every reduction starts from the whole loaded picture; without compression the loaded
  // picture itself is scanned.
  Image reduced;
  const Image& working = WorkingPicture(Picture, compression, reduced);

  SendMessageW(ProgressBar, PBM_SETPOS, 0, 0);
  SendMessageW(ProgressBar, PBM_SETRANGE32, 0, working.height);
  SetWindowTextW(TextArea, L"");
  SetWindowTextW(TextArea, kWaiting);
  const int colorCount = ColorCount(settings);

  ++runDepth_;
  RunMessagePump pump(*this);
  std::string text;
  const ScanOutcome outcome = Scan(working, settings.palette, colorCount, pump, text, kPointsPerClockCheck);
  --runDepth_;
  // Closed during the run: the window and its controls are gone, nothing more may be touched;
  // the picture the scan read is released now that the scan is over.
  if (pump.WindowGone()) {
    if (exitPrepared_ && runDepth_ == 0) Picture = Image();
    return;
  }
  // The session ended during the run: the picture was kept for the scan until now.
  if (sessionEnded_) {
    if (runDepth_ == 0) Picture = Image();
    return;
  }
  // Stopped: the stop command has set the bar to 0, and rows finished after it do not count.
  if (outcome == ScanOutcome::kStopped) return;

  pump.FlushProgress();
  SetWindowTextA(TextArea, text.c_str());
  SetRunControlsEnabled(true, false);
  EndOfRun();
}

void MainWindow::SetRunControlsEnabled(bool commands, bool stop) {
  for (HWND control : {LoadButton, ClearButton, SaveButton, ConvertButton, ImageArea.hwnd(), TextArea}) {
    ui::SetEnabled(control, commands);
  }
  ui::SetEnabled(StopButton, stop);
}

void MainWindow::EndOfRun() {
  if (SetFlashWin && GetForegroundWindow() != hwnd()) FlashWindow(hwnd(), TRUE);
  if (ShowAfterConv) MessageBoxW(hwnd(), kFinished, kCaption, MB_OK | MB_ICONINFORMATION);
  // The notification only, as a window gets it on gaining the focus; the focus itself stays.
  if (SetFocAftConv) SendMessageW(TextArea, WM_SETFOCUS, 0, 0);
}

void MainWindow::StopClick() {
  if (!ShowStopConv || MessageBoxW(hwnd(), kStopQuestion, kCaption, MB_YESNO | MB_ICONQUESTION) == IDYES) {
    StopConversion();
  }
  TrimWorkingSet();
}

void MainWindow::StopConversion() {
  StopRequested = true;
  ++stopCount_;
  for (HWND control : {LoadButton, ClearButton, ConvertButton, ImageArea.hwnd()}) ui::SetEnabled(control, true);
  ui::SetEnabled(StopButton, false);
  SetWindowTextW(TextArea, L"");
  SendMessageW(ProgressBar, PBM_SETPOS, 0, 0);
}

void MainWindow::TextAreaKeyUp() {
  if (GetWindowTextLengthW(TextArea) != 0) return;
  SetWindowTextW(TextArea, L"");
  SendMessageW(ProgressBar, PBM_SETPOS, 0, 0);
  ui::SetEnabled(SaveButton, false);
  ui::SetEnabled(TextArea, false);
}

void MainWindow::SaveTextClick() {
  FileDialog.openMode = false;
  FileDialog.fileName.clear();
  FileDialog.filter = L"Обычный текст (*.txt)|*.txt";
  FileDialog.title = L"Сохранить текст...";
  if (!FileDialog.Execute()) {
    TrimWorkingSet();
    return;
  }
  // The text as bytes of the ANSI code page, exactly as the text area converts it.
  std::string text(static_cast<size_t>(GetWindowTextLengthA(TextArea)) + 1, '\0');
  text.resize(static_cast<size_t>(GetWindowTextA(TextArea, text.data(), static_cast<int>(text.size()))));
  if (!WriteFileReplacing(FileDialog.fileName, SavedTextBytes(text))) {
    MessageBoxW(hwnd(), kSaveFailed, kCaption, MB_OK | MB_ICONERROR);
  }
  TrimWorkingSet();
}

}  // namespace ty
