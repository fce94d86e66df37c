// Saving over a file that the user keeps apart (hidden or system), through the program's writer,
// and through the save command with its message; a relative name, as ty-convert.exe is given one.

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "tests/win/conversion_support.h"
#include "tests/win/pictures.h"
#include "tests/win/window_fixture.h"
#include "win/file_writer.h"

namespace ty::testing {
namespace {

// One case per way a file can be kept apart; each test runs every case under its name, so a
// failure shows which attribute set it was.
const struct {
  const char* name;
  DWORD attributes;
} kKeptApart[] = {
    {"hidden", FILE_ATTRIBUTE_HIDDEN},
    {"system", FILE_ATTRIBUTE_SYSTEM},
    {"hidden and system", FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM},
};

TEST(ProtectedTarget, AHiddenOrSystemFileIsRefusedAndStaysExactlyAsItWas) {
  for (const auto& c : kKeptApart) {
    SCOPED_TRACE(c.name);
    TempFolder folder;
    const std::wstring path = folder.File(L"kept.txt");
    ASSERT_TRUE(WriteWholeFile(path, BytesOf("keep me as I am")));
    ASSERT_TRUE(SetFileAttributesW(path.c_str(), c.attributes));
    unsigned long error = 0;
    // The writer must refuse and report ERROR_ACCESS_DENIED through its out parameter rather than
    // clear the attributes and write.
    EXPECT_FALSE(WriteFileReplacing(path, "new text", &error));
    EXPECT_EQ(error, static_cast<unsigned long>(ERROR_ACCESS_DENIED));
    EXPECT_EQ(Hex(*ReadWholeFile(path)), Hex(BytesOf("keep me as I am")));
    EXPECT_EQ(GetFileAttributesW(path.c_str()) & c.attributes, c.attributes) << "its attributes changed";
    // Only kept.txt in the folder shows that no temporary file made for the replacement was left
    // behind.
    EXPECT_EQ(FolderNames(folder.path()), std::set<std::wstring>{L"kept.txt"}) << "a temporary file stayed";
    // Normal attributes again before the folder goes out of scope at the end of this iteration.
    SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
  }
}

TEST(ProtectedTarget, AnExistingFileNamedRelativelyIsReplacedWhole) {
  TempFolder folder;
  // 5000 old bytes against the five of "short", so reading back exactly five shows the file was
  // replaced whole, not left at its old length.
  ASSERT_TRUE(WriteWholeFile(folder.File(L"old.txt"), std::vector<uint8_t>(5000, 'z')));
  wchar_t previous[MAX_PATH];
  GetCurrentDirectoryW(MAX_PATH, previous);
  // The current directory is restored right after the write, before any check, so later tests do
  // not run from this folder.
  ASSERT_TRUE(SetCurrentDirectoryW(folder.path().c_str()));
  const bool written = WriteFileReplacing(L"old.txt", "short");
  SetCurrentDirectoryW(previous);
  EXPECT_TRUE(written);
  // The hex of "short", its five bytes.
  EXPECT_EQ(Hex(*ReadWholeFile(folder.File(L"old.txt"))), "73 68 6F 72 74");
  EXPECT_EQ(FolderNames(folder.path()), std::set<std::wstring>{L"old.txt"});
}

class SavingOverAProtectedFile : public MainWindowTest {};

TEST_F(SavingOverAProtectedFile, SaysNothingWasSavedAndLeavesTheFile) {
  // A 6 by 4 picture is converted first so the save command has text to save.
  LoadOrFail(WriteQuadrantPicture(folder, 6, 4));
  window.ConvertClick();
  Pump();
  ASSERT_EQ(window.Phase(), RunPhase::kConverted);
  for (const auto& c : kKeptApart) {
    SCOPED_TRACE(c.name);
    const std::wstring target = folder.File(L"kept.txt");
    ASSERT_TRUE(WriteWholeFile(target, BytesOf("old content\r\n")));
    ASSERT_TRUE(SetFileAttributesW(target.c_str(), c.attributes));
    // Cleared each case, so the two calls counted are this case's: the save path question, then
    // the error message.
    dialogs.ClearCalls();
    dialogs.path = target;
    window.SaveTextClick();
    ASSERT_EQ(dialogs.calls.size(), 2u);
    EXPECT_EQ(dialogs.calls[0].kind, DialogCall::Kind::kSavePath);
    EXPECT_EQ(dialogs.calls[1].kind, DialogCall::Kind::kMessage);
    EXPECT_EQ(Utf8(dialogs.calls[1].text), "Не удалось сохранить текст!");
    EXPECT_EQ(dialogs.calls[1].icon, ui::MessageIcon::kError);
    EXPECT_EQ(dialogs.calls[1].owner, window.hwnd());
    EXPECT_EQ(Hex(*ReadWholeFile(target)), Hex(BytesOf("old content\r\n")));
    EXPECT_EQ(GetFileAttributesW(target.c_str()) & c.attributes, c.attributes);
    SetFileAttributesW(target.c_str(), FILE_ATTRIBUTE_NORMAL);
    // Removed so the next case writes a fresh file with its own attributes.
    DeleteFileW(target.c_str());
  }
}

}  // namespace
}  // namespace ty::testing
