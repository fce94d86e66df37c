#include "ui/ansi_edit.h"

#include <commctrl.h>

#include "win/ansi_text.h"

namespace ty::ui {

namespace {

constexpr UINT_PTR kAnsiEditSubclass = 0xA751;
constexpr wchar_t kCtrlV = 0x16;

bool IsHighSurrogate(WPARAM c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLowSurrogate(WPARAM c) { return c >= 0xDC00 && c <= 0xDFFF; }

// The clipboard's text, as the code page holds it; a single-line control takes its first line only.
void PasteAnsi(HWND edit) {
  if (GetWindowLongW(edit, GWL_STYLE) & ES_READONLY) return;
  std::wstring text;
  if (!OpenClipboard(edit)) return;
  if (HANDLE data = GetClipboardData(CF_UNICODETEXT)) {
    if (const auto* chars = static_cast<const wchar_t*>(GlobalLock(data))) {
      text.assign(chars, wcsnlen(chars, GlobalSize(data) / sizeof(wchar_t)));
      GlobalUnlock(data);
    }
  }
  CloseClipboard();
  if (!(GetWindowLongW(edit, GWL_STYLE) & ES_MULTILINE)) text = text.substr(0, text.find_first_of(L"\r\n"));
  const std::wstring kept = AnsiRoundTrip(text);
  SendMessageW(edit, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(kept.c_str()));
}

LRESULT CALLBACK AnsiEditProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, UINT_PTR id, DWORD_PTR) {
  switch (msg) {
    case WM_CHAR:
    case WM_IME_CHAR:
      if (msg == WM_CHAR && wParam == kCtrlV) {
        PasteAnsi(hwnd);
        return 0;
      }
      // A character beyond the 16-bit range comes as two halves: the first becomes the one "?".
      if (IsLowSurrogate(wParam)) return 0;
      if (IsHighSurrogate(wParam)) {
        wParam = L'?';
      } else if (wParam >= 0x20) {
        const wchar_t c = static_cast<wchar_t>(wParam);
        if (AnsiRoundTrip(std::wstring_view(&c, 1)) != std::wstring_view(&c, 1)) wParam = L'?';
      }
      break;
    case WM_PASTE:
      PasteAnsi(hwnd);
      return 0;
    case WM_KEYDOWN:
      if (wParam == VK_INSERT && GetKeyState(VK_SHIFT) < 0 && GetKeyState(VK_CONTROL) >= 0) {
        PasteAnsi(hwnd);
        return 0;
      }
      break;
    case WM_NCDESTROY:
      RemoveWindowSubclass(hwnd, AnsiEditProc, id);
      break;
  }
  return DefSubclassProc(hwnd, msg, wParam, lParam);
}

}  // namespace

std::wstring AnsiRoundTrip(std::wstring_view text) { return WideFromBytes(BytesFromWide(text)); }

void KeepToAnsiCodePage(HWND edit) { SetWindowSubclass(edit, AnsiEditProc, kAnsiEditSubclass, 0); }

}  // namespace ty::ui
