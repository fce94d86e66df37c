#include "tests/win/dialog_watcher.h"

#include <atomic>
#include <mutex>
#include <set>
#include <thread>

#include "tests/win/driver.h"
#include "tests/win/main_window_view.h"

namespace ty::testing {

std::vector<std::string> SeenLog::MessageTexts() const {
  std::vector<std::string> texts;
  for (const SeenWindow& w : windows) {
    if (w.messageBox) texts.push_back(Utf8(w.text));
  }
  return texts;
}

void CloseNeutrally(const SeenWindow& w) {
  if (w.className == L"#32770") {
    PressDialogButton(w.hwnd, IDCANCEL);
  } else {
    PostMessageW(w.hwnd, WM_CLOSE, 0, 0);
  }
}

WindowAnswer PressInEveryBox(int button) {
  return [button](const SeenWindow& w) {
    if (w.messageBox) {
      PressDialogButton(w.hwnd, button);
    } else {
      CloseNeutrally(w);
    }
  };
}

SeenLog CallAnswering(const std::function<void()>& call, const WindowAnswer& answer,
                      const std::vector<std::wstring>& extraClasses, DWORD timeoutMs) {
  SeenLog log;
  std::mutex mutex;
  std::atomic<bool> returned{false};
  std::thread watcher([&] {
    std::set<HWND> seen;
    const ULONGLONG giveUp = GetTickCount64() + timeoutMs;
    while (!returned) {
      const bool late = GetTickCount64() > giveUp;
      std::vector<HWND> candidates = TopLevelWindows(GetCurrentProcessId(), L"#32770");
      for (const std::wstring& cls : extraClasses) {
        for (HWND w : TopLevelWindows(GetCurrentProcessId(), cls.c_str())) candidates.push_back(w);
      }
      for (HWND hwnd : candidates) {
        SeenWindow w;
        w.hwnd = hwnd;
        w.className = ClassName(hwnd);
        if (late) {
          std::lock_guard<std::mutex> lock(mutex);
          log.timedOut = true;
          CloseNeutrally(w);
          continue;
        }
        if (seen.count(hwnd)) continue;
        seen.insert(hwnd);
        w.caption = WindowText(hwnd);
        w.owner = GetWindow(hwnd, GW_OWNER);
        w.fileDialog = w.className == L"#32770" && IsFileDialog(hwnd);
        w.messageBox = w.className == L"#32770" && IsMessageBox(hwnd);
        if (w.messageBox) w.text = MessageBoxText(hwnd);
        if (w.className == L"#32770") w.buttons = VisibleButtonIds(hwnd);
        {
          std::lock_guard<std::mutex> lock(mutex);
          log.windows.push_back(w);
        }
        answer(w);
      }
      Sleep(10);
    }
  });
  call();
  returned = true;
  watcher.join();
  return log;
}

ModalLog CallAnsweringDialogs(const std::function<void()>& call, const ModalAnswers& answers, DWORD timeoutMs) {
  ModalLog log;
  const SeenLog seen = CallAnswering(
      call,
      [&](const SeenWindow& w) {
        if (w.fileDialog) {
          if (!answers.file) {
            PressDialogButton(w.hwnd, IDCANCEL);
          } else if (!ChooseFile(w.hwnd, *answers.file)) {
            log.fileNameRefused = true;
            PressDialogButton(w.hwnd, IDCANCEL);
          }
        } else if (w.messageBox) {
          PressDialogButton(w.hwnd, answers.messageBoxAnswer);
        }
        // Any other dialog is left alone, as the user would leave it; the timeout closes it.
      },
      {}, timeoutMs);
  for (const SeenWindow& w : seen.windows) {
    if (w.fileDialog) ++log.fileDialogs;
    if (w.messageBox) log.messageBoxes.push_back(SeenMessageBox{w.text, w.caption, w.buttons});
  }
  log.timedOut = seen.timedOut;
  return log;
}

}  // namespace ty::testing
