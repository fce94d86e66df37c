#pragma once
// What the conversion and saving tests share: pictures whose text is known, the bytes of files,
// answering the modal windows a command opens, and a window of the test whose messages the
// program's own message processing dispatches (so that a test can act from inside a run).

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "core/image.h"
#include "tests/support/bmp_writer.h"
#include "tests/win/dialog_watcher.h"  // IWYU pragma: export
#include "tests/win/driver.h"
#include "tests/win/main_window_view.h"

// Everything here lives in its own namespace: other tests' support headers use the same short
// names for helpers of other shapes.
namespace ty::testing::conv {

inline constexpr uint32_t kBlack = Rgb(0, 0, 0);
inline constexpr uint32_t kWhite = Rgb(255, 255, 255);
inline constexpr uint32_t kRed = Rgb(255, 0, 0);

inline constexpr wchar_t kWaitingText[] = L"Соблюдайте тишину! Идёт преобразование...";

// ---- Pictures ----

inline Image SolidPicture(int width, int height, uint32_t colour) {
  Image image;
  image.width = width;
  image.height = height;
  image.pixels.assign(static_cast<size_t>(width) * static_cast<size_t>(height), colour);
  return image;
}

// Rows from the top; every row as long as the first.
inline Image PictureOfRows(const std::vector<std::vector<uint32_t>>& rows) {
  Image image;
  image.height = static_cast<int32_t>(rows.size());
  image.width = rows.empty() ? 0 : static_cast<int32_t>(rows.front().size());
  for (const auto& row : rows) image.pixels.insert(image.pixels.end(), row.begin(), row.end());
  return image;
}

// ---- Files ----

inline std::optional<std::vector<uint8_t>> ReadWholeFile(const std::wstring& path) {
  HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return std::nullopt;
  std::vector<uint8_t> bytes;
  uint8_t buffer[65536];
  DWORD got = 0;
  while (ReadFile(file, buffer, sizeof buffer, &got, nullptr) && got > 0)
    bytes.insert(bytes.end(), buffer, buffer + got);
  CloseHandle(file);
  return bytes;
}

inline std::vector<uint8_t> BytesOf(std::string_view text) {
  return std::vector<uint8_t>(text.begin(), text.end());
}

inline std::string Hex(const std::vector<uint8_t>& bytes, size_t limit = 64) {
  static const char digits[] = "0123456789ABCDEF";
  std::string out;
  for (size_t i = 0; i < bytes.size() && i < limit; ++i) {
    if (i) out += ' ';
    out += digits[bytes[i] >> 4];
    out += digits[bytes[i] & 15];
  }
  if (bytes.size() > limit) out += " ... (" + std::to_string(bytes.size()) + " bytes)";
  return out;
}

// The names in a folder (path ending with a backslash), without "." and "..", sorted.
inline std::set<std::wstring> FolderNames(const std::wstring& folder) {
  std::set<std::wstring> names;
  WIN32_FIND_DATAW found;
  HANDLE find = FindFirstFileW((folder + L"*").c_str(), &found);
  if (find == INVALID_HANDLE_VALUE) return names;
  do {
    const std::wstring name = found.cFileName;
    if (name != L"." && name != L"..") names.insert(name);
  } while (FindNextFileW(find, &found));
  FindClose(find);
  return names;
}

inline std::string NamesText(const std::set<std::wstring>& names) {
  std::string out;
  for (const std::wstring& name : names) out += (out.empty() ? "" : ", ") + Utf8(name);
  return out;
}

// ---- Screenshots for people (not checked by any test) ----

// Saves what the screen shows of a window as a 24-bit BMP into the folder named by the environment
// variable TY_TEST_SCREENSHOTS, when it is set; nothing otherwise.
inline void SaveScreenshot(HWND window, const std::wstring& name) {
  wchar_t folder[MAX_PATH];
  const DWORD n = GetEnvironmentVariableW(L"TY_TEST_SCREENSHOTS", folder, MAX_PATH);
  if (n == 0 || n >= MAX_PATH) return;
  std::wstring path(folder, n);
  if (path.back() != L'\\' && path.back() != L'/') path += L'\\';
  // What was drawn last may take a moment to reach the screen.
  Sleep(300);
  const RECT rect = ScreenRect(window);
  Image shot;
  shot.width = Width(rect);
  shot.height = Height(rect);
  const std::vector<COLORREF> colours = CaptureScreen(rect);
  shot.pixels.assign(colours.begin(), colours.end());
  if (shot.pixels.size() == static_cast<size_t>(shot.width) * static_cast<size_t>(shot.height)) {
    WriteWholeFile(path + name + L".bmp", WriteBmp24(shot));
  }
}

// ---- A window of the test, served by the program's message processing ----

// A hidden message-only window of the calling thread. What is posted to it runs when the thread's
// messages are next processed: inside a conversion, at the run's next message processing.
class Probe {
 public:
  Probe() {
    static const ATOM atom = [] {
      WNDCLASSEXW wc{};
      wc.cbSize = sizeof wc;
      wc.lpfnWndProc = Proc;
      wc.hInstance = GetModuleHandleW(nullptr);
      wc.lpszClassName = L"TessaryTestProbe";
      return RegisterClassExW(&wc);
    }();
    hwnd_ = CreateWindowExW(0, MAKEINTATOM(atom), L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                            GetModuleHandleW(nullptr), nullptr);
    SetWindowLongPtrW(hwnd_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  }
  ~Probe() {
    Stop();
    if (hwnd_) DestroyWindow(hwnd_);
  }
  Probe(const Probe&) = delete;
  Probe& operator=(const Probe&) = delete;

  // `action` runs once, when the posted message is dispatched.
  void PostOnce(std::function<void()> action) {
    once_ = std::move(action);
    PostMessageW(hwnd_, WM_APP, 0, 0);
  }
  // `action` runs at (nearly) every message processing of this thread until Stop: a helper thread
  // keeps sending the window a message, and a thread takes sent messages whenever it looks at its
  // queue. The helper pauses a little between two messages, so that one processing does not keep
  // taking them.
  void Every(std::function<void()> action) {
    Stop();
    every_ = std::move(action);
    sending_ = true;
    senderDone_ = false;
    sender_ = std::thread([this] {
      while (sending_) {
        DWORD_PTR result = 0;
        SendMessageTimeoutW(hwnd_, WM_APP + 1, 0, 0, SMTO_NORMAL, 200, &result);
        Sleep(2);
      }
      senderDone_ = true;
    });
  }
  // Waits for the helper thread; messages already sent are answered by this thread meanwhile.
  void Stop() {
    if (!sender_.joinable()) return;
    sending_ = false;
    while (!senderDone_) {
      MSG msg;
      PeekMessageW(&msg, hwnd_, WM_APP + 1, WM_APP + 1, PM_NOREMOVE);  // answers sent messages
      Sleep(1);
    }
    sender_.join();
    every_ = nullptr;
  }

 private:
  static LRESULT CALLBACK Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    auto* self = reinterpret_cast<Probe*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (self && msg == WM_APP && self->once_) {
      auto action = std::move(self->once_);
      self->once_ = nullptr;
      action();
      return 0;
    }
    if (self && msg == WM_APP + 1) {
      if (self->every_) self->every_();
      return 0;
    }
    return DefWindowProcW(hwnd, msg, wParam, lParam);
  }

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
inline MainWindowView Brief(MainWindowView v) {
  if (v.text.size() > 200) {
    uint32_t hash = 2166136261u;
    for (wchar_t c : v.text) hash = (hash ^ static_cast<uint32_t>(c)) * 16777619u;
    v.text = L"<" + std::to_wstring(v.text.size()) + L" characters, FNV-1a " + std::to_wstring(hash) + L">";
  }
  return v;
}

// Running: every command off, the stop button on, the waiting text.
inline MainWindowView RunningView(MainWindowView loaded, int progress) {
  MainWindowView v = loaded;
  v.loadEnabled = v.clearEnabled = v.saveEnabled = v.convertEnabled = false;
  v.imageAreaEnabled = v.textAreaEnabled = false;
  v.stopEnabled = true;
  v.text = kWaitingText;
  v.progress = progress;
  return v;
}

// Finished: every command on, the stop button off, the text, the bar full.
inline MainWindowView FinishedView(MainWindowView loaded, const std::wstring& text, int rows) {
  MainWindowView v = loaded;
  v.loadEnabled = v.clearEnabled = v.saveEnabled = v.convertEnabled = true;
  v.imageAreaEnabled = v.textAreaEnabled = true;
  v.stopEnabled = false;
  v.text = text;
  v.progress = rows;
  return Brief(v);
}

// Stopped by the stop command, and a picture loaded without text: the same controls.
inline MainWindowView StoppedView(MainWindowView loaded) {
  MainWindowView v = loaded;
  v.loadEnabled = v.clearEnabled = v.convertEnabled = v.imageAreaEnabled = true;
  v.saveEnabled = v.textAreaEnabled = v.stopEnabled = false;
  v.text.clear();
  v.progress = 0;
  return v;
}

// ---- The settings file of the real program ----

// Writes TY.ini as UTF-8-free ANSI lines (the profile functions read the ANSI code page).
inline bool WriteSettingsFile(const std::wstring& path, const std::string& content) {
  return WriteWholeFile(path, BytesOf(content));
}

}  // namespace ty::testing::conv
