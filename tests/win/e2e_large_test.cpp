// A large but legal picture, 8192 x 8192, through the whole journey in the real program: load,
// show, convert, save, without running out of memory. The peak working set is reported.

#include <gtest/gtest.h>
// clang-format off
#include <windows.h>
#include <psapi.h>
// clang-format on

#include <cstdio>
#include <string>
#include <vector>

#include "tests/support/bmp_writer.h"
#include "tests/win/driver.h"
#include "tests/win/journey.h"
#include "tests/win/main_window_view.h"

namespace ty::testing {
namespace {

constexpr int kSide = 8192;

// Black and white blocks of 8 x 8 pixels at 1 bit per pixel (8 MB): every pixel matches one of
// the default palette's two entries, so the text holds one byte for each of the 67 million pixels.
std::vector<uint8_t> CheckerFile() {
  const size_t rowBytes = kSide / 8;
  std::vector<uint8_t> pixels(rowBytes * kSide);
  for (size_t y = 0; y < kSide; ++y) {
    for (size_t b = 0; b < rowBytes; ++b) pixels[y * rowBytes + b] = ((b + y / 8) % 2) ? 0xFF : 0x00;
  }
  BmpFields f;
  f.width = kSide;
  f.height = kSide;
  f.bitCount = 1;
  f.clrUsed = 2;
  return AssembleBmp(f, ColourTable({Rgb(0, 0, 0), Rgb(255, 255, 255)}), pixels);
}

uint64_t FileSize(const std::wstring& path) {
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) return 0;
  return (static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

TEST(LargePicture, LoadsConvertsAndSavesAn8192By8192Picture) {
  ProgramFolder folder;
  const std::wstring picture = folder.File(L"large.bmp");
  ASSERT_TRUE(WriteWholeFile(picture, CheckerFile()));

  RunningProgram program(folder);
  ASSERT_TRUE(program.started());
  HWND main = program.WaitForWindow(L"TessaryMainWindow");
  ASSERT_NE(main, nullptr);
  SetForegroundWindow(main);
  const MainWindowControls controls = MainWindowControls::Of(main);
  ASSERT_TRUE(controls.complete());

  // The picture is shown at its size before the conversion starts.
  ASSERT_NO_FATAL_FAILURE(ChooseThroughDialog(program, main, controls.load, picture, 60000));
  EXPECT_EQ(Width(ScreenRect(controls.surface)), kSide);
  EXPECT_EQ(Height(ScreenRect(controls.surface)), kSide);
  ASSERT_TRUE(ClickButton(controls.convert));
  ASSERT_TRUE(WaitUntil([&] { return IsWindowEnabled(controls.save) != FALSE; }, 300000)) << "no end of the run";
  const std::wstring text = folder.File(L"large.txt");
  ASSERT_NO_FATAL_FAILURE(ChooseThroughDialog(program, main, controls.save, text, 300000));
  // One byte a pixel, CR LF between the rows and at the end.
  EXPECT_EQ(FileSize(text), uint64_t{kSide} * kSide + 2u * kSide);

  HANDLE process = OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, program.pid());
  PROCESS_MEMORY_COUNTERS counters{};
  counters.cb = sizeof counters;
  if (process && GetProcessMemoryInfo(process, &counters, sizeof counters) && counters.PeakWorkingSetSize > 0) {
    std::printf("peak working set of TY.exe: %.0f MB\n", counters.PeakWorkingSetSize / 1048576.0);
    RecordProperty("PeakWorkingSetMB", static_cast<int>(counters.PeakWorkingSetSize / 1048576));
  }
  if (process) CloseHandle(process);

  PostMessageW(main, WM_CLOSE, 0, 0);
  EXPECT_EQ(program.WaitForExit(60000), 0u);
}

}  // namespace
}  // namespace ty::testing
