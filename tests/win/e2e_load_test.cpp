// Loading, refusing and clearing pictures in the real program, through its real open dialog, and
// what then shows on the screen.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/win/driver.h"
#include "tests/win/main_window_view.h"
#include "tests/win/pictures.h"

namespace ty::testing {
namespace {

constexpr int kFileTypeBoxId = 0x470;  // "Files of type" of the system's open dialog

class LoadJourney : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(program.started());
    main = program.WaitForWindow(L"TessaryMainWindow");
    ASSERT_NE(main, nullptr) << "no main window appeared";
    SetForegroundWindow(main);
    controls = MainWindowControls::Of(main);
    ASSERT_TRUE(controls.complete());
  }

  MainWindowView View() const { return MainWindowView::Of(controls); }

  // Clicks "Загрузить изображение..." and waits for the open dialog.
  HWND OpenDialog() {
    EXPECT_TRUE(ClickButton(controls.load)) << "the load button cannot be clicked";
    HWND dialog = WaitForFileDialog(program.pid());
    EXPECT_NE(dialog, nullptr) << "no open dialog appeared";
    return dialog;
  }

  // Loads a file that must load, and waits until the command has finished: once the dialog is
  // destroyed the program loads without taking messages, so it answers only when done.
  void LoadOrFail(const std::wstring& path) {
    HWND dialog = OpenDialog();
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(ChooseFile(dialog, path));
    ASSERT_TRUE(WaitForWindowDestroyed(dialog));
    ASSERT_TRUE(WaitUntilIdle(main));
    ASSERT_FALSE(IsWindowVisible(controls.noImageLabel)) << "the picture did not load";
    ASSERT_TRUE(Dialogs(program.pid()).empty()) << "a message appeared";
  }

  // Every pixel of the picture on screen at the surface's top-left corner.
  void ExpectOnScreen(const Image& picture) {
    RECT at = ScreenRect(controls.surface);
    at.right = at.left + picture.width;
    at.bottom = at.top + picture.height;
    auto same = [&] {
      const std::vector<COLORREF> shown = CaptureScreen(at);
      return std::equal(shown.begin(), shown.end(), picture.pixels.begin(), picture.pixels.end());
    };
    if (WaitUntil(same, 5000)) return;
    const std::vector<COLORREF> shown = CaptureScreen(at);
    size_t wrong = 0;
    size_t first = 0;
    for (size_t i = shown.size(); i-- > 0;) {
      if (shown[i] != picture.pixels[i]) {
        ++wrong;
        first = i;
      }
    }
    ADD_FAILURE() << wrong << " pixels differ; the first at " << first % picture.width << ","
                  << first / picture.width << ": shown " << std::hex << shown[first] << ", expected "
                  << picture.pixels[first];
  }

  // The image area's pixels that are neither black nor white (the label's letters).
  size_t ColouredPixelsInImageArea() const {
    size_t count = 0;
    for (COLORREF p : CaptureScreen(ScreenRect(controls.imageArea))) {
      count += p != RGB(0, 0, 0) && p != RGB(255, 255, 255);
    }
    return count;
  }

  ProgramFolder folder;
  RunningProgram program{folder};
  HWND main = nullptr;
  MainWindowControls controls;
};

