#pragma once
// The main window: the picture on the left, the text on the right, the commands above, the
// stop button and the progress bar below.

#include <functional>
#include <string>
#include <vector>

#include "core/image.h"
#include "core/settings_model.h"
#include "files/file_dialog.h"
#include "files/image_view.h"
#include "settings/settings_window.h"
#include "ui/window_options.h"
#include "ui/gdi.h"
#include "ui/message_loop.h"
#include "ui/window.h"

namespace ty {

inline constexpr wchar_t kMainWindowTitle[] =
    L"Tessary 1.5.7.15 - Для справки нажмите [F1] или кликните сюда правой клавишей мыши";
inline constexpr wchar_t kMainWindowClass[] = L"TessaryMainWindow";
inline constexpr wchar_t kCaption[] = L"Tessary";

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

  MainWindow();
  ~MainWindow() override;

  // Builds the window and its controls, hidden, and ends with InitMainWindow. False when the
  // window could not be made, or when the system is too old and the program must end.
  bool Create();

  // Command handlers.
  void LoadImageClick();
  // Reads the file and makes it the picture in use; false (and nothing changed) when the file
  // cannot be read or is not a picture the program reads.
  bool LoadPicture(const std::wstring& path);
  void ClearImageClick();
  void ClearImage();
  void ImageDblClick();
  void OpenSettings();
  void ConvertClick();
  void RunConversion();
  void SetRunControlsEnabled(bool commands, bool stop);
  void StopClick();
  void StopConversion();
  void TextAreaKeyUp();
  void SaveTextClick();

  // The one settings window; what a conversion reads, at the moment it reads it. Without one
  // (in tests of the main window alone) the defaults apply and nothing opens.
  SettingsWindow* settingsWindow = nullptr;
  const ConversionSettings& CurrentSettings() const;

  // Keyboard, menus, exit.
  static constexpr int kShiftFlag = 4, kCtrlFlag = 8, kAltFlag = 0x20, kLeftButtonFlag = 1, kRightButtonFlag = 2,
                       kMiddleButtonFlag = 0x10, kCapsLockFlag = 0x40;
  static int ShiftState();
  void MainKeyDown(WPARAM key, int shiftState);
  bool SystemMenuCommand(UINT msg, WPARAM wParam);
  void HelpBox();
  void AboutBox();
  // True when the program may end (the close request or the end of the session is accepted).
  bool ConfirmExit();
  void PrepareExit();
  // Reads TY.ini into both windows, or writes them into it.
  void ExchangeSettings(bool write);

  // The window's controls (children of the window, destroyed with it).
  HWND LoadButton = nullptr;
  HWND ClearButton = nullptr;
  HWND SaveButton = nullptr;
  HWND ConvertButton = nullptr;
  ty::ImageArea ImageArea;
  HWND TextArea = nullptr;
  HWND StopButton = nullptr;
  HWND ProgressBar = nullptr;
  ty::FileDialog FileDialog;
  ui::Menu ImageMenu;

  Image Picture;
  std::wstring ExeFolder;
  std::wstring SettingsFile;  // ExeFolder + "TY.ini"
  bool StopRequested = false;
  // Counts the stops asked for: a run that a stop has ended stays ended even when a new run,
  // started from the same message processing, clears StopRequested again.
  unsigned StopCount() const { return stopCount_; }
  // Switches of the settings file, all off until it is read.
  bool ShowDelImage = false;
  bool ShowStartConv = false;
  bool ShowStopConv = false;
  bool ShowFullExit = false;
  bool SetFlashWin = false;
  bool ShowAfterConv = false;
  bool SetFocAftConv = false;
  bool ShowParWinErr = false;

  bool PictureLoaded() const { return !IsWindowVisible(ImageArea.label()); }
  HICON AppIcon() const { return appIcon_.get(); }
  // The controls that Tab moves through, in creation order.
  std::vector<HWND> TabOrder() const;

  // Keyboard messages of the window and its controls, before they are dispatched.
  bool PreTranslate(MSG& msg) override;

 protected:
  LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;

 private:
  void CreateControls();
  void InitMainWindow();
  void MainShow();
  void OnCommand(int id, int code, HWND control);
  bool OnSetCursor(HWND target, int hitTest);
  void MoveFocus(bool forward);
  void ShowImageMenu(POINT screen);
  void EndOfRun();
  void ClickIfEnabled(HWND button);
  static LRESULT CALLBACK TextAreaProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, UINT_PTR id,
                                       DWORD_PTR self);

  ui::Font windowFont_;  // height -12
  ui::Font smallFont_;   // height 8
  ui::Icon appIcon_;
  ui::Accelerators accelerators_;
  SIZE frozenSize_{0, 0};
  HWND lastFocus_ = nullptr;
  int runDepth_ = 0;  // runs in progress: a stopped run may still wait in its message processing
  unsigned stopCount_ = 0;
  bool exitAccepted_ = false;
  bool exitPrepared_ = false;
  bool inSessionQuery_ = false;
  bool sessionEnded_ = false;
  ui::Transparency transparency_;
  bool stayOnTop_ = false;  // as TY.ini last set it
};

}  // namespace ty
