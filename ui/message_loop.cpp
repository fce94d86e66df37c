#include "ui/message_loop.h"

#include <algorithm>
#include <vector>

namespace ty::ui {

namespace {
std::vector<MessageFilter*>& Filters() {
  static std::vector<MessageFilter*> filters;
  return filters;
}
bool quitRequested = false;
int quitCode = 0;
}  // namespace

void AddMessageFilter(MessageFilter* filter) { Filters().push_back(filter); }

void RemoveMessageFilter(MessageFilter* filter) {
  auto& filters = Filters();
  filters.erase(std::remove(filters.begin(), filters.end(), filter), filters.end());
}

bool IsSameOrDescendant(HWND ancestor, HWND hwnd) {
  return ancestor && hwnd && (hwnd == ancestor || IsChild(ancestor, hwnd));
}

bool QuitRequested() { return quitRequested; }

bool ProcessPendingMessages() {
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (msg.message == WM_QUIT) {
      quitRequested = true;
      quitCode = static_cast<int>(msg.wParam);
      return false;
    }
    bool handled = false;
    for (MessageFilter* filter : Filters()) {
      if (filter->PreTranslate(msg)) {
        handled = true;
        break;
      }
    }
    if (handled) continue;
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  return true;
}

int RunMessageLoop() {
  while (!quitRequested) {
    WaitMessage();
    ProcessPendingMessages();
  }
  return quitCode;
}

}  // namespace ty::ui
