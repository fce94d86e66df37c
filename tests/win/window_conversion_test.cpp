// Converting, stopping and saving in the main window made in the test process: the states of the
// controls around runs, one by one (the running state seen from inside the run's own message
// processing), the refused configuration, stops, the end-of-run sequence, closing the window during
// a run, known example texts, and the bytes and failures of saving.

#include <gtest/gtest.h>
#include <windows.h>
// after windows.h
#include <commctrl.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "app/main_window.h"
#include "core/settings_model.h"
#include "core/text_output.h"
#include "win/file_writer.h"
#include "app/settings_window.h"
#include "tests/win/conversion_support.h"
#include "tests/win/pictures.h"
#include "ui/message_loop.h"

namespace ty::testing {
namespace {

using namespace conv;

constexpr int kFileTypeBoxId = 0x470;  // "Files of type" of the system's file dialogs

// ---- What happens around a run, in order ----

// Events of the main thread (FlashWindow, the text area's WM_SETFOCUS) and of the helper thread
// that answers the boxes, in the order in which they happen.
class EventLog {
 public:
  void Add(const std::string& event) {
    std::lock_guard<std::mutex> lock(mutex_);
    events_.push_back(event);
  }
  std::vector<std::string> Events() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return events_;
  }
  void Clear() {
    std::lock_guard<std::mutex> lock(mutex_);
    events_.clear();
  }

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> events_;
};

EventLog& Events() {
  static EventLog log;
  return log;
}

// FlashWindow, replaced in this executable's import table while a test needs to see its calls:
// a flash cannot be seen under Wine, a call can.
HWND flashedWindow = nullptr;
BOOL WINAPI RecordingFlashWindow(HWND hwnd, BOOL invert) {
  flashedWindow = hwnd;
  Events().Add(invert ? "flash" : "flash without invert");
  return FALSE;
}

class ImportPatch {
 public:
  ImportPatch(const char* dll, const char* function, void* replacement) {
    auto* base = reinterpret_cast<uint8_t*>(GetModuleHandleW(nullptr));
    auto* dos = reinterpret_cast<IMAGE_DOS_HEADER*>(base);
    auto* nt = reinterpret_cast<IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
    const IMAGE_DATA_DIRECTORY& dir = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    for (auto* d = reinterpret_cast<IMAGE_IMPORT_DESCRIPTOR*>(base + dir.VirtualAddress); d->Name; ++d) {
      if (lstrcmpiA(reinterpret_cast<const char*>(base + d->Name), dll) != 0) continue;
      auto* names = reinterpret_cast<IMAGE_THUNK_DATA*>(
          base + (d->OriginalFirstThunk ? d->OriginalFirstThunk : d->FirstThunk));
      auto* slots = reinterpret_cast<IMAGE_THUNK_DATA*>(base + d->FirstThunk);
      for (; names->u1.AddressOfData; ++names, ++slots) {
        if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal)) continue;
        auto* byName = reinterpret_cast<IMAGE_IMPORT_BY_NAME*>(base + names->u1.AddressOfData);
        if (std::strcmp(reinterpret_cast<const char*>(byName->Name), function) != 0) continue;
        slot_ = reinterpret_cast<void**>(&slots->u1.Function);
        Write(replacement, &original_);
        return;
      }
    }
  }
  ~ImportPatch() {
    if (slot_) Write(original_, nullptr);
  }
  bool active() const { return slot_ != nullptr; }

 private:
  void Write(void* value, void** old) {
    DWORD protection = 0;
    VirtualProtect(slot_, sizeof(void*), PAGE_READWRITE, &protection);
    if (old) *old = *slot_;
    *slot_ = value;
    VirtualProtect(slot_, sizeof(void*), protection, &protection);
  }
  void** slot_ = nullptr;
  void* original_ = nullptr;
};

// Records every WM_SETFOCUS that reaches the text area, with its wParam.
LRESULT CALLBACK FocusRecorder(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR) {
  if (msg == WM_SETFOCUS) Events().Add(wParam == 0 ? "setfocus(0)" : "setfocus(from a window)");
  return DefSubclassProc(hwnd, msg, wParam, lParam);
}
constexpr UINT_PTR kFocusRecorderId = 0x7E57;

// Keys as a user types them: real input, so that the program sees the modifier states too.
void TypeKey(WORD vk, bool up) {
  INPUT input{};
  input.type = INPUT_KEYBOARD;
  input.ki.wVk = vk;
  input.ki.wScan = static_cast<WORD>(MapVirtualKeyW(vk, MAPVK_VK_TO_VSC));
  input.ki.dwFlags = (up ? KEYEVENTF_KEYUP : 0) |
                     (vk == VK_DELETE || vk == VK_END || vk == VK_HOME ? KEYEVENTF_EXTENDEDKEY : 0);
  SendInput(1, &input, sizeof input);
}

// ---- The fixture: the main window with its settings window, reading no stray TY.ini ----

std::wstring Repeat(const std::wstring& part, size_t times) {
  std::wstring out;
  out.reserve(part.size() * times);
  for (size_t i = 0; i < times; ++i) out += part;
  return out;
}

// The settings with the first entries as given and the colour count N.
ConversionSettings PaletteOf(const std::vector<ColorEntry>& entries, int colorCount) {
  ConversionSettings s = DefaultSettings();
  for (size_t i = 0; i < entries.size(); ++i) s.palette[i] = entries[i];
  s.Colors_Numb = colorCount - kMinColorCount;
  return s;
}

// The long run: a red picture, which no entry matches, against all 50 entries (one of them with a
// symbol of two bytes, which takes the scan's slower path): in the scan's own terms every pixel is
// compared with all 50 entries, and its text stays small (only the line breaks).
constexpr int kLongWidth = 4000;
constexpr int kLongHeight = 5000;
ConversionSettings LongRunSettings() {
  return PaletteOf({{kBlack, "\xA7"}, {kWhite, "_"}, {Rgb(9, 9, 9), "xy"}}, kMaxColorCount);
}
std::wstring LongRunText() { return Repeat(L"\r\n", kLongHeight - 1); }

// Writes the long run's picture into the folder as an 8-bit file (a quarter of the 24-bit size);
// its path, empty when it could not be written.
std::wstring WriteLongPicture(const TempFolder& folder) {
  const std::wstring file = folder.File(L"long.bmp");
  const std::vector<uint32_t> indices(static_cast<size_t>(kLongWidth) * kLongHeight, 1);
  return WriteWholeFile(file, WriteBmpIndexed(kLongWidth, kLongHeight, 8, {kBlack, kRed}, indices))
             ? file
             : std::wstring();
}

// The long run's picture, written once for the whole process.
const std::wstring& LongPicturePath() {
  static TempFolder folder;
  static const std::wstring path = WriteLongPicture(folder);
  return path;
}

class ConversionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(ui::QuitRequested()) << "an earlier test of this process ended the message loop";
    ASSERT_TRUE(window.Create());
    window.SettingsFile = folder.File(L"TY.ini");
    ASSERT_TRUE(settings.Create(window.hwnd()));
    window.settingsWindow = &settings;
    ShowWindow(window.hwnd(), SW_SHOWNORMAL);
    SetForegroundWindow(window.hwnd());
    UpdateWindow(window.hwnd());
    Pump();
    controls = MainWindowControls::Of(window.hwnd());
    ASSERT_TRUE(controls.complete());
    Events().Clear();
  }

  void TearDown() override {
    // Nothing of a test may write the settings file: the window is never closed here.
    EXPECT_EQ(GetFileAttributesW(window.SettingsFile.c_str()), INVALID_FILE_ATTRIBUTES)
        << "TY.ini was written";
  }

  static void Pump() { ui::ProcessPendingMessages(); }

  // What the window shows, a long text briefly (see Brief).
  MainWindowView View() const { return Brief(MainWindowView::Of(controls)); }

  void Use(const ConversionSettings& s) { settings.LoadSettings(s); }

  // Loads the picture from a file, without the dialog; the state right after it.
  MainWindowView Load(const Image& picture, const std::wstring& name = L"picture.bmp") {
    const std::wstring path = WritePicture(folder.File(name), picture);
    EXPECT_FALSE(path.empty());
    EXPECT_TRUE(window.LoadPicture(path));
    Pump();
    return View();
  }

  MainWindowView LoadLong() {
    EXPECT_FALSE(LongPicturePath().empty());
    EXPECT_TRUE(window.LoadPicture(LongPicturePath()));
    Pump();
    return View();
  }

  // A click on "Преобразовать" (the handler itself), every box answered as given.
  SeenLog Convert(const WindowAnswer& answer = PressInEveryBox(IDOK)) {
    SeenLog log = CallAnswering([&] { window.ConvertClick(); }, answer, {kSettingsWindowClass});
    Pump();
    EXPECT_FALSE(log.timedOut) << "a window stayed open";
    return log;
  }

  // A run that must finish without any window.
  void ConvertOrFail() {
    const SeenLog log = Convert();
    EXPECT_TRUE(log.windows.empty()) << "a window appeared: " << Utf8(log.windows.front().caption) << " "
                                     << Utf8(log.windows.front().text);
  }

  // A click on "Сохранить текст..." answered with the path in the save dialog (none: cancelled).
  SeenLog Save(const std::optional<std::wstring>& path, int boxAnswer = IDOK) {
    SeenLog log = CallAnswering([&] { window.SaveTextClick(); },
                                [&](const SeenWindow& w) {
                                  if (w.fileDialog) {
                                    if (!path || !ChooseFile(w.hwnd, *path))
                                      PressDialogButton(w.hwnd, IDCANCEL);
                                  } else if (w.messageBox) {
                                    PressDialogButton(w.hwnd, boxAnswer);
                                  } else {
                                    CloseNeutrally(w);
                                  }
                                });
    Pump();
    EXPECT_FALSE(log.timedOut) << "a window stayed open";
    return log;
  }

  std::string AnsiText() const {
    std::string text(static_cast<size_t>(GetWindowTextLengthA(controls.text)) + 1, '\0');
    text.resize(
        static_cast<size_t>(GetWindowTextA(controls.text, text.data(), static_cast<int>(text.size()))));
    return text;
  }

  int ProgressRange() const {
    return static_cast<int>(SendMessageW(controls.progress, PBM_GETRANGE, FALSE, 0));
  }

  TempFolder folder;
  MainWindow window;
  SettingsWindow settings;
  MainWindowControls controls;
};

// ---- The states around runs, one by one ----

using RunStates = ConversionTest;

TEST_F(RunStates, LoadedRunningFinishedAndEmptiedAsTheTableSays) {
  Use(LongRunSettings());
  const MainWindowView loaded = LoadLong();
  // Picture loaded, no text.
  EXPECT_EQ(loaded, StoppedView(loaded));

  // Running, seen at each of the run's message processings.
  struct Sample {
    MainWindowView view;
    int range;
    bool stopRequested;
  };
  std::vector<Sample> samples;
  bool converting = false;
  const auto start = std::chrono::steady_clock::now();
  Probe probe;
  probe.Every([&] {
    if (converting) samples.push_back(Sample{View(), ProgressRange(), window.StopRequested});
  });
  converting = true;
  const SeenLog log = CallAnswering([&] { window.ConvertClick(); }, PressInEveryBox(IDOK));
  converting = false;
  EXPECT_TRUE(log.windows.empty());
  Pump();
  const auto seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  probe.Stop();
  std::printf("a %dx%d run against %d entries took %.3f s, %zu samples\n", kLongWidth, kLongHeight,
              kMaxColorCount, seconds, samples.size());
  ASSERT_GE(samples.size(), 1u) << "the run was too short to be seen running";
  int previous = 0;
  for (const Sample& s : samples) {
    EXPECT_EQ(s.view, RunningView(loaded, s.view.progress));
    EXPECT_EQ(s.range, kLongHeight);
    EXPECT_FALSE(s.stopRequested);
    EXPECT_GE(s.view.progress, previous) << "the bar went back";
    EXPECT_LE(s.view.progress, kLongHeight);
    previous = s.view.progress;
  }
  // Between two message processings nobody can see the bar, so it is handed its steps at them: in
  // the middle of the run it shows some rows done, never none, never all.
  EXPECT_GT(samples.front().view.progress, 0) << "the bar did not advance during the run";
  EXPECT_LT(samples.front().view.progress, kLongHeight);

  // Finished: the text, every command on, the bar full.
  EXPECT_EQ(View(), FinishedView(loaded, LongRunText(), kLongHeight));
  EXPECT_EQ(ProgressRange(), kLongHeight);

  // Text area emptied: the user deletes the whole text and releases the key.
  SendMessageW(controls.text, EM_SETSEL, 0, -1);
  SendMessageW(controls.text, WM_CLEAR, 0, 0);
  SendMessageW(controls.text, WM_KEYUP, VK_DELETE, 0xC0000001);
  Pump();
  EXPECT_EQ(View(), StoppedView(loaded));
}

TEST_F(RunStates, KeyUpWithTextLeftChangesNothing) {
  Use(PaletteOf({{kBlack, "A"}, {kWhite, "B"}}, 2));
  const MainWindowView loaded = Load(PictureOfRows({{kBlack, kWhite}, {kWhite, kBlack}}));
  ConvertOrFail();
  const MainWindowView finished = FinishedView(loaded, L"AB\r\nBA", 2);
  ASSERT_EQ(View(), finished);
  // One character deleted: text remains, nothing changes but the text.
  SendMessageW(controls.text, EM_SETSEL, 0, 1);
  SendMessageW(controls.text, WM_CLEAR, 0, 0);
  SendMessageW(controls.text, WM_KEYUP, VK_DELETE, 0xC0000001);
  Pump();
  MainWindowView edited = finished;
  edited.text = L"B\r\nBA";
  EXPECT_EQ(View(), edited);
}

TEST_F(RunStates, RunWithAnEmptyTextEnablesSaveUntilAKeyIsReleased) {
  // One row in which nothing matches: an empty text, and still a finished run.
  const MainWindowView loaded = Load(SolidPicture(7, 1, kRed));
  ConvertOrFail();
  EXPECT_EQ(View(), FinishedView(loaded, L"", 1));
  // Any key released in the text area, a system key too, empties the state.
  SendMessageW(controls.text, WM_SYSKEYUP, VK_MENU, 0xC0000001);
  Pump();
  EXPECT_EQ(View(), StoppedView(loaded));
}

TEST_F(RunStates, DeletingTheWholeTextWithTheKeyboardDisablesSaveAndTheTextArea) {
  Use(PaletteOf({{kBlack, "A"}, {kWhite, "B"}}, 2));
  const MainWindowView loaded = Load(PictureOfRows({{kBlack, kWhite}}));
  ConvertOrFail();
  ASSERT_EQ(View(), FinishedView(loaded, L"AB", 1));
  SetForegroundWindow(window.hwnd());
  SetFocus(controls.text);
  // End, then Backspace twice: the first release leaves "A", the second an empty text.
  TypeKey(VK_END, false);
  TypeKey(VK_END, true);
  TypeKey(VK_BACK, false);
  TypeKey(VK_BACK, true);
  ASSERT_TRUE(WaitUntil([&] {
    Pump();
    return GetWindowTextLengthW(controls.text) == 1;
  }));
  Pump();
  MainWindowView one = FinishedView(loaded, L"A", 1);
  EXPECT_EQ(View(), one);
  TypeKey(VK_BACK, false);
  TypeKey(VK_BACK, true);
  ASSERT_TRUE(WaitUntil([&] {
    Pump();
    return !IsWindowEnabled(controls.save);
  })) << "releasing the key on the empty text did not disable saving";
  EXPECT_EQ(View(), StoppedView(loaded));
}

// ---- The refused configuration ----

using RefusedRun = ConversionTest;

ConversionSettings CompressionWithoutDirection() {
  ConversionSettings s = PaletteOf({{kBlack, "A"}, {kWhite, "B"}}, 2);
  s.compression.Rar = true;
  s.compression.Hor = false;
  s.compression.Ver = false;
  return s;
}

