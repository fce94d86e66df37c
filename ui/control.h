#pragma once
// Child controls of the system classes, created from a small set of arguments.

#include <windows.h>

namespace ty::ui {

struct ControlArgs {
  const wchar_t* className = L"STATIC";
  const wchar_t* text = L"";
  DWORD style = 0;  // WS_CHILD | WS_VISIBLE are always added
  DWORD exStyle = 0;
  int x = 0, y = 0, width = 0, height = 0;
  HWND parent = nullptr;
  int id = 0;
  HFONT font = nullptr;
  bool enabled = true;
};

inline HWND CreateControl(const ControlArgs& a) {
  DWORD style = a.style | WS_CHILD | WS_VISIBLE | (a.enabled ? 0 : WS_DISABLED);
  HWND hwnd = CreateWindowExW(a.exStyle, a.className, a.text, style, a.x, a.y, a.width, a.height, a.parent,
                              reinterpret_cast<HMENU>(static_cast<INT_PTR>(a.id)), GetModuleHandleW(nullptr),
                              nullptr);
  if (hwnd && a.font) SendMessageW(hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(a.font), FALSE);
  return hwnd;
}

// Enables or disables a control and repaints it; a control already in that state is left alone.
inline void SetEnabled(HWND hwnd, bool enabled) {
  if ((IsWindowEnabled(hwnd) != FALSE) == enabled) return;
  EnableWindow(hwnd, enabled);
  InvalidateRect(hwnd, nullptr, TRUE);
}

}  // namespace ty::ui
