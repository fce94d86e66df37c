// The settings window and TY.ini in the real program: a palette set up with the real colour
// dialog and the symbol box, a conversion that uses it, and the same palette after a restart;
// TY.ini as a first run writes it, beside TY.exe in a folder named outside the ANSI code page,
// and a TY.ini that cannot be written.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "tests/win/driver.h"
#include "tests/win/main_window_view.h"
#include "tests/win/pictures.h"
#include "tests/win/settings_support.h"

namespace ty::testing {
namespace {

constexpr wchar_t kMainClass[] = L"TessaryMainWindow";

long KeyLines(const std::vector<std::string>& lines) {
  return std::count_if(lines.begin(), lines.end(),
                       [](const std::string& l) { return l.find('=') != l.npos; });
}

// Quits with the close box's message, watching for any message the program shows meanwhile.
// The program's exit code, or STILL_ACTIVE when it did not end.
template <typename Program>
DWORD QuitWatchingForMessages(const Program& program, HWND main, std::vector<std::wstring>& messages) {
  PostMessageW(main, WM_CLOSE, 0, 0);
  DWORD code = STILL_ACTIVE;
  WaitUntil(
      [&] {
        for (HWND dialog : Dialogs(program.pid())) {
          messages.push_back(WindowText(dialog) + L": " + MessageBoxText(dialog));
          PressDialogButton(dialog, IDCANCEL);
        }
        code = program.WaitForExit(0);
        return code != STILL_ACTIVE;
      },
      10000);
  return code;
}

class SettingsJourney : public ::testing::Test {
 protected:
  std::wstring IniPath() const { return folder.File(L"TY.ini"); }

  void Launch() {
    program = std::make_unique<RunningProgram>(folder);
    ASSERT_TRUE(program->started());
    main = program->WaitForWindow(kMainClass);
    ASSERT_NE(main, nullptr) << "no main window appeared";
    ASSERT_TRUE(InFront(main));
    controls = MainWindowControls::Of(main);
    ASSERT_TRUE(controls.complete());
  }

  void Quit() {
    std::vector<std::wstring> messages;
    EXPECT_EQ(QuitWatchingForMessages(*program, main, messages), 0u);
    EXPECT_TRUE(messages.empty()) << Utf8(messages.front());
    program.reset();
  }

  static bool InFront(HWND window) {
    SetForegroundWindow(window);
    return WaitUntil([&] { return GetForegroundWindow() == window; }, 5000);
  }

  void LoadPicture(const std::wstring& path) {
    ASSERT_TRUE(ClickButton(controls.load));
    const HWND dialog = WaitForFileDialog(program->pid());
    ASSERT_NE(dialog, nullptr) << "no open dialog appeared";
    ASSERT_TRUE(ChooseFile(dialog, path));
    ASSERT_TRUE(WaitForWindowDestroyed(dialog));
    ASSERT_TRUE(WaitUntilIdle(main));
    ASSERT_FALSE(IsWindowVisible(controls.noImageLabel)) << "the picture did not load";
  }

  // Ctrl+P in the main window; the settings window in front with the focus in it.
  void OpenSettings() {
    ASSERT_TRUE(InFront(main));
    PressKey('P', {VK_CONTROL});
    const HWND window = program->WaitForWindow(kSettingsWindowClass);
    ASSERT_NE(window, nullptr) << "Ctrl+P did not open the settings window";
    s = SettingsControls::Of(window);
    ASSERT_TRUE(s.complete());
    ASSERT_TRUE(
        WaitUntil([&] { return GetForegroundWindow() == window && IsChild(window, FocusOf(window)); }));
    EXPECT_FALSE(IsWindowEnabled(main));
  }

  void CloseSettingsWithOk() {
    ClickWindow(s.ok);
    ASSERT_TRUE(WaitForWindowGone(s.window));
    ASSERT_TRUE(WaitUntil([&] { return IsWindowEnabled(main) != FALSE; }));
  }