TEST_F(RefusedRun, ShowsTheMessageAndLeavesTextControlsAndBarAsTheyWere) {
  Use(PaletteOf({{kBlack, "A"}, {kWhite, "B"}}, 2));
  Load(PictureOfRows({{kBlack, kWhite}, {kWhite, kBlack}, {kBlack, kBlack}}));
  ConvertOrFail();
  const MainWindowView before = View();
  ASSERT_EQ(before.text, L"AB\r\nBA\r\nAA");

  Use(CompressionWithoutDirection());
  const SeenLog log = Convert();
  ASSERT_EQ(log.windows.size(), 1u);
  const SeenWindow& box = log.windows[0];
  EXPECT_TRUE(box.messageBox);
  EXPECT_EQ(Utf8(box.text), "Сглаживание настроено неправильно!");
  EXPECT_EQ(Utf8(box.caption), "Tessary");
  EXPECT_EQ(box.owner, window.hwnd());
  EXPECT_EQ(box.buttons, std::vector<int>{IDOK});
  EXPECT_EQ(View(), before);
  EXPECT_EQ(ProgressRange(), 3);
  EXPECT_FALSE(window.StopRequested);
  EXPECT_FALSE(IsWindowVisible(settings.hwnd())) << "the settings window opened with ShowParWinErr off";
}

TEST_F(RefusedRun, KeepsStopRequestedAsAStopLeftIt) {
  Use(LongRunSettings());
  const MainWindowView loaded = LoadLong();
  PostMessageW(controls.stop, BM_CLICK, 0, 0);
  ConvertOrFail();
  ASSERT_EQ(View(), StoppedView(loaded));
  ASSERT_TRUE(window.StopRequested);

  Use(CompressionWithoutDirection());
  const SeenLog log = Convert();
  EXPECT_EQ(log.MessageTexts(), std::vector<std::string>{"Сглаживание настроено неправильно!"});
  EXPECT_TRUE(window.StopRequested);
  EXPECT_EQ(View(), StoppedView(loaded));
}

TEST_F(RefusedRun, WithShowParWinErrThenOpensTheSettingsWindow) {
  window.ShowParWinErr = true;
  Use(CompressionWithoutDirection());
  const MainWindowView loaded = Load(PictureOfRows({{kBlack, kWhite}}));
  std::vector<std::string> order;
  const SeenLog log = Convert([&](const SeenWindow& w) {
    order.push_back(w.messageBox ? "box" : Utf8(w.className));
    CloseNeutrally(w);
  });
  EXPECT_EQ(order, (std::vector<std::string>{"box", Utf8(kSettingsWindowClass)}));
  ASSERT_FALSE(log.windows.empty());
  EXPECT_EQ(Utf8(log.windows[0].text), "Сглаживание настроено неправильно!");
  EXPECT_FALSE(IsWindowVisible(settings.hwnd())) << "the settings window stayed open";
  EXPECT_EQ(View(), loaded);
}

TEST_F(RefusedRun, WithShowParWinErrOpensNoSettingsWindowWhileTheImageAreaIsDisabled) {
  window.ShowParWinErr = true;
  Use(CompressionWithoutDirection());
  ASSERT_FALSE(IsWindowEnabled(controls.imageArea));  // no picture loaded
  const MainWindowView before = View();
  const SeenLog log = Convert();
  ASSERT_EQ(log.windows.size(), 1u) << "more than the message";
  EXPECT_EQ(Utf8(log.windows[0].text), "Сглаживание настроено неправильно!");
  EXPECT_EQ(View(), before);
}

TEST_F(RefusedRun, CompressionOffIgnoresTheDirections) {
  ConversionSettings s = PaletteOf({{kBlack, "A"}, {kWhite, "B"}}, 2);
  s.compression.Rar = false;  // and neither direction: not refused
  Use(s);
  const MainWindowView loaded = Load(PictureOfRows({{kBlack, kWhite}}));
  ConvertOrFail();
  EXPECT_EQ(View(), FinishedView(loaded, L"AB", 1));
}

// ---- Stopping ----

using StopRun = ConversionTest;

TEST_F(StopRun, StopButtonAtRowKLeavesAnEmptyDisabledTextAreaAndTheBarAtZero) {
  Use(LongRunSettings());
  const MainWindowView loaded = LoadLong();
  // The click comes from inside the run, once the bar has passed row k.
  constexpr int k = 50;
  int clickedAt = -1;
  MainWindowView beforeClick;
  std::vector<std::wstring> textsAfterClick;
  bool converting = false;
  Probe probe;
  probe.Every([&] {
    if (!converting) return;
    if (clickedAt < 0) {
      const int position = static_cast<int>(SendMessageW(controls.progress, PBM_GETPOS, 0, 0));
      if (position < k) return;
      beforeClick = View();
      clickedAt = position;
      ASSERT_TRUE(ClickButton(controls.stop)) << "the stop button cannot be clicked during the run";
    } else {
      textsAfterClick.push_back(View().text);
    }
  });
  converting = true;
  const SeenLog log = CallAnswering([&] { window.ConvertClick(); }, PressInEveryBox(IDOK));
  converting = false;
  probe.Stop();
  Pump();
  EXPECT_TRUE(log.windows.empty());
  ASSERT_GE(clickedAt, k) << "the run ended before row " << k;
  EXPECT_LT(clickedAt, kLongHeight) << "the run had finished";
  EXPECT_EQ(beforeClick, RunningView(loaded, clickedAt));
  for (const std::wstring& t : textsAfterClick)
    EXPECT_EQ(t, L"") << "the text area showed text after the stop";
  EXPECT_EQ(View(), StoppedView(loaded));
  EXPECT_TRUE(window.StopRequested);
  // Nothing of the stopped run comes later.
  Sleep(50);
  Pump();
  EXPECT_EQ(View(), StoppedView(loaded));
}

TEST_F(StopRun, ClickPostedBeforeTheRunIsTakenByTheRunsMessageProcessing) {
  Use(LongRunSettings());
  const MainWindowView loaded = LoadLong();
  PostMessageW(controls.stop, BM_CLICK, 0, 0);
  const auto start = std::chrono::steady_clock::now();
  ConvertOrFail();
  const auto ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  std::printf("stopped after %.1f ms\n", ms);
  EXPECT_EQ(View(), StoppedView(loaded));
  EXPECT_TRUE(window.StopRequested);
}

TEST_F(StopRun, SpaceDuringARunStops) {
  Use(LongRunSettings());
  const MainWindowView loaded = LoadLong();
  PostMessageW(window.hwnd(), WM_KEYDOWN, VK_SPACE, 0x00390001);
  PostMessageW(window.hwnd(), WM_KEYUP, VK_SPACE, 0xC0390001);
  ConvertOrFail();
  EXPECT_EQ(View(), StoppedView(loaded));
  EXPECT_TRUE(window.StopRequested);
}

TEST_F(StopRun, SpaceWithoutARunDoesNotReachTheStopCommand) {
  Use(PaletteOf({{kBlack, "A"}, {kWhite, "B"}}, 2));
  const MainWindowView loaded = Load(PictureOfRows({{kBlack, kWhite}}));
  ConvertOrFail();
  const MainWindowView finished = View();
  ASSERT_EQ(finished, FinishedView(loaded, L"AB", 1));
  PostMessageW(window.hwnd(), WM_KEYDOWN, VK_SPACE, 0x00390001);
  PostMessageW(window.hwnd(), WM_KEYUP, VK_SPACE, 0xC0390001);
  Pump();
  EXPECT_FALSE(window.StopRequested);
  EXPECT_EQ(View(), finished);
}

