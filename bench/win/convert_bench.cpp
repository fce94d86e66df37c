// How long the real main window takes from a click on "Преобразовать" until the text is shown,
// against the time the same process needs to put the same text into an identical edit control.
// Run under Wine: scripts/wine-run.sh build/mingw64/bin/ty_convert_bench.exe [SIDE]

#include <windows.h>
// after windows.h
#include <commctrl.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/main_window.h"
#include "tests/support/bmp_writer.h"
#include "ui/message_loop.h"

namespace {

double Seconds() {
  static LARGE_INTEGER frequency = [] {
    LARGE_INTEGER f;
    QueryPerformanceFrequency(&f);
    return f;
  }();
  LARGE_INTEGER now;
  QueryPerformanceCounter(&now);
  return static_cast<double>(now.QuadPart) / static_cast<double>(frequency.QuadPart);
}

// 8 x 8 blocks of 8 colours, all of them in the palette.
ty::Image BlockPicture(int side, const uint32_t (&colors)[8]) {
  ty::Image img;
  img.width = side;
  img.height = side;
  img.pixels.resize(static_cast<size_t>(side) * static_cast<size_t>(side));
  for (int y = 0; y < side; ++y) {
    for (int x = 0; x < side; ++x) {
      img.pixels[static_cast<size_t>(y) * static_cast<size_t>(side) + static_cast<size_t>(x)] =
          colors[((x / 8) * 7 + (y / 8) * 3) % 8];
    }
  }
  return img;
}

// The time the text area takes to take the finished run's text (its WM_SETTEXT), measured inside
// the program's own run.
double handOverSeconds = 0;

LRESULT CALLBACK TimeHandOver(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR) {
  if (msg != WM_SETTEXT || !lParam || *reinterpret_cast<const wchar_t*>(lParam) == L'\0' ||
      *reinterpret_cast<const wchar_t*>(lParam) == L'\x0421') {  // the waiting text starts with "С"
    return DefSubclassProc(hwnd, msg, wParam, lParam);
  }
  const double start = Seconds();
  const LRESULT result = DefSubclassProc(hwnd, msg, wParam, lParam);
  handOverSeconds = Seconds() - start;
  return result;
}

bool WriteBytes(const std::wstring& path, const std::vector<uint8_t>& bytes) {
  HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  const bool ok = WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
                  written == bytes.size();
  CloseHandle(file);
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  const int side = argc > 1 ? std::atoi(argv[1]) : 2048;
  const uint32_t colors[8] = {0x000000, 0xFFFFFF, 0x0000FF, 0x00FF00, 0xFF0000, 0x00FFFF, 0xFF00FF, 0x808080};

  wchar_t temp[MAX_PATH];
  GetTempPathW(MAX_PATH, temp);
  const std::wstring picturePath = std::wstring(temp) + L"tessary-convert-bench.bmp";
  if (!WriteBytes(picturePath, ty::testing::WriteBmp24(BlockPicture(side, colors)))) {
    std::printf("cannot write the picture\n");
    return 1;
  }

  ty::ConversionSettings settings = ty::DefaultSettings();
  settings.colorCountIndex = 6;  // eight entries
  for (int i = 0; i < 8; ++i) {
    settings.palette[static_cast<size_t>(i)].Color = colors[i];
    settings.palette[static_cast<size_t>(i)].Symbol = std::string(1, static_cast<char>('a' + i));
  }

  ty::ui::SystemDialogs dialogs;
  ty::MainWindow window(dialogs);
  if (!window.Create()) return 1;
  window.SetSettingsFile(std::wstring(temp) + L"tessary-convert-bench.ini");  // none: the defaults
  ShowWindow(window.hwnd(), SW_SHOWNORMAL);
  ty::ui::ProcessPendingMessages();
  window.UseSettings(settings);
  const HWND textArea = GetDlgItem(window.hwnd(), ty::MainWindow::kTextAreaId);
  if (!window.LoadPicture(picturePath)) {
    std::printf("cannot load the picture\n");
    return 1;
  }
  DeleteFileW(picturePath.c_str());
  UpdateWindow(window.hwnd());
  ty::ui::ProcessPendingMessages();

  SetWindowSubclass(textArea, TimeHandOver, 1, 0);
  const ty::ui::MessageProcessingStats before = ty::ui::ProcessingStats();
  const double convertStart = Seconds();
  window.ConvertClick();
  UpdateWindow(textArea);
  const double convertTime = Seconds() - convertStart;
  const ty::ui::MessageProcessingStats after = ty::ui::ProcessingStats();

  std::string text(static_cast<size_t>(GetWindowTextLengthA(textArea)) + 1, '\0');
  text.resize(static_cast<size_t>(GetWindowTextA(textArea, text.data(), static_cast<int>(text.size()))));

  // The same kind of edit control, in the same place, given the same text.
  RECT rect;
  GetWindowRect(textArea, &rect);
  MapWindowPoints(nullptr, window.hwnd(), reinterpret_cast<POINT*>(&rect), 2);
  HWND edit = CreateWindowExW(
      static_cast<DWORD>(GetWindowLongPtrW(textArea, GWL_EXSTYLE)), L"EDIT", L"",
      static_cast<DWORD>(GetWindowLongPtrW(textArea, GWL_STYLE)), rect.left, rect.top,
      rect.right - rect.left, rect.bottom - rect.top, window.hwnd(), nullptr, GetModuleHandleW(nullptr), nullptr);
  SendMessageW(edit, WM_SETFONT, SendMessageW(textArea, WM_GETFONT, 0, 0), FALSE);
  SetWindowPos(edit, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  const double editStart = Seconds();
  SetWindowTextA(edit, text.c_str());
  UpdateWindow(edit);
  const double editTime = Seconds() - editStart;

  std::printf("picture %dx%d, text %zu bytes\n", side, side, text.size());
  std::printf("conversion until the text is shown: %.3f s\n", convertTime);
  std::printf("of which the hand-over of the text to the text area: %.3f s (the window shows the wait cursor)\n",
              handOverSeconds);
  std::printf("the same text into an edit control: %.3f s\n", editTime);
  std::printf("ratio: %.2fx (target at most 1.30x)\n", editTime > 0 ? convertTime / editTime : 0.0);
  std::printf("message processing during the run: %llu times, %.2f ms, %.2f%% of the conversion\n",
              after.calls - before.calls, (after.seconds - before.seconds) * 1000,
              convertTime > 0 ? (after.seconds - before.seconds) / convertTime * 100 : 0.0);
  DestroyWindow(edit);
  return text.empty() ? 1 : 0;
}
