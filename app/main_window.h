#pragma once
// The main window: the picture on the left, the text on the right, the commands above, the
// stop button and the progress bar below. It owns the settings window, the loaded picture and
// the options of TY.ini; what it asks or tells the user goes through its UserDialogs.
//
// Where each behaviour lives:
//   main_window.cpp        creation, layout, start-up, window messages, focus and Tab
//   picture_commands.cpp   loading, clearing, the pop-up menu and the settings window
//   conversion.cpp         converting, stopping, the run's phases, the text area's key release
//   saving.cpp             saving the text
//   keyboard.cpp           the key preview, shortcuts, system-menu items, help and about
//   exit.cpp               the close request, the end of the session, the exit steps
//   settings_exchange.cpp  TY.ini read into both windows and written from them, the settings handed
//                          to the settings window and taken back from it
//   messages.h             what the message boxes say, and the text area while a run goes on

#include <bitset>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <windows.h>
// after windows.h
#include <shellapi.h>

#include "app/settings_window.h"
#include "core/bmp_reader.h"
#include "core/image.h"
#include "core/picture_owner.h"
#include "core/run_phase.h"
#include "core/settings_file.h"
#include "core/settings_model.h"
#include "ui/gdi.h"
#include "ui/image_view.h"
#include "ui/message_loop.h"
#include "ui/user_dialogs.h"
#include "ui/window.h"
#include "ui/window_options.h"

namespace ty {

inline constexpr wchar_t kMainWindowClass[] = L"TessaryMainWindow";

class MainWindow : public ui::Window, public ui::MessageFilter {
 public:
  enum : int {
    kLoadButtonId = 101,
    kClearButtonId,
    kSaveButtonId,
    kConvertButtonId,
    kTextAreaId,
    kStopButtonId,
    kProgressBarId,
    kSettingsCommand = 200,  // the pop-up menu's item and its Ctrl+P accelerator
    CmdHelp = 1025,
    CmdAbout = 1026,
  };
  static constexpr int kClientWidth = 649;
  static constexpr int kClientHeight = 407;
  static constexpr int kBlankPictureSize = 313;
  static constexpr int kTextLimit = 100000;
  static constexpr int kAppIconId = 1;  // the executable's first icon resource

  explicit MainWindow(ui::UserDialogs& dialogs);
  ~MainWindow() override;

  // Builds the window, its controls and the settings window it owns, all hidden, and ends with
  // InitMainWindow. False when a window could not be made, or when the system is too old and the
  // program must end.
  bool Create();

  // TY.ini beside TY.exe; another file can be named before the window is first shown.
  const std::wstring& SettingsFile() const { return settingsFile_; }
  void SetSettingsFile(std::wstring path) { settingsFile_ = std::move(path); }

  // Pictures and the image area.
  void LoadImageClick();
  // Reads the file and makes it the picture in use; false (and nothing changed) when the file
  // cannot be read or is not a picture the program reads, with the reason in *refusal.
  bool LoadPicture(const std::wstring& path, PictureReadResult* refusal = nullptr);
  // A picture chosen outside the open dialog (dropped on the window, named on the command line):
  // loaded as one chosen in the dialog, with the same message when it cannot be.
  void OpenPicture(const std::wstring& path);
  // A picture named on the command line: a file that cannot be opened at all is reported with the
  // system's reason and its path, since nobody chose it in a dialog that would have shown it.
  void OpenNamedPicture(const std::wstring& path);
  // Files dropped on the window: the first is opened, and only while the load button could be
  // clicked (not during a run, not while the settings window is open).
  void FilesDropped(HDROP drop);
  void ClearImageClick();
  void ClearImage();
  void ImageDblClick();
  void OpenSettings();

  // Converting, stopping, the text.
  void ConvertClick();
  void RunConversion();
  void StopClick();
  void StopConversion();
  // A key released in the text area: the "text emptied" rule, for a key pressed there since the
  // last run ended.
  void TextAreaKeyUp(WPARAM key);
  void SaveTextClick();

  // Keyboard, menus, exit.
  static constexpr int kShiftFlag = 4, kCtrlFlag = 8, kAltFlag = 0x20, kLeftButtonFlag = 1, kRightButtonFlag = 2,
                       kMiddleButtonFlag = 0x10, kCapsLockFlag = 0x40;
  static int ShiftState();
  void MainKeyDown(WPARAM key, int shiftState);
  void HelpBox();
  void AboutBox();
  // True when the program may end (the close request or the end of the session is accepted).
  bool ConfirmExit();
  void PrepareExit();