TEST_F(StopRun, RunAfterAStopClearsStopRequestedAndFinishes) {
  Use(LongRunSettings());
  const MainWindowView loaded = LoadLong();
  PostMessageW(controls.stop, BM_CLICK, 0, 0);
  ConvertOrFail();
  ASSERT_EQ(View(), StoppedView(loaded));
  ASSERT_TRUE(window.StopRequested);

  bool clearedDuringRun = false;
  Probe probe;
  probe.PostOnce([&] { clearedDuringRun = !window.StopRequested; });
  ConvertOrFail();
  EXPECT_TRUE(clearedDuringRun) << "StopRequested was still set during the second run";
  EXPECT_FALSE(window.StopRequested);
  EXPECT_EQ(View(), FinishedView(loaded, LongRunText(), kLongHeight));
}

TEST_F(StopRun, QuestionAnsweredNoLetsTheRunContinue) {
  window.ShowStopConv = true;
  Use(LongRunSettings());
  const MainWindowView loaded = LoadLong();
  PostMessageW(controls.stop, BM_CLICK, 0, 0);
  const SeenLog log = Convert(PressInEveryBox(IDNO));
  ASSERT_EQ(log.windows.size(), 1u);
  EXPECT_EQ(Utf8(log.windows[0].text), "Остановить преобразование?");
  EXPECT_EQ(Utf8(log.windows[0].caption), "Tessary");
  EXPECT_EQ(log.windows[0].owner, window.hwnd());
  EXPECT_EQ(log.windows[0].buttons, (std::vector<int>{IDYES, IDNO}));
  EXPECT_FALSE(window.StopRequested);
  EXPECT_EQ(View(), FinishedView(loaded, LongRunText(), kLongHeight));
}

TEST_F(StopRun, QuestionAnsweredYesStops) {
  window.ShowStopConv = true;
  Use(LongRunSettings());
  const MainWindowView loaded = LoadLong();
  PostMessageW(controls.stop, BM_CLICK, 0, 0);
  // While the question is open the run waits: the state is still Running then.
  MainWindowView whileAsked;
  const SeenLog log = Convert([&](const SeenWindow& w) {
    whileAsked = View();
    PressDialogButton(w.hwnd, IDYES);
  });
  EXPECT_EQ(log.MessageTexts(), std::vector<std::string>{"Остановить преобразование?"});
  EXPECT_EQ(whileAsked, RunningView(loaded, whileAsked.progress));
  EXPECT_TRUE(window.StopRequested);
  EXPECT_EQ(View(), StoppedView(loaded));
}

TEST_F(StopRun, StopThenConvertTypedAheadEndsTheStoppedRunAndRunsOnlyTheNewOne) {
  // Space stops; the stop enables "Преобразовать" at once, so Ctrl+R typed right after it starts a
  // new run while the stopped one still waits in its message processing. The stopped run must end
  // there: one finished run, one completion box.
  window.ShowAfterConv = true;
  Use(LongRunSettings());
  const MainWindowView loaded = LoadLong();
  SetForegroundWindow(window.hwnd());
  Pump();
  // The keys are put into the queue together, inside one of the run's message processings, so
  // that the run sees both at once however the system delivers real input.
  auto holdCtrl = [](bool down) {
    BYTE keys[256];
    GetKeyboardState(keys);
    keys[VK_CONTROL] = down ? 0x80 : 0;
    SetKeyboardState(keys);
  };
  Probe probe;
  probe.PostOnce([&] {
    holdCtrl(true);
    PostMessageW(window.hwnd(), WM_KEYDOWN, VK_SPACE, 1);
    PostMessageW(window.hwnd(), WM_KEYDOWN, 'R', 1);
  });
  const SeenLog log = Convert();
  holdCtrl(false);
  EXPECT_EQ(log.MessageTexts(), std::vector<std::string>{"Преобразование завершено!"})
      << "the stopped run went on after the new run and ended a second time";
  EXPECT_EQ(View(), FinishedView(loaded, LongRunText(), kLongHeight));
}

// ---- What a user can do during a run ----

using DuringRun = ConversionTest;

// Counts the letter keys pressed that this thread takes from its queue.
int lettersTaken = 0;
LRESULT CALLBACK CountLetters(int code, WPARAM wParam, LPARAM lParam) {
  const MSG* msg = reinterpret_cast<const MSG*>(lParam);
  if (code == HC_ACTION && wParam == PM_REMOVE &&
      (msg->message == WM_KEYDOWN || msg->message == WM_SYSKEYDOWN) && msg->wParam >= 'A' &&
      msg->wParam <= 'Z') {
    ++lettersTaken;
  }
  return CallNextHookEx(nullptr, code, wParam, lParam);
}

TEST_F(DuringRun, ShortcutsOfTheDisabledCommandsDoNothing) {
  Use(LongRunSettings());
  const MainWindowView loaded = LoadLong();
  SetForegroundWindow(window.hwnd());
  Pump();
  MainWindowView afterKeys;
  Probe probe;
  probe.PostOnce([&] {
    for (WORD letter : {WORD{'O'}, WORD{'D'}, WORD{'S'}, WORD{'R'}, WORD{'P'}}) {
      TypeKey(VK_CONTROL, false);
      TypeKey(letter, false);
      TypeKey(letter, true);
      TypeKey(VK_CONTROL, true);
    }
    // Let the keys arrive and be handled within this processing, then look.
    Sleep(20);
    Pump();
    afterKeys = View();
  });
  lettersTaken = 0;
  HHOOK hook = SetWindowsHookExW(WH_GETMESSAGE, CountLetters, nullptr, GetCurrentThreadId());
  const SeenLog log = Convert();
  UnhookWindowsHookEx(hook);
  EXPECT_EQ(lettersTaken, 5) << "the keys did not reach the program during the run";
  EXPECT_TRUE(log.windows.empty()) << "a window opened during the run: "
                                   << Utf8(log.windows.front().className);
  EXPECT_EQ(afterKeys, RunningView(loaded, afterKeys.progress));
  EXPECT_EQ(View(), FinishedView(loaded, LongRunText(), kLongHeight));
}

TEST_F(DuringRun, HelpBoxHoldsTheScanWhichGoesOnAfterIt) {
  Use(LongRunSettings());
  const MainWindowView loaded = LoadLong();
  PostMessageW(window.hwnd(), WM_KEYDOWN, VK_F1, 0x003B0001);
  std::vector<int> positions;
  const SeenLog log = Convert([&](const SeenWindow& w) {
    for (int i = 0; i < 3; ++i) {
      positions.push_back(MainWindowView::Of(controls).progress);
      Sleep(40);
    }
    PressDialogButton(w.hwnd, IDOK);
  });
  ASSERT_EQ(log.windows.size(), 1u);
  EXPECT_EQ(log.windows[0].text.substr(0, 20), std::wstring(L"Программа предназнач"));
  ASSERT_EQ(positions.size(), 3u);
  EXPECT_EQ(positions[0], positions[2]) << "the scan went on while the help box was open";
  EXPECT_LT(positions[0], kLongHeight);
  EXPECT_EQ(View(), FinishedView(loaded, LongRunText(), kLongHeight));
}

TEST_F(DuringRun, CloseAnsweredNoLetsTheRunFinish) {
  window.ShowFullExit = true;
  Use(LongRunSettings());
  const MainWindowView loaded = LoadLong();
  PostMessageW(window.hwnd(), WM_CLOSE, 0, 0);
  const SeenLog log = Convert(PressInEveryBox(IDNO));
  EXPECT_EQ(log.MessageTexts(), std::vector<std::string>{"Выйти из программы?"});
  EXPECT_TRUE(IsWindow(controls.main));
  EXPECT_FALSE(window.StopRequested);
  EXPECT_EQ(View(), FinishedView(loaded, LongRunText(), kLongHeight));
}

// ---- Starting ----

using StartRun = ConversionTest;