TEST_F(LoadJourney, LoadThenRefuseAPngThenClear) {
  const Image picture = QuadrantPicture(100, 50);
  const std::wstring path = WritePicture(folder.File(L"quadrants.bmp"), picture);
  ASSERT_FALSE(path.empty());
  EXPECT_EQ(View(), MainWindowView::NoPicture());

  // The dialog asks for bitmaps by its title and its file type.
  HWND dialog = OpenDialog();
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(Utf8(WindowText(dialog)), "Загрузить изображение...");
  EXPECT_EQ(Utf8(ComboItemText(FindDescendantById(dialog, kFileTypeBoxId, L"ComboBox"), 0)),
            "Точечное изображение (*.bmp)");
  ASSERT_TRUE(ChooseFile(dialog, path));
  ASSERT_TRUE(WaitForWindowDestroyed(dialog));
  ASSERT_TRUE(WaitUntilIdle(main));
  ASSERT_FALSE(IsWindowVisible(controls.noImageLabel)) << "the picture did not load";
  EXPECT_EQ(View(), MainWindowView::Loaded(100, 50));
  ExpectOnScreen(picture);
  // Beside and below the picture the black of the image area shows.
  const RECT area = ScreenRect(controls.imageArea);
  for (const POINT& p : {POINT{100, 0}, POINT{312, 25}, POINT{0, 50}, POINT{99, 312}}) {
    EXPECT_EQ(ScreenPixel(area.left + p.x, area.top + p.y), RGB(0, 0, 0)) << p.x << "," << p.y;
  }

  // A PNG named .bmp is refused; the picture stays.
  dialog = OpenDialog();
  ASSERT_NE(dialog, nullptr);
  ASSERT_TRUE(ChooseFile(dialog, TestDataFile(L"pictures\\png-named.bmp")));
  HWND box = WaitForMessageBox(program.pid());
  ASSERT_NE(box, nullptr) << "no message about the file";
  EXPECT_EQ(Utf8(MessageBoxText(box)), "Файл повреждён или не является точечным изображением!");
  EXPECT_EQ(Utf8(WindowText(box)), "Tessary");
  EXPECT_EQ(VisibleButtonIds(box), std::vector<int>{IDOK});
  PressDialogButton(box, IDOK);
  ASSERT_TRUE(WaitForWindowDestroyed(box));
  ASSERT_TRUE(WaitUntilIdle(main));
  EXPECT_TRUE(Dialogs(program.pid()).empty());
  EXPECT_EQ(View(), MainWindowView::Loaded(100, 50));
  ExpectOnScreen(picture);

  // Clearing brings back the black square with its label. The click is posted, so the program
  // answers before it has handled the click; the label shows up in the middle of the clearing.
  ASSERT_TRUE(ClickButton(controls.clear));
  ASSERT_TRUE(WaitUntil([&] { return IsWindowVisible(controls.noImageLabel); }))
      << "the picture was not cleared";
  ASSERT_TRUE(WaitUntilIdle(main));
  EXPECT_TRUE(Dialogs(program.pid()).empty()) << "clearing asked a question with the question off";
  EXPECT_EQ(View(), MainWindowView::NoPicture());
  EXPECT_TRUE(WaitUntil([&] { return ColouredPixelsInImageArea() == 0; }, 5000));
  EXPECT_EQ(ColouredPixelsInImageArea(), 0u) << "pixels of the picture remain";
  EXPECT_EQ(ScreenPixel(area.left + 20, area.top + 20), RGB(0, 0, 0));
}

TEST_F(LoadJourney, CancellingTheDialogChangesNothing) {
  const Image picture = QuadrantPicture(80, 60);
  LoadOrFail(WritePicture(folder.File(L"quadrants.bmp"), picture));
  const MainWindowView loaded = View();
  ASSERT_EQ(loaded, MainWindowView::Loaded(80, 60));

  HWND dialog = OpenDialog();
  ASSERT_NE(dialog, nullptr);
  PressDialogButton(dialog, IDCANCEL);
  ASSERT_TRUE(WaitForWindowDestroyed(dialog));
  ASSERT_TRUE(WaitUntilIdle(main));
  EXPECT_TRUE(Dialogs(program.pid()).empty());
  EXPECT_EQ(View(), loaded);
  ExpectOnScreen(picture);
}

TEST_F(LoadJourney, SecondPictureOfTheSameSizeReplacesTheFirstOnScreen) {
  const Image first = QuadrantPicture(90, 60);
  Image second = first;
  for (int y = 0; y < second.height; ++y) std::reverse(second.Row(y), second.Row(y) + second.width);
  LoadOrFail(WritePicture(folder.File(L"first.bmp"), first));
  ExpectOnScreen(first);
  LoadOrFail(WritePicture(folder.File(L"second.bmp"), second));
  EXPECT_EQ(View(), MainWindowView::Loaded(90, 60));
  ExpectOnScreen(second);
}

TEST_F(LoadJourney, LoadsFromAPathWithCyrillicLettersAndSpaces) {
  const std::wstring subfolder = folder.File(L"Мои рисунки и фото\\");
  ASSERT_TRUE(CreateDirectoryW(subfolder.c_str(), nullptr));
  const Image picture = QuadrantPicture(64, 48);
  const std::wstring path = WritePicture(subfolder + L"снимок экрана №1.bmp", picture);
  ASSERT_FALSE(path.empty());
  LoadOrFail(path);
  EXPECT_EQ(View(), MainWindowView::Loaded(64, 48));
  ExpectOnScreen(picture);
}

}  // namespace
}  // namespace ty::testing
