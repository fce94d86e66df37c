// The real questions, messages and file dialogs behind the program's UserDialogs: the boxes the
// user sees (caption, text, buttons, icon, owner) and the paths the dialogs hand back. Every other
// in-process test answers through the stand-in; this is where the real ones are checked.

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "tests/win/dialog_watcher.h"
#include "tests/win/driver.h"
#include "tests/win/keyboard_support.h"
#include "tests/win/main_window_view.h"
#include "ui/user_dialogs.h"

namespace ty::testing {
namespace {

using keyboard::BoxIcon;
using keyboard::BoxIconName;
using keyboard::ShownIcon;

// The list of file types of the open and save dialogs.
constexpr int kFileTypeListId = 0x470;

// Each test gets a visible top-level STATIC window as owner, a real ui::SystemDialogs and a
// temporary folder. A test passes one dialog call to CallAnswering together with a responder
// lambda. The responder receives each window that appears, reads what it needs while the window is
// still open, and dismisses it with a button. The returned SeenLog is then checked: first that
// there was no timeout and exactly one window, and only then each recorded field.
class SystemDialogsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    owner = CreateWindowExW(0, L"STATIC", L"owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 100, 300, 200, nullptr,
                            nullptr, GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(owner, nullptr);
    SetForegroundWindow(owner);
  }
  void TearDown() override { DestroyWindow(owner); }

  HWND owner = nullptr;
  ui::SystemDialogs dialogs;
  // Provides the paths the file-dialog test opens and saves under.
  TempFolder folder;
};

TEST_F(SystemDialogsTest, AQuestionIsAYesNoBoxWithTheQuestionIconOwnedByTheWindow) {
  // Both answers are run so that Ask is seen to map Yes to true and No to false.
  for (int button : {IDYES, IDNO}) {
    SCOPED_TRACE(button == IDYES ? "Yes" : "No");
    BoxIcon icon = BoxIcon::kNone;
    // Starts as the opposite of the expected answer, so a call that never assigns it fails the
    // last check.
    bool answer = !(button == IDYES);
    const SeenLog log = CallAnswering([&] { answer = dialogs.Ask(owner, L"Очистить изображение?"); },
                                      [&](const SeenWindow& w) {
                                        // The icon must be read here, while the box exists; once
                                        // the button is pressed the window is gone.
                                        icon = ShownIcon(w.hwnd);
                                        PressDialogButton(w.hwnd, button);
                                      });
    // These are ASSERTs so that a timeout or a missing box stops the iteration before windows[0]
    // is indexed.
    ASSERT_FALSE(log.timedOut);
    ASSERT_EQ(log.windows.size(), 1u);
    const SeenWindow& box = log.windows[0];
    EXPECT_TRUE(box.messageBox);
    EXPECT_EQ(Utf8(box.text), "Очистить изображение?");
    EXPECT_EQ(Utf8(box.caption), "Tessary");
    EXPECT_EQ(box.buttons, (std::vector<int>{IDYES, IDNO}));
    EXPECT_EQ(box.owner, owner);
    EXPECT_EQ(icon, BoxIcon::kQuestion);
    EXPECT_EQ(answer, button == IDYES);
  }
}

TEST_F(SystemDialogsTest, AMessageHasOnlyOkAndTheIconAsked) {
  const struct {
    ui::MessageIcon icon;
    BoxIcon shown;
  } cases[] = {{ui::MessageIcon::kError, BoxIcon::kError}, {ui::MessageIcon::kInformation, BoxIcon::kInformation}};
  for (const auto& c : cases) {
    SCOPED_TRACE(BoxIconName(c.shown));
    BoxIcon icon = BoxIcon::kNone;
    const SeenLog log = CallAnswering([&] { dialogs.Tell(owner, L"Не удалось сохранить текст!", c.icon); },
                                      [&](const SeenWindow& w) {
                                        icon = ShownIcon(w.hwnd);
                                        PressDialogButton(w.hwnd, IDOK);
                                      });
    ASSERT_FALSE(log.timedOut);
    ASSERT_EQ(log.windows.size(), 1u);
    EXPECT_EQ(Utf8(log.windows[0].text), "Не удалось сохранить текст!");
    EXPECT_EQ(Utf8(log.windows[0].caption), "Tessary");
    EXPECT_EQ(log.windows[0].buttons, std::vector<int>{IDOK});
    EXPECT_EQ(log.windows[0].owner, owner);
    EXPECT_EQ(icon, c.shown);
  }
}

TEST_F(SystemDialogsTest, TheFileDialogsShowTheirTitleAndFilterAndHandBackThePathOrNothing) {
  // The name contains a space, and the file is given the 'B','M' bytes so that the open dialog is
  // choosing a file that really exists.
  const std::wstring picture = folder.File(L"картинка с пробелом.bmp");
  ASSERT_TRUE(WriteWholeFile(picture, {'B', 'M'}));
  const struct {
    const char* name;
    bool open;
    ui::FileChoice choice;
    std::wstring typed;
  } cases[] = {
      {"open", true, {L"Точечное изображение (*.bmp)|*.bmp", L"Загрузить изображение..."}, picture},
      {"save", false, {L"Обычный текст (*.txt)|*.txt", L"Сохранить текст..."}, folder.File(L"текст.txt")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (bool cancel : {false, true}) {
      // Starts as a non-empty value, so a cancel must actively clear it and a success must
      // overwrite it.
      std::optional<std::wstring> chosen = L"unset";
      std::wstring fileTypes;
      const SeenLog log = CallAnswering(
          [&] { chosen = c.open ? dialogs.OpenPath(owner, c.choice) : dialogs.SavePath(owner, c.choice); },
          [&](const SeenWindow& w) {
            // Any other window is closed but still logged, so it fails the single-window check
            // below.
            if (!w.fileDialog) return CloseNeutrally(w);
            // Reads the first file-type entry while the dialog is still open.
            fileTypes = ComboItemText(FindDescendantById(w.hwnd, kFileTypeListId, L"ComboBox"), 0);
            // If the path cannot be entered, the dialog is cancelled rather than left open; the
            // empty result then fails the success checks.
            if (cancel || !ChooseFile(w.hwnd, c.typed)) PressDialogButton(w.hwnd, IDCANCEL);
          });
      ASSERT_FALSE(log.timedOut);
      ASSERT_EQ(log.windows.size(), 1u) << "one dialog, and no message";
      EXPECT_TRUE(log.windows[0].fileDialog);
      EXPECT_EQ(log.windows[0].caption, c.choice.title);
      EXPECT_EQ(log.windows[0].owner, owner);
      // The expected text is the filter up to its first '|', so "Обычный текст (*.txt)|*.txt"
      // gives "Обычный текст (*.txt)". A filter with no '|' would be compared whole.
      EXPECT_EQ(Utf8(fileTypes), Utf8(c.choice.filter.substr(0, c.choice.filter.find(L'|'))));
      if (cancel) {
        EXPECT_FALSE(chosen.has_value());
      } else {
        ASSERT_TRUE(chosen.has_value());
        EXPECT_EQ(Utf8(*chosen), Utf8(c.typed));
      }
    }
  }
}

}  // namespace
}  // namespace ty::testing