TEST_F(StartRun, QuestionAnsweredNoLeavesEverythingAndYesRuns) {
  window.ShowStartConv = true;
  Use(PaletteOf({{kBlack, "A"}, {kWhite, "B"}}, 2));
  const MainWindowView loaded = Load(PictureOfRows({{kBlack, kWhite}, {kWhite, kWhite}}));
  SeenLog log = Convert(PressInEveryBox(IDNO));
  ASSERT_EQ(log.windows.size(), 1u);
  EXPECT_EQ(Utf8(log.windows[0].text), "Преобразовать изображение в текстовый вид?");
  EXPECT_EQ(Utf8(log.windows[0].caption), "Tessary");
  EXPECT_EQ(log.windows[0].owner, window.hwnd());
  EXPECT_EQ(log.windows[0].buttons, (std::vector<int>{IDYES, IDNO}));
  EXPECT_EQ(View(), loaded);

  log = Convert(PressInEveryBox(IDYES));
  EXPECT_EQ(log.MessageTexts(), std::vector<std::string>{"Преобразовать изображение в текстовый вид?"});
  const MainWindowView finished = FinishedView(loaded, L"AB\r\nBB", 2);
  EXPECT_EQ(View(), finished);

  // No again, now with a text shown: the text stays.
  Convert(PressInEveryBox(IDNO));
  EXPECT_EQ(View(), finished);
}

// ---- The end-of-run sequence ----

class EndOfRun : public ConversionTest {
 protected:
  void SetUp() override {
    ConversionTest::SetUp();
    ASSERT_TRUE(flashPatch.active()) << "FlashWindow is not imported by this executable";
    ASSERT_TRUE(SetWindowSubclass(controls.text, FocusRecorder, kFocusRecorderId, 0));
    Use(PaletteOf({{kBlack, "A"}, {kWhite, "B"}}, 2));
    loaded = Load(PictureOfRows({{kBlack, kWhite}, {kWhite, kRed}}));
    flashedWindow = nullptr;
  }
  void TearDown() override {
    RemoveWindowSubclass(controls.text, FocusRecorder, kFocusRecorderId);
    ConversionTest::TearDown();
  }

  // Runs, noting the completion box in the event log, together with what the window showed then.
  SeenLog RunAndNote() {
    Events().Clear();
    return Convert([&](const SeenWindow& w) {
      Events().Add(w.messageBox ? "box: " + Utf8(w.text) : "window: " + Utf8(w.className));
      stateAtBox = View();
      PressDialogButton(w.hwnd, IDOK);
    });
  }

  // The events without the focus notices that real focus changes send (from a window).
  static std::vector<std::string> ProgramEvents() {
    std::vector<std::string> events;
    for (const std::string& e : Events().Events()) {
      if (e != "setfocus(from a window)") events.push_back(e);
    }
    return events;
  }

  ImportPatch flashPatch{"user32.dll", "FlashWindow", reinterpret_cast<void*>(&RecordingFlashWindow)};
  MainWindowView loaded;
  MainWindowView stateAtBox;
};

