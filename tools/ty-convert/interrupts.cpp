#include "tools/ty-convert/interrupts.h"

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "tools/ty-convert/messages.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <pthread.h>
#include <signal.h>
#include <unistd.h>
#endif

namespace fs = std::filesystem;

namespace ty::tool {
namespace {

// The temporary files that exist now. Creating, finishing and removing one happen under the lock,
// and so does the clean-up of an interrupt, which keeps the lock until the process ends: no
// worker can make a new temporary file once the clean-up has begun.
std::mutex& TemporaryLock() {
  static std::mutex lock;
  return lock;
}

std::vector<fs::path>& TemporaryNames() {
  static std::vector<fs::path> names;
  return names;
}

std::atomic<size_t> picturesDone{0};
size_t picturesInBatch = 0;

void Forget(const fs::path& name) {
  std::vector<fs::path>& names = TemporaryNames();
  const auto found = std::find(names.begin(), names.end(), name);
  if (found != names.end()) names.erase(found);
}

void RemoveFile(const fs::path& name) {
  std::error_code ec;
  fs::remove(name, ec);
}

// Takes the lock for good, removes every temporary file and says how far the batch got.
void CleanUp(const char* what) {
  TemporaryLock().lock();
  for (const fs::path& name : TemporaryNames()) RemoveFile(name);
  Error(std::string("interrupted (") + what + "): " + std::to_string(picturesDone.load()) + " of " +
        std::to_string(picturesInBatch) + " pictures done");
}

#ifdef _WIN32

BOOL WINAPI OnConsoleEvent(DWORD event) {
  const char* what = event == CTRL_C_EVENT       ? "Ctrl+C"
                     : event == CTRL_BREAK_EVENT ? "Ctrl+Break"
                                                 : "console closed";
  CleanUp(what);
  std::fflush(stderr);
  // Not ExitProcess: the workers hold the C runtime's locks at any moment.
  TerminateProcess(GetCurrentProcess(), static_cast<UINT>(STATUS_CONTROL_C_EXIT));
  return TRUE;
}

#else

// The signals are blocked in every thread and taken by one thread of their own: its clean-up runs
// as ordinary code, not inside a signal handler, and it can wait for a worker that is creating or
// renaming a file.
void WaitForSignal(sigset_t signals) {
  int signal = 0;
  while (sigwait(&signals, &signal) != 0) {
  }
  CleanUp(signal == SIGINT ? "SIGINT" : signal == SIGTERM ? "SIGTERM" : "SIGHUP");
  // Ends as the signal ends a process, so that a shell or a parent sees it (130, 143, 129).
  std::signal(signal, SIG_DFL);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, signal);
  pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
  raise(signal);
  _exit(128 + signal);
}

#endif

}  // namespace

void StopCleanlyOnInterrupt(size_t pictures) {
  picturesInBatch = pictures;
#ifdef _WIN32
  SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
#else
  sigset_t signals;
  sigemptyset(&signals);
  for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
    struct sigaction now {};
    if (sigaction(signal, nullptr, &now) == 0 && now.sa_handler != SIG_IGN) sigaddset(&signals, signal);
  }
  sigset_t before;
  pthread_sigmask(SIG_BLOCK, &signals, &before);
  try {
    std::thread(WaitForSignal, signals).detach();
  } catch (const std::system_error&) {
    pthread_sigmask(SIG_SETMASK, &before, nullptr);  // no thread to take them: as before
  }
#endif
}

void CountPictureDone() { picturesDone.fetch_add(1); }

bool CreateTemporaryFile(const fs::path& name, const std::function<bool()>& create) {
  const std::lock_guard<std::mutex> lock(TemporaryLock());
  if (!create()) return false;
  TemporaryNames().push_back(name);
  return true;
}

bool FinishTemporaryFile(const fs::path& name, const std::function<bool()>& putInPlace) {
  const std::lock_guard<std::mutex> lock(TemporaryLock());
  if (!putInPlace()) return false;
  Forget(name);
  return true;
}

void RemoveTemporaryFile(const fs::path& name) {
  const std::lock_guard<std::mutex> lock(TemporaryLock());
  RemoveFile(name);
  Forget(name);
}

}  // namespace ty::tool
