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
unsigned long long processingCalls = 0;
long long processingTicks = 0;

long long Ticks() {
  LARGE_INTEGER now;
  QueryPerformanceCounter(&now);
  return now.QuadPart;
}

// Adds the time from its construction to its end to the totals.
class ProcessingTimer {
 public:
  ProcessingTimer() : start_(Ticks()) { ++processingCalls; }
  ~ProcessingTimer() { processingTicks += Ticks() - start_; }

 private:
  long long start_;
};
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

MessageProcessingStats ProcessingStats() {
  LARGE_INTEGER frequency;
  QueryPerformanceFrequency(&frequency);
  return MessageProcessingStats{processingCalls,
                                static_cast<double>(processingTicks) / static_cast<double>(frequency.QuadPart)};
}

bool ProcessPendingMessages() {
  ProcessingTimer timer;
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
