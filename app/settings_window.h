#pragma once
// The settings window "Настройка": the colour count, each palette entry's colour and symbol,
// and the compression. Created once, hidden, owned by the main window; shown modally.

#include <array>
#include <functional>

#include "core/settings_model.h"
#include "ui/gdi.h"
#include "ui/message_loop.h"
#include "ui/window.h"
#include "ui/window_options.h"

namespace ty {

inline constexpr wchar_t kSettingsWindowClass[] = L"TessarySettingsWindow";

// The colour field of the selected entry; a click on it opens the colour dialog.
class ColorSwatch : public ui::Window {
 public:
  bool Create(HWND parent, int x, int y, int width, int height);
  std::function<void(HDC)> paint;
  std::function<void()> onClick;

 protected:
  LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;

 private:
  bool pressed_ = false;
};

class SettingsWindow : public ui::Window, public ui::MessageFilter {
 public:
  enum : int {
    kColorsNumbListId = 301,
    kNumberListId,
    kSymbolBoxId,
    kRarCheckId,
    kHorCheckId,
    kHorNumbListId,
    kVerCheckId,
    kVerNumbListId,
    kOkButtonId,
  };
  static constexpr int kClientWidth = 273;
  static constexpr int kClientHeight = 169;

  SettingsWindow();
  ~SettingsWindow() override;

  // Builds the window and its controls hidden, owned by owner, centred; then SetDefaults.
  bool Create(HWND owner);

  // The conversion settings the controls show; what a conversion and the settings file read.
  const ConversionSettings& Settings() const { return settings_; }
  // Puts settings read from the settings file into the controls (no change handler runs), then
  // RebuildNumberList and, with "Сжать" checked, ApplyRarState.
  void LoadSettings(const ConversionSettings& settings);

  // Runs the modal session: shown where and as it was left, in front, with the focus, until it is
  // closed or the program quits. The caller hides it afterwards.
  void RunModal();
  void Hide() { ShowWindow(hwnd(), SW_HIDE); }

  // Operations of the window.
  void SetDefaults();
  void RebuildNumberList();
  void ShowSelectedEntry();
  void PaintSwatch(HDC dc);
  void PickColor();
  void CommitSymbol(WPARAM releasedKey);
  void ApplyRarState();
  void CloseSettings(int result);

  ui::Transparency transparency;

  HWND ColorsCountLabel = nullptr;
  HWND ColorsNumbList = nullptr;
  HWND ColorGroup = nullptr;
  HWND ColorLabel = nullptr;
  HWND NumberLabel = nullptr;
  HWND SymbolLabel = nullptr;
  HWND NumberList = nullptr;
  ty::ColorSwatch ColorSwatch;
  HWND SymbolBox = nullptr;
  HWND RarCheck = nullptr;
  HWND RarGroup = nullptr;
  HWND HorCheck = nullptr;
  HWND HorNumbList = nullptr;
  HWND VerCheck = nullptr;
  HWND VerNumbList = nullptr;
  HWND OkButton = nullptr;

  bool PreTranslate(MSG& msg) override;

 protected:
  LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;

 private:
  void CreateControls();
  void OnCommand(int id, int code);
  int SelectedEntry() const;
  bool Checked(HWND box) const;
  void SetChecked(HWND box, bool checked);
  void SyncCompression();
  static LRESULT CALLBACK ForwardingProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, UINT_PTR id,
                                         DWORD_PTR self);

  ConversionSettings settings_;
  std::array<COLORREF, 16> customColors_;
  ui::Font font_;
  bool modal_ = false;
  int modalResult_ = 0;
  HWND lastFocus_ = nullptr;
};

}  // namespace ty
