#include "tests/win/conversion_support.h"

namespace ty::testing::conv {

Probe::Probe() {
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

Probe::~Probe() {
  Stop();
  if (hwnd_) DestroyWindow(hwnd_);
}

void Probe::PostOnce(std::function<void()> action) {
  once_ = std::move(action);
  PostMessageW(hwnd_, WM_APP, 0, 0);
}

void Probe::Every(std::function<void()> action) {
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

void Probe::Stop() {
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

LRESULT CALLBACK Probe::Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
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

}  // namespace ty::testing::conv
