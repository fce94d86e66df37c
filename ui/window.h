#pragma once
// The base of every top-level window of the program: one object per window, `this` passed
// through CreateWindowExW and kept in GWLP_USERDATA, one HandleMessage per class.

#include <windows.h>

namespace ty::ui {

// The top-left corner that centres a window of this outer size on the primary screen, each
// halving rounded down (also for a screen smaller than the window).
POINT CentredOnScreen(int width, int height);

class Window {
 public:
  Window() = default;
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;
  virtual ~Window();

  HWND hwnd() const { return hwnd_; }

 protected:
  struct CreateArgs {
    const wchar_t* className = nullptr;
    const wchar_t* title = L"";
    DWORD style = WS_OVERLAPPEDWINDOW;
    DWORD exStyle = 0;
    int x = CW_USEDEFAULT, y = CW_USEDEFAULT, width = CW_USEDEFAULT, height = CW_USEDEFAULT;
    HWND parent = nullptr;
    HBRUSH background = nullptr;
    HCURSOR cursor = nullptr;
    HICON icon = nullptr;       // the class's icons: the window's unless it is given others
    HICON smallIcon = nullptr;
    UINT classStyle = 0;
  };

  // Registers the class on first use and creates the window; false when either fails.
  bool Create(const CreateArgs& args);

  // Everything not handled goes to DefWindowProcW.
  virtual LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam);
  // Called on WM_NCDESTROY, after which hwnd() is null.
  virtual void OnFinalMessage() {}

 private:
  static LRESULT CALLBACK WindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
  HWND hwnd_ = nullptr;
};

}  // namespace ty::ui
