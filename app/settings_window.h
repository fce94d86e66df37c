#pragma once
// The settings window "Настройка": the colour count, each palette entry's colour and symbol,
// and the compression. Created once, hidden, owned by the main window; shown modally. It edits a
// copy of the settings the main window gives it, and hands the copy back after every change.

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
  // The controls' identifiers, by which the tests find them.
  enum : int {
    kColorCountListId = 301,
    kEntryListId,
    kSymbolBoxId,
    kShrinkCheckId,
    kHorizontalCheckId,
    kHorizontalFactorListId,
    kVerticalCheckId,
    kVerticalFactorListId,
    kOkButtonId,
    kColorCountLabelId,
    kColorGroupId,
    kColorLabelId,
    kEntryLabelId,
    kSymbolLabelId,
    kShrinkGroupId,
  };
  static constexpr int kClientWidth = 273;
  static constexpr int kClientHeight = 169;

  // Receives the window's copy of the settings after every change a user makes in it.
  using EditedHandler = std::function<void(const ConversionSettings&)>;

  SettingsWindow();
  ~SettingsWindow() override;

  // Builds the window and its controls hidden, owned by owner, centred, showing the default
  // settings with no entry selected.
  bool Create(HWND owner, EditedHandler onEdited = nullptr);

  // Takes a copy of the settings to edit and shows it (no change handler runs): the first entry
  // selected, and the compression's directions enabled when it is on. Every index must lie in its
  // list (SelectFirstItemOutsideLists).
  void Edit(const ConversionSettings& settings);

  // Runs the modal session: shown where and as it was left, in front, with the focus, until it is
  // closed or the program quits. The caller hides it afterwards.
  void RunModal();
  void Hide() { ShowWindow(hwnd(), SW_HIDE); }

  void SetOpacity(uint8_t alpha) { opacity_.Set(hwnd(), alpha); }

  bool PreTranslate(MSG& msg) override;

 protected:
  LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;

 private:
  void CreateControls();
  void SetDefaults();
  void RebuildEntryList();
  void ShowSelectedEntry();
  void PaintSwatch(HDC dc);
  void PickColor();
  void CommitSymbol(WPARAM releasedKey);
  void EnableDirections();
  void EndSession();
  void OnCommand(int id, int code);
  int SelectedEntry() const;
  bool Checked(HWND box) const;
  void SetChecked(HWND box, bool checked);
  void SyncCompression();
  // Hands the copy to the owner: a change takes effect as it is made, and the session's end, by
  // Ok, Esc or the close box alike, keeps it.
  void Edited();
  static LRESULT CALLBACK ForwardingProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, UINT_PTR id,
                                         DWORD_PTR self);

  HWND colorCountList_ = nullptr;
  HWND entryList_ = nullptr;
  ty::ColorSwatch swatch_;
  HWND symbolBox_ = nullptr;
  HWND shrinkCheck_ = nullptr;
  HWND horizontalCheck_ = nullptr;
  HWND horizontalFactorList_ = nullptr;
  HWND verticalCheck_ = nullptr;
  HWND verticalFactorList_ = nullptr;
  HWND okButton_ = nullptr;

  ConversionSettings settings_;
  EditedHandler onEdited_;
  std::array<COLORREF, 16> customColors_;
  ui::Font font_;
  ui::Opacity opacity_;
  bool modal_ = false;
  HWND lastFocus_ = nullptr;
};

}  // namespace ty
