// How ty-convert.exe writes a target that is not a file on a disk (NUL, a pipe).

#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "tests/win/driver.h"
#include "tests/win/files.h"
#include "tests/win/pictures.h"

namespace ty::testing {
namespace {

// Starts ty-convert.exe (beside the tests) with the arguments in `folder`.
PROCESS_INFORMATION StartTyConvert(const std::wstring& folder, const std::wstring& arguments) {
  const std::wstring exe = ExeFolder() + L"ty-convert.exe";
  std::wstring commandLine = L"\"" + exe + L"\" " + arguments;
  STARTUPINFOW si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  if (!CreateProcessW(exe.c_str(), commandLine.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr,
                      folder.c_str(), &si, &pi)) {
    pi.hProcess = nullptr;
  }
  return pi;
}

// Its exit code, or -1.
long long Finish(PROCESS_INFORMATION& pi) {
  if (!pi.hProcess) return -1;
  CloseHandle(pi.hThread);
  DWORD code = STILL_ACTIVE;
  if (WaitForSingleObject(pi.hProcess, 60000) == WAIT_OBJECT_0) GetExitCodeProcess(pi.hProcess, &code);
  CloseHandle(pi.hProcess);
  return code;
}

long long RunTyConvert(const std::wstring& folder, const std::wstring& arguments) {
  PROCESS_INFORMATION pi = StartTyConvert(folder, arguments);
  return Finish(pi);
}

std::wstring Quoted(const std::wstring& path) { return L"\"" + path + L"\""; }

bool AnyTemporaryFile(const std::wstring& folder) {
  for (const std::wstring& name : FolderNames(folder)) {
    if (name.rfind(L"~ty", 0) == 0) return true;
  }
  return false;
}

TEST(BatchTool, NulAndPipesAreWrittenInPlace) {
  TempFolder folder;
  const std::wstring picture = WritePicture(folder.File(L"stripes.bmp"), StripesPicture(8, 6));
  ASSERT_FALSE(picture.empty());
  ASSERT_EQ(RunTyConvert(folder.path(), L"-o expected.txt " + Quoted(picture)), 0);
  const std::string expected = FileText(folder.File(L"expected.txt"));
  ASSERT_FALSE(expected.empty());

  for (const wchar_t* device : {L"NUL", L"nul"}) {
    EXPECT_EQ(RunTyConvert(folder.path(), std::wstring(L"-o ") + device + L" " + Quoted(picture)), 0);
  }
  EXPECT_EQ(NamesText(FolderNames(folder.path())),
            NamesText({L"expected.txt", picture.substr(picture.find_last_of(L'\\') + 1)}));

  // A named pipe whose reader waits for the text.
  const std::wstring pipeName = L"\\\\.\\pipe\\ty-convert-test-" + std::to_wstring(GetCurrentProcessId());
  HANDLE pipe = CreateNamedPipeW(pipeName.c_str(), PIPE_ACCESS_INBOUND, PIPE_TYPE_BYTE | PIPE_WAIT, 1, 0,
                                 1 << 16, 0, nullptr);
  ASSERT_NE(pipe, INVALID_HANDLE_VALUE);
  std::string received;
  std::thread reader([&] {
    if (!ConnectNamedPipe(pipe, nullptr) && GetLastError() != ERROR_PIPE_CONNECTED) return;
    char buffer[4096];
    DWORD got = 0;
    while (ReadFile(pipe, buffer, sizeof buffer, &got, nullptr) && got > 0) received.append(buffer, got);
  });
  const long long status = RunTyConvert(folder.path(), L"-o " + pipeName + L" " + Quoted(picture));
  if (status != 0) {  // the reader still waits for a writer: give it one that writes nothing
    HANDLE unblock = CreateFileW(pipeName.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    if (unblock != INVALID_HANDLE_VALUE) CloseHandle(unblock);
  }
  reader.join();
  CloseHandle(pipe);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(received, expected);
  EXPECT_FALSE(AnyTemporaryFile(folder.path()));
}

}  // namespace
}  // namespace ty::testing
