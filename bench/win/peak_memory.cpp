// Runs a command line and says the peak working set of its process, as Windows counts it
// (GetProcessMemoryInfo's PeakWorkingSetSize), for the memory benchmark of ty-convert.exe:
//
//   ty_peak_memory.exe PROGRAM [ARGUMENTS...]
//
// The program's own output goes where this one's goes; the peak goes to standard error as
// "peak working set: N KiB" once the program has ended, and the program's exit code is passed on.
// The counters of a process that has ended are not kept everywhere (Wine reads them from the
// running process), so they are read every few milliseconds while it runs: the peak only grows.

// clang-format off
#include <windows.h>
#include <psapi.h>
// clang-format on

#include <cstdio>
#include <cwchar>
#include <string>

namespace {

// The command line after its first argument (this program's name), as it was given.
std::wstring ArgumentsAfterTheFirst() {
  const wchar_t* at = GetCommandLineW();
  while (*at == L' ' || *at == L'\t') ++at;
  if (*at == L'"') {
    ++at;
    while (*at != L'\0' && *at != L'"') ++at;
    if (*at == L'"') ++at;
  } else {
    while (*at != L'\0' && *at != L' ' && *at != L'\t') ++at;
  }
  while (*at == L' ' || *at == L'\t') ++at;
  return at;
}

}  // namespace

int main() {
  std::wstring command = ArgumentsAfterTheFirst();
  if (command.empty()) {
    std::fprintf(stderr, "usage: ty_peak_memory PROGRAM [ARGUMENTS...]\n");
    return 2;
  }
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup,
                      &process)) {
    std::fprintf(stderr, "ty_peak_memory: cannot start the program (error %lu)\n", GetLastError());
    return 2;
  }
  CloseHandle(process.hThread);
  SIZE_T peak = 0;
  for (;;) {
    PROCESS_MEMORY_COUNTERS counters{};
    if (GetProcessMemoryInfo(process.hProcess, &counters, sizeof counters) &&
        counters.PeakWorkingSetSize > peak) {
      peak = counters.PeakWorkingSetSize;
    }
    if (WaitForSingleObject(process.hProcess, 5) == WAIT_OBJECT_0) break;
  }
  DWORD code = 1;
  GetExitCodeProcess(process.hProcess, &code);
  CloseHandle(process.hProcess);
  std::fprintf(stderr, "peak working set: %llu KiB\n", static_cast<unsigned long long>(peak / 1024));
  return static_cast<int>(code);
}