  // Presses Tab (or Shift+Tab) until the control has the focus.
  void TabTo(HWND control, bool backwards = false) {
    for (int i = 0; i < 12 && FocusOf(s.window) != control; ++i) {
      const HWND before = FocusOf(s.window);
      if (backwards) {
        PressKey(VK_TAB, {VK_SHIFT});
      } else {
        PressKey(VK_TAB);
      }
      ASSERT_TRUE(WaitUntil([&] { return FocusOf(s.window) != before; }, 5000));
    }
    ASSERT_EQ(FocusOf(s.window), control);
  }

  // Down in a focused list until it shows the item.
  void DownTo(HWND combo, int index) {
    while (ComboSelection(combo) < index) {
      const int before = ComboSelection(combo);
      PressKey(VK_DOWN);
      ASSERT_TRUE(WaitUntil([&] { return ComboSelection(combo) == before + 1; }, 5000));
    }
    ASSERT_EQ(ComboSelection(combo), index);
  }

  // Clicks the swatch, checks the colour the dialog starts on, types the colour and confirms it;
  // then the swatch shows it.
  void ChooseColour(COLORREF expectedStart, COLORREF colour) {
    ClickWindow(s.swatch);
    const HWND dialog = WaitForColorDialog(program->pid());
    ASSERT_NE(dialog, nullptr) << "no colour dialog appeared";
    EXPECT_EQ(GetWindow(dialog, GW_OWNER), s.window);
    EXPECT_EQ(ColorDialogValue(dialog), expectedStart);
    ASSERT_TRUE(SetColorDialogValue(dialog, colour));
    PressDialogButton(dialog, IDOK);
    ASSERT_TRUE(WaitForWindowDestroyed(dialog));
    EXPECT_TRUE(WaitUntil([&] { return PixelsOfColour(s.swatch, colour) == 41u * 22u; }, 5000));
  }

  // Replaces the symbol box's text by typing, then presses Enter.
  void TypeSymbol(const std::wstring& symbol) {
    ASSERT_NO_FATAL_FAILURE(TabTo(s.symbolBox));
    PressKey(VK_END);
    PressKey(VK_HOME, {VK_SHIFT});
    TypeText(symbol);
    PressKey(VK_RETURN);
    ASSERT_TRUE(WaitUntil([&] { return EditText(s.symbolBox) == symbol; }, 5000))
        << Utf8(EditText(s.symbolBox));
  }

  // Clicks "Преобразовать" and gives the text area's text once it is the expected one and the run
  // is over, or whatever it holds after a generous wait.
  std::wstring Convert(const std::wstring& expected) {
    EXPECT_TRUE(ClickButton(controls.convert));
    std::wstring text;
    WaitUntil(
        [&] {
          text = EditText(controls.text);
          return text == expected && IsWindowEnabled(controls.save) && !IsWindowEnabled(controls.stop);
        },
        20000);
    return text;
  }

