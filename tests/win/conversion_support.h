#pragma once
// What the conversion and saving tests share: the main window's states around runs, answering the
// modal windows a command opens, and a window of the test whose messages the program's own message
// processing dispatches (so that a test can act from inside a run). Files and pictures come along.

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>

#include "core/image.h"
#include "tests/win/dialog_watcher.h"  // IWYU pragma: export
#include "tests/win/driver.h"
#include "tests/win/files.h"  // IWYU pragma: export
#include "tests/win/main_window_view.h"
#include "tests/win/pictures.h"  // IWYU pragma: export

// Its own namespace: other tests' support headers use the same short names for helpers of other
// shapes.
namespace ty::testing::conv {

inline constexpr uint32_t kBlack = Rgb(0, 0, 0);
inline constexpr uint32_t kWhite = Rgb(255, 255, 255);
inline constexpr uint32_t kRed = Rgb(255, 0, 0);

inline constexpr wchar_t kWaitingText[] = L"Соблюдайте тишину! Идёт преобразование...";

// ---- A window of the test, served by the program's message processing ----

// A hidden message-only window of the calling thread. What is posted to it runs when the thread's
// messages are next processed: inside a conversion, at the run's next message processing.
class Probe {
 public:
  Probe();
  ~Probe();
  Probe(const Probe&) = delete;
  Probe& operator=(const Probe&) = delete;

  // `action` runs once, when the posted message is dispatched.
  void PostOnce(std::function<void()> action);
  // `action` runs at (nearly) every message processing of this thread until Stop: a helper thread
  // keeps sending the window a message, and a thread takes sent messages whenever it looks at its
  // queue. The helper pauses a little between two messages, so that one processing does not keep
  // taking them.
  void Every(std::function<void()> action);
  // Waits for the helper thread; messages already sent are answered by this thread meanwhile.
  void Stop();

 private:
  static LRESULT CALLBACK Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

  HWND hwnd_ = nullptr;
  std::function<void()> once_;
  std::function<void()> every_;
  std::atomic<bool> sending_{false};
  std::atomic<bool> senderDone_{true};
  std::thread sender_;
};

// ---- Expected states of the main window around runs ----

// The view with a long text replaced by its length and a checksum, so that views compare as before
// and a failure message stays readable.
MainWindowView Brief(MainWindowView v);
// Running: every command off, the stop button on, the waiting text.
MainWindowView RunningView(MainWindowView loaded, int progress);
// Finished: every command on, the stop button off, the text, the bar full.
MainWindowView FinishedView(MainWindowView loaded, const std::wstring& text, int rows);
// Stopped by the stop command, and a picture loaded without text: the same controls.
MainWindowView StoppedView(MainWindowView loaded);

}  // namespace ty::testing::conv
