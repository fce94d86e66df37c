#pragma once
// Starting and driving the real TY.exe from a test, under Wine or Windows.

#include <windows.h>

#include <string>
#include <vector>

namespace ty::testing {

// A temporary folder holding a copy of TY.exe; removed with everything in it on destruction.
class ProgramFolder {
 public:
  ProgramFolder();
  ~ProgramFolder();
  ProgramFolder(const ProgramFolder&) = delete;
  ProgramFolder& operator=(const ProgramFolder&) = delete;

  const std::wstring& path() const { return path_; }  // ends with a backslash
  std::wstring File(const std::wstring& name) const { return path_ + name; }

 private:
  std::wstring path_;
};

// A running TY.exe; ended (if still running) on destruction.
class RunningProgram {
 public:
  explicit RunningProgram(const ProgramFolder& folder);
  ~RunningProgram();
  RunningProgram(const RunningProgram&) = delete;
  RunningProgram& operator=(const RunningProgram&) = delete;

  bool started() const { return process_ != nullptr; }
  DWORD pid() const { return pid_; }
  // The visible top-level window of the program with the given class, or null after the timeout.
  HWND WaitForWindow(const wchar_t* className, DWORD timeoutMs = 10000) const;
  // The exit code, or STILL_ACTIVE after the timeout.
  DWORD WaitForExit(DWORD timeoutMs = 10000) const;

 private:
  HANDLE process_ = nullptr;
  DWORD pid_ = 0;
};

// The folder of the running test executable, with a trailing backslash.
std::wstring ExeFolder();
// Visible top-level windows of a process, optionally of one class.
std::vector<HWND> TopLevelWindows(DWORD pid, const wchar_t* className = nullptr);
// A window's caption without sending it a message.
std::wstring WindowText(HWND hwnd);

}  // namespace ty::testing