  ProgramFolder folder;
  std::unique_ptr<RunningProgram> program;
  HWND main = nullptr;
  MainWindowControls controls;
  SettingsControls s;
};

TEST_F(SettingsJourney, FourColourPaletteSetUpConvertsAndComesBackAfterARestart) {
  const COLORREF black = RGB(0, 0, 0), red = RGB(255, 0, 0), white = RGB(255, 255, 255),
                 blue = RGB(0, 0, 255);
  Image picture;
  picture.width = 5;
  picture.height = 2;
  picture.pixels = {Rgb(0, 0, 0),   Rgb(255, 0, 0), Rgb(255, 255, 255), Rgb(0, 0, 255), Rgb(0, 160, 0),
                    Rgb(255, 0, 0), Rgb(255, 0, 0), Rgb(0, 0, 255),     Rgb(0, 0, 0),   Rgb(255, 255, 255)};
  const std::wstring path = WritePicture(folder.File(L"palette.bmp"), picture);
  ASSERT_FALSE(path.empty());
  // Black, red, white, blue become these; the green has no entry and gives nothing.
  const std::wstring expectedText = L"§#.ж\r\n##ж§.";

  ASSERT_NO_FATAL_FAILURE(Launch());
  ASSERT_NO_FATAL_FAILURE(LoadPicture(path));
  EXPECT_EQ(Utf8(Convert(L"§_\r\n§_")), Utf8(L"§_\r\n§_")) << "with the two colours of a first run";

  ASSERT_NO_FATAL_FAILURE(OpenSettings());
  EXPECT_EQ(Utf8(WindowText(s.window)), "Настройка");
  // The colour count has the focus: two steps down make it 4.
  ASSERT_EQ(FocusOf(s.window), s.colorsNumbList);
  ASSERT_NO_FATAL_FAILURE(DownTo(s.colorsNumbList, 2));
  EXPECT_EQ(ComboItems(s.numberList), (std::vector<std::wstring>{L"1", L"2", L"3", L"4"}));
  struct Setup {
    int entry;
    COLORREF start, colour;
    std::wstring symbol;
  };
  const Setup setups[] = {{2, white, red, L"#"}, {3, black, white, L"."}, {4, black, blue, L"ж"}};
  for (const Setup& setup : setups) {
    SCOPED_TRACE(setup.entry);
    ASSERT_NO_FATAL_FAILURE(TabTo(s.numberList, true));
    ASSERT_NO_FATAL_FAILURE(DownTo(s.numberList, setup.entry - 1));
    ASSERT_NO_FATAL_FAILURE(ChooseColour(setup.start, setup.colour));
    ASSERT_NO_FATAL_FAILURE(TypeSymbol(setup.symbol));
  }
  ASSERT_NO_FATAL_FAILURE(CloseSettingsWithOk());
  EXPECT_EQ(Utf8(Convert(expectedText)), Utf8(expectedText));
  ASSERT_NO_FATAL_FAILURE(Quit());

  const std::vector<std::string> lines = CrLfLines(FileText(IniPath()));
  EXPECT_EQ(KeyLines(lines), 116);
  for (const char* line : {"Colors_Numb=2", "Color[1].Color=0", "Color[1].Symbol=\xA7", "Color[2].Color=255",
                           "Color[2].Symbol=#", "Color[3].Color=16777215", "Color[3].Symbol=.",
                           "Color[4].Color=16711680", "Color[4].Symbol=\xE6", "Color[5].Symbol="}) {
    EXPECT_TRUE(Contains(lines, line)) << line;
  }

  // After a restart: the same text, and the settings window shows the palette.
  ASSERT_NO_FATAL_FAILURE(Launch());
  ASSERT_NO_FATAL_FAILURE(LoadPicture(path));
  EXPECT_EQ(Utf8(Convert(expectedText)), Utf8(expectedText));
  ASSERT_NO_FATAL_FAILURE(OpenSettings());
  EXPECT_EQ(ComboItemText(s.colorsNumbList, ComboSelection(s.colorsNumbList)), L"4");
  EXPECT_EQ(ComboItems(s.numberList), (std::vector<std::wstring>{L"1", L"2", L"3", L"4"}));
  EXPECT_EQ(ComboSelection(s.numberList), 0);
  EXPECT_EQ(Utf8(EditText(s.symbolBox)), "§");
  ASSERT_NO_FATAL_FAILURE(TabTo(s.numberList));
  ASSERT_NO_FATAL_FAILURE(DownTo(s.numberList, 3));
  EXPECT_EQ(Utf8(EditText(s.symbolBox)), "ж");
  EXPECT_TRUE(WaitUntil([&] { return PixelsOfColour(s.swatch, blue) == 41u * 22u; }, 5000));
  PressKey(VK_ESCAPE);
  ASSERT_TRUE(WaitForWindowGone(s.window));
  ASSERT_NO_FATAL_FAILURE(Quit());
}

TEST_F(SettingsJourney, FirstRunWritesEveryKeyWithItsDefaultInOrder) {
  ASSERT_EQ(GetFileAttributesW(IniPath().c_str()), INVALID_FILE_ATTRIBUTES);
  ASSERT_NO_FATAL_FAILURE(Launch());
  ASSERT_NO_FATAL_FAILURE(Quit());
  const std::vector<std::string> lines = CrLfLines(FileText(IniPath()));
  EXPECT_EQ(lines, FirstRunIniLines());
  EXPECT_EQ(KeyLines(lines), 116);
}

TEST_F(SettingsJourney, ATyIniThatCannotBeWrittenIsReadAndNothingIsReported) {
  // Held open by another program that lets others read it, not write it. (A read-only attribute
  // would not do here: the tests may run with the rights of a user that writes anyway.)
  const std::string text = "[COLORS]\r\nColors_Numb=1\r\nColor[3].Symbol=r\r\n";
  ASSERT_TRUE(WriteTextFile(IniPath(), text));
  const HANDLE lock = CreateFileW(IniPath().c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(lock, INVALID_HANDLE_VALUE);
  ASSERT_NO_FATAL_FAILURE(Launch());
  ASSERT_NO_FATAL_FAILURE(LoadPicture(WriteQuadrantPicture(folder, 20, 20)));
  ASSERT_NO_FATAL_FAILURE(OpenSettings());
  EXPECT_EQ(ComboItems(s.numberList), (std::vector<std::wstring>{L"1", L"2", L"3"}));
  PressKey(VK_ESCAPE);
  ASSERT_TRUE(WaitForWindowGone(s.window));
  ASSERT_NO_FATAL_FAILURE(Quit());
  CloseHandle(lock);
  EXPECT_EQ(TextDifference(FileText(IniPath()), text), "");
}

TEST_F(SettingsJourney, AFolderNamedTyIniIsNotReportedEither) {
  ASSERT_TRUE(CreateDirectoryW(IniPath().c_str(), nullptr));
  ASSERT_NO_FATAL_FAILURE(Launch());
  ASSERT_NO_FATAL_FAILURE(Quit());
  EXPECT_TRUE(GetFileAttributesW(IniPath().c_str()) & FILE_ATTRIBUTE_DIRECTORY);
}

TEST(SettingsFolder, TyIniIsFoundAndWrittenInAFolderNamedOutsideTheAnsiCodePage) {
  TempFolder base;
  const std::wstring folder = base.path() + L"Ωμέγα 設定\\";
  ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
  ASSERT_TRUE(CopyFileW((ExeFolder() + L"TY.exe").c_str(), (folder + L"TY.exe").c_str(), FALSE));
  ASSERT_TRUE(WriteTextFile(folder + L"TY.ini", "[COLORS]\r\nColors_Numb=3\r\n"));

  RunningProgram program(folder + L"TY.exe");
  ASSERT_TRUE(program.started());
  const HWND main = program.WaitForWindow(kMainClass);
  ASSERT_NE(main, nullptr) << "no main window appeared";
  std::vector<std::wstring> messages;
  EXPECT_EQ(QuitWatchingForMessages(program, main, messages), 0u);
  EXPECT_TRUE(messages.empty());

  // Read (the count stays 5) and written (every key is there now).
  const std::vector<std::string> lines = CrLfLines(FileText(folder + L"TY.ini"));
  EXPECT_EQ(lines.front(), "[COLORS]");
  EXPECT_TRUE(Contains(lines, "Colors_Numb=3"));
  EXPECT_EQ(KeyLines(lines), 116);
  EXPECT_TRUE(Contains(lines, "Ver_Numb=0"));
}

}  // namespace
}  // namespace ty::testing
