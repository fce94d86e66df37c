// Hostile and vanishing inputs in the main window: headers that claim enormous pictures, a
// picture file gone before it is read, and the end of the session in the middle of a run.

#include <gtest/gtest.h>
// clang-format off
#include <windows.h>
#include <psapi.h>
// clang-format on

#include <climits>
#include <string>
#include <vector>

#include "tests/support/bmp_writer.h"
#include "tests/win/pictures.h"
#include "tests/win/window_fixture.h"

namespace ty::testing {
namespace {

constexpr wchar_t kLoadFailed[] = L"Файл повреждён или не является точечным изображением!";
constexpr wchar_t kTooLarge[] = L"Изображение слишком велико!";

SIZE_T PeakPrivateBytes() {
  PROCESS_MEMORY_COUNTERS counters{};
  counters.cb = sizeof counters;
  GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters);
  return counters.PeakPagefileUsage;
}

std::vector<uint8_t> Hostile(BmpFields f, size_t pixelBytes = 16) {
  return AssembleBmp(f, f.bitCount <= 8 ? ColourTable({0, 0xFFFFFF}) : std::vector<uint8_t>{},
                     std::vector<uint8_t>(pixelBytes, 0x5A));
}

class Hardening : public MainWindowTest {};

// Headers of pictures over the size limit are sound: the picture is too large, not damaged. Broken
// headers are damaged. Neither may cost an allocation anywhere near the size it claims.
TEST_F(Hardening, HeadersClaimingHugePicturesAreRefusedWithTheirMessageAndAllocateNothingLarge) {
  LoadOrFail(WriteQuadrantPicture(folder, 40, 30));
  const MainWindowView loaded = View();

  struct Case {
    const wchar_t* name;
    BmpFields fields;
    const wchar_t* message;
  };
  std::vector<Case> cases;
  BmpFields f;
  f.width = 3000000;
  f.height = 2000000;
  cases.push_back({L"3000000x2000000.bmp", f, kTooLarge});
  f = BmpFields();
  f.width = INT_MAX;
  f.height = 1;
  cases.push_back({L"width-2^31-1.bmp", f, kTooLarge});
  f = BmpFields();
  f.width = 11586;  // 11586^2 is just over 2^27 pixels
  f.height = 11586;
  f.bitCount = 1;
  f.clrUsed = 2;
  cases.push_back({L"11586x11586-1-bit.bmp", f, kTooLarge});
  f = BmpFields();
  f.width = 16;
  f.height = INT_MIN;
  cases.push_back({L"height-INT_MIN.bmp", f, kLoadFailed});
  f = BmpFields();
  f.bitCount = 8;
  f.clrUsed = 0xFFFFFFFFu;
  cases.push_back({L"table-2^32.bmp", f, kLoadFailed});
  f = BmpFields();
  f.width = 4000;
  f.height = 4000;
  f.offBits = 0x7FFFFFF0u;
  f.zeroBfSize = true;  // with bfSize set, such a file loads as a black picture
  cases.push_back({L"offbits-past-the-end.bmp", f, kLoadFailed});

  const SIZE_T peakBefore = PeakPrivateBytes();
  for (const Case& c : cases) {
    SCOPED_TRACE(Utf8(c.name));
    const std::wstring path = folder.File(c.name);
    ASSERT_TRUE(WriteWholeFile(path, Hostile(c.fields)));
    const std::vector<std::wstring> messages = Load(path);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(Utf8(messages[0]), Utf8(c.message));
    const DialogCall told = dialogs.Of(DialogCall::Kind::kMessage).at(0);
    EXPECT_EQ(told.icon, ui::MessageIcon::kError);
    EXPECT_EQ(told.owner, window.hwnd());
    EXPECT_EQ(View(), loaded) << "the earlier picture must stay loaded";
  }
  // None of them may have grown the process by anything near a picture of its claimed size.
  EXPECT_LT(PeakPrivateBytes() - peakBefore, SIZE_T{64} << 20);
}

// Lengthens a file to `bytes` without writing them: the file system keeps the new part as a hole.
bool LengthenFile(const std::wstring& path, int64_t bytes) {
  const HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  LARGE_INTEGER end{};
  end.QuadPart = bytes;
  const bool done = SetFilePointerEx(file, end, nullptr, FILE_BEGIN) && SetEndOfFile(file);
  CloseHandle(file);
  return done;
}

// A file's length says nothing about its picture: a long run of zeros is damaged, not too large,
// and a small picture followed by a long tail loads as the picture it is.
TEST_F(Hardening, AFileLongerThanAnyPictureIsJudgedByItsHeader) {
  constexpr int64_t kLong = int64_t{600} << 20;
  const std::wstring zeros = folder.File(L"zeros.bmp");
  ASSERT_TRUE(WriteWholeFile(zeros, std::vector<uint8_t>(64, 0)));
  ASSERT_TRUE(LengthenFile(zeros, kLong));
  const std::wstring tailed = WriteQuadrantPicture(folder, 2, 2);
  LoadOrFail(tailed);
  const std::vector<uint32_t> pixels = window.Picture().pixels;
  ASSERT_TRUE(LengthenFile(tailed, kLong));

  const std::vector<std::wstring> messages = Load(zeros);
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(Utf8(messages[0]), Utf8(kLoadFailed));
  LoadOrFail(WriteQuadrantPicture(folder, 40, 30));
  LoadOrFail(tailed);
  EXPECT_EQ(View(), MainWindowView::Loaded(2, 2));
  EXPECT_EQ(window.Picture().pixels, pixels);
  EXPECT_TRUE(DeleteFileW(zeros.c_str()));
  EXPECT_TRUE(DeleteFileW(tailed.c_str()));
}

TEST_F(Hardening, APixelArrayBeginningPastTheEndLoadsABlackPictureWhenBfSizeIsSet) {
  BmpFields f;
  f.width = 20;
  f.height = 10;
  f.offBits = 0x7FFFFFF0u;
  const std::wstring path = folder.File(L"no-pixels.bmp");
  ASSERT_TRUE(WriteWholeFile(path, AssembleBmp(f, {}, {})));
  LoadOrFail(path);
  EXPECT_EQ(View(), MainWindowView::Loaded(20, 10));
  EXPECT_EQ(window.Picture().pixels, std::vector<uint32_t>(200, 0));
}

TEST_F(Hardening, APictureFileGoneBeforeItIsReadChangesNothing) {
  LoadOrFail(WriteQuadrantPicture(folder, 40, 30));
  const MainWindowView loaded = View();
  const std::wstring gone = WriteQuadrantPicture(folder, 50, 20);
  ASSERT_TRUE(DeleteFileW(gone.c_str()));
  EXPECT_FALSE(window.LoadPicture(gone));
  EXPECT_EQ(View(), loaded);
}

TEST_F(Hardening, TheSessionEndingDuringARunStopsItAndReleasesThePictureAfterTheScan) {
  window.SetSettingsFile(folder.File(L"TY.ini"));
  // 8192 x 8192 red pixels: a run long enough to process messages many times.
  LoadOrFail(WriteLongRunPicture(folder.File(L"long.bmp"), {Rgb(255, 0, 0), Rgb(255, 0, 0)}));
  UseSlowScan();
  // Both arrive while the run processes its messages, as the system sends them.
  PostMessageW(window.hwnd(), WM_QUERYENDSESSION, 0, ENDSESSION_CLOSEAPP);
  PostMessageW(window.hwnd(), WM_ENDSESSION, TRUE, ENDSESSION_CLOSEAPP);
  window.ConvertClick();
  Pump();
  EXPECT_TRUE(window.StopRequested());
  EXPECT_TRUE(window.Picture().pixels.empty()) << "the picture is released once the scan has returned";
  EXPECT_NE(GetFileAttributesW(window.SettingsFile().c_str()), INVALID_FILE_ATTRIBUTES) << "TY.ini written";
  EXPECT_FALSE(IsWindowEnabled(controls.save)) << "a stopped run puts no text";
}

}  // namespace
}  // namespace ty::testing