  // TY.ini read into both windows, or written from them.
  void ExchangeSettings(bool write);
  // The settings a conversion reads from now on, given to the settings window to edit; an index
  // outside its list selects the list's first item.
  void UseSettings(const ConversionSettings& settings);
  // The options of TY.ini, taken whole: the switches, and stay-on-top and transparency applied to
  // both windows.
  const AppOptions& Options() const { return options_; }
  void ApplyOptions(const AppOptions& options);

  // What the window stands at, for the benchmark and the tests.
  RunPhase Phase() const { return phase_; }
  bool StopRequested() const { return stopRequested_; }
  // Counts the stops asked for: a run that a stop has ended stays ended even when a new run,
  // started from the same message processing, clears StopRequested again.
  unsigned StopCount() const { return stopCount_; }
  const Image& Picture() const { return picture_.Current(); }
  bool PictureLoaded() const { return phase_ != RunPhase::kNoPicture; }
  // The settings window it owns.
  SettingsWindow& Settings() { return settingsWindow_; }
  // What a conversion reads, at the moment it reads it: every change made in the settings window
  // is here as soon as it is made.
  const ConversionSettings& CurrentSettings() const { return settings_; }
  const std::wstring& ExeFolder() const { return exeFolder_; }
  HICON AppIcon() const { return appIcon_.get(); }
  // The controls that Tab moves through, in creation order.
  std::vector<HWND> TabOrder() const;

  // Keyboard messages of the window and its controls, before they are dispatched.
  bool PreTranslate(MSG& msg) override;

 protected:
  LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;

 private:
  class RunMessagePump;

  void CreateControls();
  void InitMainWindow();
  void MainShow();
  void OnCommand(int id, int code, HWND control);
  void OnSystemCommand(WPARAM command);
  bool OnSetCursor(HWND target, int hitTest);
  void MoveFocus(bool forward);
  bool ControlHasFocus() const;
  // The control, when it can take the focus, else the first one in Tab order that can.
  void GiveFocusBack(HWND control);
  // After a run (or anything that may have taken the focus away with a disabled control): when no
  // control has the focus, it goes back to `before`, or to the first control that can take it.
  void KeepFocusAfter(HWND before);
  // Every command, every way of loading or clearing a picture, goes through here: whatever it
  // disables, the focus then stays on a control that can take it (KeepFocusAfter). During a run the
  // run's end gives it back instead.
  void KeepFocusThrough(const std::function<void()>& command);
  void ShowImageMenu(POINT screen);
  // The run itself, from the configuration check to the end-of-run steps.
  void RunSteps();
  // The one place that enables and disables the controls of a run.
  void EnterPhase(RunPhase phase);
  void EndOfRun();
  void ClickIfEnabled(HWND button);
  static Image BlankPicture();
  // The picture in use, shown by the image area.
  void UsePicture(Image picture);
  // The one way the loaded picture goes: now, or when the scan that reads it returns.
  void ReleasePicture();
  bool WindowGone() const;
  static LRESULT CALLBACK TextAreaProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, UINT_PTR id,
                                       DWORD_PTR self);

  ui::UserDialogs& dialogs_;
  SettingsWindow settingsWindow_;

  // The window's controls (children of the window, destroyed with it).
  HWND loadButton_ = nullptr;
  HWND clearButton_ = nullptr;
  HWND saveButton_ = nullptr;
  HWND convertButton_ = nullptr;
  ImageArea imageArea_;
  HWND textArea_ = nullptr;
  HWND stopButton_ = nullptr;
  HWND progressBar_ = nullptr;
  ui::Menu imageMenu_;
  ui::Font windowFont_;  // height -12
  ui::Font smallFont_;   // height 8
  ui::Icon appIcon_;
  ui::Accelerators accelerators_;
  SIZE frozenSize_{0, 0};
  HWND lastFocus_ = nullptr;
  // The keys pressed in the text area since the last run ended (by virtual-key code).
  std::bitset<256> textAreaKeys_;

  PictureOwner picture_;
  std::wstring exeFolder_;
  std::wstring settingsFile_;                        // exeFolder_ + "TY.ini"
  AppOptions options_;                               // all switches off until TY.ini is read
  ConversionSettings settings_ = DefaultSettings();  // the defaults until TY.ini is read
  ui::Opacity opacity_;
  RunPhase phase_ = RunPhase::kNoPicture;
  bool stopRequested_ = false;
  unsigned stopCount_ = 0;
  bool exitAccepted_ = false;
  bool inSessionQuery_ = false;
  bool sessionEnded_ = false;
  bool handingOver_ = false;  // the finished run's text is going into the text area
};

}  // namespace ty