TEST_F(EndOfRun, WithAnotherWindowInFrontFlashesThenAnnouncesThenNotifiesTheTextArea) {
  window.SetFlashWin = window.ShowAfterConv = window.SetFocAftConv = true;
  // Another window of the desktop in front of the main window.
  HWND other = CreateWindowExW(0, L"STATIC", L"another program", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 50, 50,
                               300, 200, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
  ASSERT_NE(other, nullptr);
  SetForegroundWindow(other);
  Pump();
  ASSERT_EQ(GetForegroundWindow(), other);
  const SeenLog log = RunAndNote();
  DestroyWindow(other);
  EXPECT_EQ(ProgramEvents(),
            (std::vector<std::string>{"flash", "box: Преобразование завершено!", "setfocus(0)"}));
  EXPECT_EQ(flashedWindow, window.hwnd());
  ASSERT_EQ(log.windows.size(), 1u);
  EXPECT_EQ(Utf8(log.windows[0].caption), "Tessary");
  EXPECT_EQ(log.windows[0].owner, window.hwnd());
  EXPECT_EQ(log.windows[0].buttons, std::vector<int>{IDOK});
  // The box comes after the text and the controls.
  EXPECT_EQ(stateAtBox, FinishedView(loaded, L"AB\r\nB", 2));
}

TEST_F(EndOfRun, WithTheMainWindowInFrontDoesNotFlash) {
  window.SetFlashWin = window.ShowAfterConv = window.SetFocAftConv = true;
  SetForegroundWindow(window.hwnd());
  Pump();
  ASSERT_EQ(GetForegroundWindow(), window.hwnd());
  RunAndNote();
  EXPECT_EQ(ProgramEvents(), (std::vector<std::string>{"box: Преобразование завершено!", "setfocus(0)"}));
  EXPECT_EQ(View(), FinishedView(loaded, L"AB\r\nB", 2));
}

TEST_F(EndOfRun, EachStepFollowsItsOwnSwitch) {
  HWND other = CreateWindowExW(0, L"STATIC", L"another program", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 50, 50,
                               300, 200, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
  ASSERT_NE(other, nullptr);
  struct Case {
    bool flash, announce, focus;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {false, false, false, {}},
      {true, false, false, {"flash"}},
      {false, true, false, {"box: Преобразование завершено!"}},
      {false, false, true, {"setfocus(0)"}},
      {true, false, true, {"flash", "setfocus(0)"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("flash ") + (c.flash ? "on" : "off") + ", announce " +
                 (c.announce ? "on" : "off") + ", focus " + (c.focus ? "on" : "off"));
    window.SetFlashWin = c.flash;
    window.ShowAfterConv = c.announce;
    window.SetFocAftConv = c.focus;
    SetForegroundWindow(other);
    Pump();
    ASSERT_EQ(GetForegroundWindow(), other);
    RunAndNote();
    EXPECT_EQ(ProgramEvents(), c.expected);
    EXPECT_EQ(View(), FinishedView(loaded, L"AB\r\nB", 2));
    // Only the notification: the focus itself is not moved there.
    if (c.focus) {
      EXPECT_NE(GetFocus(), controls.text);
    }
  }
  DestroyWindow(other);
}

// ---- Closing the window during a run ----

// Closing ends the program's message loop for good (the quit is recorded for the whole process),
// so the scenario runs in a child process of its own.
std::chrono::steady_clock::time_point closeAt, destroyedAt;
int rowsAtClose = -1;
std::wstring textAtClose;
LRESULT CALLBACK DestroyRecorder(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, UINT_PTR id, DWORD_PTR) {
  if (msg == WM_CLOSE) {
    closeAt = std::chrono::steady_clock::now();
    rowsAtClose = static_cast<int>(SendDlgItemMessageW(hwnd, MainWindow::kProgressBarId, PBM_GETPOS, 0, 0));
    textAtClose.resize(static_cast<size_t>(GetWindowTextLengthW(GetDlgItem(hwnd, MainWindow::kTextAreaId))) +
                       1);
    textAtClose.resize(
        static_cast<size_t>(GetWindowTextW(GetDlgItem(hwnd, MainWindow::kTextAreaId), textAtClose.data(),
                                           static_cast<int>(textAtClose.size()))));
  }
  if (msg == WM_NCDESTROY) {
    destroyedAt = std::chrono::steady_clock::now();
    RemoveWindowSubclass(hwnd, DestroyRecorder, id);
  }
  return DefSubclassProc(hwnd, msg, wParam, lParam);
}

void CloseDuringARunScenario() {
  std::string failures;
  auto check = [&](bool ok, const char* what) {
    if (!ok) failures += std::string(what) + "; ";
  };
  {
    TempFolder folder;
    MainWindow window;
    SettingsWindow settings;
    check(window.Create(), "the window was not made");
    window.SettingsFile = folder.File(L"TY.ini");
    check(settings.Create(window.hwnd()), "the settings window was not made");
    window.settingsWindow = &settings;
    ShowWindow(window.hwnd(), SW_SHOWNORMAL);
    ui::ProcessPendingMessages();
    settings.LoadSettings(LongRunSettings());
    // Its own copy of the picture: the process ends without running destructors of statics.
    check(window.LoadPicture(WriteLongPicture(folder)), "the picture did not load");
    HWND main = window.hwnd();
    HWND text = window.TextArea;

    // A whole run first, for its length.
    auto start = std::chrono::steady_clock::now();
    window.ConvertClick();
    const double whole = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    check(GetWindowTextLengthW(text) == 2 * (kLongHeight - 1), "the first run did not finish");

    // Then closed during the run, with every step after a run switched on.
    window.SetFlashWin = window.ShowAfterConv = window.SetFocAftConv = true;
    SetWindowSubclass(main, DestroyRecorder, 1, 0);
    PostMessageW(main, WM_CLOSE, 0, 0);
    start = std::chrono::steady_clock::now();
    std::chrono::steady_clock::time_point returned;
    const SeenLog log = CallAnswering(
        [&] {
          window.ConvertClick();
          returned = std::chrono::steady_clock::now();
        },
        PressInEveryBox(IDOK), {kSettingsWindowClass}, 10000);
    const double ranOn = std::chrono::duration<double>(returned - destroyedAt).count();
    std::fprintf(stderr,
                 "a whole run: %.3f s; the close came %.3f s into the next, the window was gone %.3f s "
                 "later, and the run returned %.3f s after that\n",
                 whole, std::chrono::duration<double>(closeAt - start).count(),
                 std::chrono::duration<double>(destroyedAt - closeAt).count(), ranOn);

    check(log.windows.empty(), "a window appeared after the close");
    check(!IsWindow(main) && !IsWindow(text), "the window was not destroyed");
    check(window.hwnd() == nullptr, "the window object still holds its handle");
    check(window.Picture.Empty(), "the picture was not released");
    check(window.StopRequested, "StopRequested is not set");
    check(ui::QuitRequested(), "the quit was not recorded");
    std::fprintf(stderr, "at the close the bar showed %d of %d rows\n", rowsAtClose, kLongHeight);
    check(rowsAtClose > 0 && rowsAtClose < kLongHeight && textAtClose == kWaitingText,
          "the close did not come in the middle of the run");
    check(ranOn >= 0 && ranOn < whole / 4, "the run went on after the close");
    check(GetFileAttributesW(window.SettingsFile.c_str()) != INVALID_FILE_ATTRIBUTES,
          "TY.ini was not written");
  }
  if (failures.empty()) {
    std::fprintf(stderr, "closed during the run: ok\n");
    std::fflush(stderr);
    std::_Exit(0);
  }
  std::fprintf(stderr, "closed during the run: %s\n", failures.c_str());
  std::fflush(stderr);
  std::_Exit(1);
}

TEST(CloseDuringRunDeathTest, RunEndsNothingTouchesTheWindowAndTheProcessGoesOn) {
  EXPECT_EXIT(CloseDuringARunScenario(), ::testing::ExitedWithCode(0), "closed during the run: ok");
}

// ---- Known example texts ----

using RunText = ConversionTest;

TEST_F(RunText, TwoByTwoPictureGivesABCrLfB) {
  Use(PaletteOf({{kBlack, "A"}, {kWhite, "B"}}, 2));
  const MainWindowView loaded = Load(PictureOfRows({{kBlack, kWhite}, {kWhite, kRed}}));
  ConvertOrFail();
  EXPECT_EQ(AnsiText(), "AB\r\nB");
  EXPECT_EQ(View(), FinishedView(loaded, L"AB\r\nB", 2));
  EXPECT_EQ(ProgressRange(), 2);
}

TEST_F(RunText, CompressionHorizontalX2OnFiveByFour) {
  ConversionSettings s = PaletteOf({{kBlack, "A"}, {kWhite, "B"}}, 2);
  s.compression.Rar = true;
  s.compression.Hor = true;
  s.compression.Hor_Numb = 0;  // x2
  s.compression.Ver = false;
  s.compression.Ver_Numb = 3;  // ignored
  Use(s);
  // Working picture 2 x 4: columns 0-2 fall onto column 0, 3-4 onto column 1; uniform runs keep
  // their colour; a red row matches nothing.
  const MainWindowView loaded = Load(PictureOfRows({
      {kBlack, kBlack, kBlack, kBlack, kBlack},
      {kWhite, kWhite, kWhite, kWhite, kWhite},
      {kWhite, kWhite, kWhite, kBlack, kBlack},
      {kRed, kRed, kRed, kRed, kRed},
  }));
  ConvertOrFail();
  EXPECT_EQ(AnsiText(), "AA\r\nBB\r\nBA\r\n");
  EXPECT_EQ(ProgressRange(), 4);
  EXPECT_EQ(View(), FinishedView(loaded, L"AA\r\nBB\r\nBA\r\n", 4));
}

TEST_F(RunText, DefaultsGiveTheSectionSignAndTheUnderscore) {
  const MainWindowView loaded = Load(PictureOfRows({{kBlack, kWhite}, {kWhite, kBlack}}));
  ConvertOrFail();
  EXPECT_EQ(Hex(BytesOf(AnsiText())), "A7 5F 0D 0A 5F A7");
  EXPECT_EQ(View(), FinishedView(loaded, L"§_\r\n_§", 2));
}

TEST_F(RunText, WithoutASettingsWindowTheDefaultsApply) {
  window.settingsWindow = nullptr;
  const MainWindowView loaded = Load(PictureOfRows({{kWhite, kBlack, kRed, kWhite}}));
  ConvertOrFail();
  EXPECT_EQ(Hex(BytesOf(AnsiText())), "5F A7 5F");
  EXPECT_EQ(View(), FinishedView(loaded, L"_§_", 1));
}

TEST_F(RunText, CyrillicAndLongerSymbolsComeThroughTheCodePage) {
  // Entry 0 "Ж", entry 1 "яя", entry 2 empty: matches and adds nothing; entry 3 repeats the colour
  // of entry 0 and is never used.
  Use(PaletteOf({{kBlack, "\xC6"}, {kWhite, "\xFF\xFF"}, {kRed, ""}, {kBlack, "X"}}, 4));
  const MainWindowView loaded = Load(PictureOfRows({{kBlack, kRed, kWhite}, {kRed, kRed, kBlack}}));
  ConvertOrFail();
  EXPECT_EQ(Hex(BytesOf(AnsiText())), "C6 FF FF 0D 0A C6");
  EXPECT_EQ(View(), FinishedView(loaded, L"Жяя\r\nЖ", 2));
}

TEST_F(RunText, CompressionX4HorizontalAndX2VerticalKeepsTheBlockColours) {
  const uint32_t c[8] = {Rgb(10, 0, 0), Rgb(20, 0, 0), Rgb(30, 0, 0), Rgb(40, 0, 0),
                         Rgb(50, 0, 0), Rgb(60, 0, 0), Rgb(70, 0, 0), Rgb(80, 0, 0)};
  ConversionSettings s = PaletteOf({{c[0], "a"},
                                    {c[1], "b"},
                                    {c[2], "c"},
                                    {c[3], "d"},
                                    {c[4], "e"},
                                    {c[5], "f"},
                                    {c[6], "g"},
                                    {c[7], "h"}},
                                   8);
  s.compression.Rar = s.compression.Hor = s.compression.Ver = true;
  s.compression.Hor_Numb = 1;  // x4
  s.compression.Ver_Numb = 0;  // x2
  Use(s);
  // 8 x 8 in blocks of 4 x 2: block (i, j) has colour c[j * 2 + i].
  Image picture = SolidPicture(8, 8, 0);
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 8; ++x) picture.Row(y)[x] = c[(y / 2) * 2 + x / 4];
  }
  const MainWindowView loaded = Load(picture);
  ConvertOrFail();
  EXPECT_EQ(AnsiText(), "ab\r\ncd\r\nef\r\ngh");
  EXPECT_EQ(ProgressRange(), 4);
  EXPECT_EQ(View(), FinishedView(loaded, L"ab\r\ncd\r\nef\r\ngh", 4));
}

TEST_F(RunText, PictureNarrowerOrLowerThanItsFactorGivesEmptyRowsOrNoText) {
  ConversionSettings s = PaletteOf({{kBlack, "A"}, {kWhite, "B"}}, 2);
  s.compression.Rar = s.compression.Hor = true;
  s.compression.Hor_Numb = 0;  // x2 on a picture 1 pixel wide: no columns
  Use(s);
  MainWindowView loaded = Load(SolidPicture(1, 3, kBlack));
  ConvertOrFail();
  EXPECT_EQ(View(), FinishedView(loaded, L"\r\n\r\n", 3));

  s.compression.Hor = false;
  s.compression.Ver = true;
  s.compression.Ver_Numb = 1;  // x4 on a picture 3 pixels high: no rows
  Use(s);
  loaded = Load(SolidPicture(5, 3, kBlack), L"low.bmp");
  ConvertOrFail();
  EXPECT_EQ(ProgressRange(), 0);
  EXPECT_EQ(View(), FinishedView(loaded, L"", 0));
}

TEST_F(RunText, OnlyTheFirstNEntriesTakePart) {
  Use(PaletteOf({{kBlack, "A"}, {kWhite, "B"}, {kRed, "R"}}, 2));
  const MainWindowView loaded = Load(PictureOfRows({{kRed, kBlack, kRed, kWhite}}));
  ConvertOrFail();
  EXPECT_EQ(View(), FinishedView(loaded, L"AB", 1));
}

TEST_F(RunText, FourBitPictureConvertsByItsColours) {
  const std::wstring path = folder.File(L"four.bmp");
  ASSERT_TRUE(WriteWholeFile(path, WriteBmpIndexed(3, 2, 4, {kRed, kWhite, kBlack}, {2, 1, 0, 1, 1, 2})));
  ASSERT_TRUE(window.LoadPicture(path));
  Pump();
  const MainWindowView loaded = View();
  ConvertOrFail();
  EXPECT_EQ(View(), FinishedView(loaded, L"§_\r\n__§", 2));
}

TEST_F(RunText, TextLongerThanTheTypingLimitIsShownWhole) {
  Use(PaletteOf({{kBlack, "#"}, {kWhite, "."}}, 2));
  Image picture = SolidPicture(400, 300, kBlack);
  for (int y = 0; y < picture.height; ++y) picture.Row(y)[y % picture.width] = kWhite;
  Load(picture);
  ConvertOrFail();
  std::string expected;
  for (int y = 0; y < picture.height; ++y) {
    if (y) expected += "\r\n";
    for (int x = 0; x < picture.width; ++x) expected += picture.At(x, y) == kWhite ? '.' : '#';
  }
  ASSERT_GT(expected.size(), static_cast<size_t>(MainWindow::kTextLimit));
  EXPECT_EQ(GetWindowTextLengthA(controls.text), static_cast<int>(expected.size()));
  EXPECT_TRUE(AnsiText() == expected) << "the text area does not hold the whole text";
  EXPECT_EQ(SendMessageW(controls.progress, PBM_GETPOS, 0, 0), picture.height);

  // Saved whole, too.
  Save(folder.File(L"long.txt"));
  const auto bytes = ReadWholeFile(folder.File(L"long.txt"));
  ASSERT_TRUE(bytes);
  EXPECT_TRUE(std::string(bytes->begin(), bytes->end()) == expected + "\r\n") << "the saved file differs";
}

// ---- Saving ----

using SaveText = ConversionTest;

TEST_F(SaveText, ThreeRowsAbCdEfAreTwelveBytesAndTheDialogCompletesTxt) {
  const uint32_t c[6] = {Rgb(1, 0, 0), Rgb(2, 0, 0), Rgb(3, 0, 0), Rgb(4, 0, 0), Rgb(5, 0, 0), Rgb(6, 0, 0)};
  Use(PaletteOf({{c[0], "a"}, {c[1], "b"}, {c[2], "c"}, {c[3], "d"}, {c[4], "e"}, {c[5], "f"}}, 6));
  Load(PictureOfRows({{c[0], c[1]}, {c[2], c[3]}, {c[4], c[5]}}));
  ConvertOrFail();
  ASSERT_EQ(AnsiText(), "ab\r\ncd\r\nef");
  const MainWindowView finished = View();

  std::wstring title, fileType;
  const SeenLog log =
      CallAnswering([&] { window.SaveTextClick(); },
                    [&](const SeenWindow& w) {
                      if (w.fileDialog) {
                        title = w.caption;
                        fileType = ComboItemText(FindDescendantById(w.hwnd, kFileTypeBoxId, L"ComboBox"), 0);
                        ChooseFile(w.hwnd, folder.File(L"result"));
                      } else {
                        CloseNeutrally(w);
                      }
                    });
  Pump();
  ASSERT_EQ(log.windows.size(), 1u) << "more than the save dialog";
  EXPECT_EQ(log.windows[0].owner, window.hwnd());
  EXPECT_EQ(Utf8(title), "Сохранить текст...");
  EXPECT_EQ(Utf8(fileType), "Обычный текст (*.txt)");
  const auto bytes = ReadWholeFile(folder.File(L"result.txt"));
  ASSERT_TRUE(bytes) << "no result.txt; the folder holds " << NamesText(FolderNames(folder.path()));
  EXPECT_EQ(Hex(*bytes), "61 62 0D 0A 63 64 0D 0A 65 66 0D 0A");
  EXPECT_EQ(FolderNames(folder.path()), (std::set<std::wstring>{L"picture.bmp", L"result.txt"}));
  EXPECT_EQ(View(), finished) << "saving changed the window";
}

TEST_F(SaveText, EmptyTextOfAOneRowRunIsCrLf) {
  Load(SolidPicture(5, 1, kRed));
  ConvertOrFail();
  ASSERT_TRUE(IsWindowEnabled(controls.save));
  const SeenLog log = Save(folder.File(L"empty.txt"));
  EXPECT_TRUE(log.MessageTexts().empty());
  const auto bytes = ReadWholeFile(folder.File(L"empty.txt"));
  ASSERT_TRUE(bytes);
  EXPECT_EQ(Hex(*bytes), "0D 0A");
}

TEST_F(SaveText, CyrillicIsOneByteEachWithoutAByteOrderMark) {
  Use(PaletteOf({{kBlack, "\xC6"}, {kWhite, "\xFF"}}, 2));
  Load(PictureOfRows({{kBlack, kWhite, kBlack}}));
  ConvertOrFail();
  ASSERT_EQ(Utf8(View().text), "ЖяЖ");
  Save(folder.File(L"кириллица.txt"));
  auto bytes = ReadWholeFile(folder.File(L"кириллица.txt"));
  ASSERT_TRUE(bytes);
  EXPECT_EQ(Hex(*bytes), "C6 FF C6 0D 0A");

  // The text as the user edited it, in letters the code page has.
  SetWindowTextW(controls.text, L"Привет, мир\r\n№1 §");
  Save(folder.File(L"edited.txt"));
  bytes = ReadWholeFile(folder.File(L"edited.txt"));
  ASSERT_TRUE(bytes);
  EXPECT_EQ(Hex(*bytes), "CF F0 E8 E2 E5 F2 2C 20 EC E8 F0 0D 0A B9 31 20 A7 0D 0A");
}

TEST_F(SaveText, ExistingFileIsReplacedWholeByAShorterTextAfterTheQuestion) {
  Use(PaletteOf({{kBlack, "A"}, {kWhite, "B"}}, 2));
  Load(PictureOfRows({{kBlack, kWhite}}));
  ConvertOrFail();
  const std::wstring target = folder.File(L"result.txt");
  ASSERT_TRUE(WriteWholeFile(target, std::vector<uint8_t>(5000, 'x')));
  const SeenLog log = Save(target, IDYES);
  ASSERT_EQ(log.MessageTexts().size(), 1u) << "no question before replacing";
  const auto bytes = ReadWholeFile(target);
  ASSERT_TRUE(bytes);
  EXPECT_EQ(Hex(*bytes), "41 42 0D 0A");
  EXPECT_EQ(FolderNames(folder.path()), (std::set<std::wstring>{L"picture.bmp", L"result.txt"}));
}

TEST_F(SaveText, ReadOnlyTargetStaysUntouchedAndTheFailureIsReported) {
  Use(PaletteOf({{kBlack, "A"}, {kWhite, "B"}}, 2));
  Load(PictureOfRows({{kBlack, kWhite}}));
  ConvertOrFail();
  const MainWindowView finished = View();
  const std::wstring target = folder.File(L"locked.txt");
  ASSERT_TRUE(WriteWholeFile(target, BytesOf("old content\r\n")));
  ASSERT_TRUE(SetFileAttributesW(target.c_str(), FILE_ATTRIBUTE_READONLY));
  const SeenLog log = Save(target, IDYES);
  const std::vector<std::string> texts = log.MessageTexts();
  ASSERT_FALSE(texts.empty());
  EXPECT_EQ(texts.back(), "Не удалось сохранить текст!");
  const SeenWindow& failure = log.windows.back();
  EXPECT_EQ(Utf8(failure.caption), "Tessary");
  EXPECT_EQ(failure.owner, window.hwnd());
  EXPECT_EQ(failure.buttons, std::vector<int>{IDOK});
  const auto bytes = ReadWholeFile(target);
  ASSERT_TRUE(bytes);
  EXPECT_EQ(Hex(*bytes), Hex(BytesOf("old content\r\n")));
  EXPECT_NE(GetFileAttributesW(target.c_str()) & FILE_ATTRIBUTE_READONLY, 0u);
  EXPECT_EQ(FolderNames(folder.path()), (std::set<std::wstring>{L"picture.bmp", L"locked.txt"}));
  EXPECT_EQ(View(), finished);
  SetFileAttributesW(target.c_str(), FILE_ATTRIBUTE_NORMAL);
}

TEST_F(SaveText, NameWithAnotherExtensionKeepsIt) {
  Use(PaletteOf({{kBlack, "A"}, {kWhite, "B"}}, 2));
  Load(PictureOfRows({{kBlack, kWhite}}));
  ConvertOrFail();
  Save(folder.File(L"result.dat"));
  const auto bytes = ReadWholeFile(folder.File(L"result.dat"));
  ASSERT_TRUE(bytes) << "the folder holds " << NamesText(FolderNames(folder.path()));
  EXPECT_EQ(Hex(*bytes), "41 42 0D 0A");
  EXPECT_EQ(FolderNames(folder.path()), (std::set<std::wstring>{L"picture.bmp", L"result.dat"}));
}

TEST_F(SaveText, CancellingTheDialogWritesNothing) {
  Use(PaletteOf({{kBlack, "A"}, {kWhite, "B"}}, 2));
  Load(PictureOfRows({{kBlack, kWhite}}));
  ConvertOrFail();
  const MainWindowView finished = View();
  const SeenLog log = Save(std::nullopt);
  EXPECT_EQ(log.windows.size(), 1u);
  EXPECT_EQ(FolderNames(folder.path()), std::set<std::wstring>{L"picture.bmp"});
  EXPECT_EQ(View(), finished);
}

TEST_F(SaveText, MissingFolderIsRefusedByTheDialogAndNothingIsWritten) {
  Use(PaletteOf({{kBlack, "A"}, {kWhite, "B"}}, 2));
  Load(PictureOfRows({{kBlack, kWhite}}));
  ConvertOrFail();
  HWND fileDialog = nullptr;
  std::vector<std::wstring> boxes;
  const SeenLog log = CallAnswering([&] { window.SaveTextClick(); },
                                    [&](const SeenWindow& w) {
                                      if (w.fileDialog) {
                                        fileDialog = w.hwnd;
                                        ChooseFile(w.hwnd, folder.File(L"missing\\result.txt"));
                                      } else if (w.messageBox) {
                                        boxes.push_back(w.text);
                                        PressDialogButton(w.hwnd, IDOK);
                                        // The dialog stays open after its own message: cancel it.
                                        if (w.owner == fileDialog) {
                                          WaitForWindowDestroyed(w.hwnd, 5000);
                                          PressDialogButton(fileDialog, IDCANCEL);
                                        }
                                      } else {
                                        CloseNeutrally(w);
                                      }
                                    });
  Pump();
  EXPECT_FALSE(log.timedOut);
  ASSERT_EQ(boxes.size(), 1u) << "the missing folder was not reported";
  EXPECT_NE(Utf8(boxes[0]), "Не удалось сохранить текст!") << "the dialog let a missing folder through";
  EXPECT_EQ(FolderNames(folder.path()), std::set<std::wstring>{L"picture.bmp"});
}

// ---- Writing a file so that a failure leaves the old one whole ----

class ReplacingWrite : public ::testing::Test {
 protected:
  TempFolder folder;
};

TEST_F(ReplacingWrite, NewFileGetsExactlyTheBytes) {
  const std::wstring path = folder.File(L"new.txt");
  ASSERT_TRUE(WriteFileReplacing(path, SavedTextBytes("ab\r\ncd\r\nef")));
  EXPECT_EQ(Hex(*ReadWholeFile(path)), "61 62 0D 0A 63 64 0D 0A 65 66 0D 0A");
  EXPECT_EQ(FolderNames(folder.path()), std::set<std::wstring>{L"new.txt"});
}

TEST_F(ReplacingWrite, EmptyTextIsCrLf) {
  const std::wstring path = folder.File(L"empty.txt");
  ASSERT_TRUE(WriteFileReplacing(path, SavedTextBytes("")));
  EXPECT_EQ(Hex(*ReadWholeFile(path)), "0D 0A");
}

TEST_F(ReplacingWrite, ExistingFileIsReplacedWholeEvenByAShorterText) {
  const std::wstring path = folder.File(L"old.txt");
  ASSERT_TRUE(WriteWholeFile(path, std::vector<uint8_t>(100000, 'z')));
  ASSERT_TRUE(WriteFileReplacing(path, "short"));
  EXPECT_EQ(Hex(*ReadWholeFile(path)), "73 68 6F 72 74");
  EXPECT_EQ(FolderNames(folder.path()), std::set<std::wstring>{L"old.txt"});
}

TEST_F(ReplacingWrite, ReadOnlyTargetIsRefusedAndStaysAsItWas) {
  const std::wstring path = folder.File(L"readonly.txt");
  ASSERT_TRUE(WriteWholeFile(path, BytesOf("keep me")));
  ASSERT_TRUE(SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_READONLY));
  EXPECT_FALSE(WriteFileReplacing(path, "new"));
  EXPECT_EQ(Hex(*ReadWholeFile(path)), Hex(BytesOf("keep me")));
  EXPECT_NE(GetFileAttributesW(path.c_str()) & FILE_ATTRIBUTE_READONLY, 0u);
  EXPECT_EQ(FolderNames(folder.path()), std::set<std::wstring>{L"readonly.txt"});
  SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
}

