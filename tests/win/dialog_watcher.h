#pragma once
// The one watcher of modal windows in the test process: while a call runs on this thread, another
// thread sees each dialog ("#32770") or window of a named class that appears, records it and
// answers it. For the tests that exist to check a real system dialog, or the settings window's own
// modal session; questions and messages of the program are answered through ScriptedDialogs.

#include <windows.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace ty::testing {

// A modal window of this process as the watcher saw it when it appeared.
struct SeenWindow {
  HWND hwnd = nullptr;
  std::wstring className;
  std::wstring caption;
  std::wstring text;  // a message box's text; empty for other windows
  HWND owner = nullptr;
  bool fileDialog = false;
  bool messageBox = false;
  std::vector<int> buttons;
};

struct SeenLog {
  std::vector<SeenWindow> windows;
  bool timedOut = false;  // windows were still open after the timeout and were closed
  // The texts of the message boxes, in UTF-8 so that a failure reads.
  std::vector<std::string> MessageTexts() const;
};

// Called on the watcher's thread, once for each window that appears; it answers the window itself
// (PressDialogButton, ChooseFile, PostMessage(WM_CLOSE)...).
using WindowAnswer = std::function<void(const SeenWindow&)>;

// Closes a window in the most neutral way: Cancel for a dialog (which also closes a box with OK
// only), the close command for any other window.
void CloseNeutrally(const SeenWindow& w);

// Presses the button in every message box; cancels file dialogs and closes any other window.
WindowAnswer PressInEveryBox(int button);

// Runs `call` on this thread while the watcher hands each new visible top-level window of this
// process that is a dialog, or of one of the extra classes, to `answer`. After the timeout
// whatever is still open is closed, so that `call` can return.
SeenLog CallAnswering(const std::function<void()>& call, const WindowAnswer& answer,
                      const std::vector<std::wstring>& extraClasses = {}, DWORD timeoutMs = 30000);

// ---- The same watcher, answering the system's open/save dialogs and message boxes ----

struct SeenMessageBox {
  std::wstring text;
  std::wstring caption;
  std::vector<int> buttons;
};

struct ModalAnswers {
  // The path typed into every file dialog; none: the dialog is cancelled.
  std::optional<std::wstring> file;
  int messageBoxAnswer = IDOK;
};

struct ModalLog {
  int fileDialogs = 0;
  std::vector<SeenMessageBox> messageBoxes;
  bool fileNameRefused = false;  // a file dialog whose name box could not be filled
  bool timedOut = false;         // windows were still open after the timeout and were cancelled
};

ModalLog CallAnsweringDialogs(const std::function<void()>& call, const ModalAnswers& answers,
                              DWORD timeoutMs = 20000);

}  // namespace ty::testing