TEST_F(ReplacingWrite, MissingFolderIsRefusedAndNothingIsMade) {
  EXPECT_FALSE(WriteFileReplacing(folder.File(L"missing\\x.txt"), "text"));
  EXPECT_TRUE(FolderNames(folder.path()).empty());
}

TEST_F(ReplacingWrite, FolderAsTargetIsRefused) {
  const std::wstring path = folder.File(L"sub");
  ASSERT_TRUE(CreateDirectoryW(path.c_str(), nullptr));
  EXPECT_FALSE(WriteFileReplacing(path, "text"));
  EXPECT_EQ(FolderNames(folder.path()), std::set<std::wstring>{L"sub"});
  EXPECT_TRUE(FolderNames(path + L"\\").empty());
}

TEST_F(ReplacingWrite, TargetHeldOpenWithoutSharingIsRefusedAndStaysAsItWas) {
  const std::wstring path = folder.File(L"held.txt");
  ASSERT_TRUE(WriteWholeFile(path, BytesOf("held")));
  HANDLE held =
      CreateFileW(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  const bool written = WriteFileReplacing(path, "new text");
  CloseHandle(held);
  EXPECT_FALSE(written);
  EXPECT_EQ(Hex(*ReadWholeFile(path)), Hex(BytesOf("held")));
  EXPECT_EQ(FolderNames(folder.path()), std::set<std::wstring>{L"held.txt"});
}

}  // namespace
}  // namespace ty::testing
