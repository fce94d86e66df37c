#pragma once
// Helpers for the tests of the settings window and TY.ini: the system's colour dialog, colours on
// the screen, and the settings window's controls seen from any process. Keys, files and TY.ini's
// lines come along.

#include <windows.h>

#include <cstddef>
#include <string>
#include <vector>

#include "app/settings_window.h"
#include "tests/win/driver.h"
#include "tests/win/files.h"      // IWYU pragma: export
#include "tests/win/ini_lines.h"  // IWYU pragma: export
#include "tests/win/keys.h"       // IWYU pragma: export

namespace ty::testing {

// ---- The system's colour dialog ----

// The red, green and blue edits of the colour dialog's custom part, and its button that adds the
// current colour to the custom colours.
inline constexpr int kColorRedEditId = 706;
inline constexpr int kColorGreenEditId = 707;
inline constexpr int kColorBlueEditId = 708;
inline constexpr int kColorAddCustomId = 712;
// The field of the 16 custom colours.
inline constexpr int kColorCustomFieldId = 721;

bool IsColorDialog(HWND dialog);
HWND WaitForColorDialog(DWORD pid, DWORD timeoutMs = 10000);
// The colour the dialog's red, green and blue edits show.
COLORREF ColorDialogValue(HWND dialog);
// Types a colour into the red, green and blue edits, as a user does; false when an edit did not
// take it.
bool SetColorDialogValue(HWND dialog, COLORREF colour);

// How many pixels of a colour a window shows on the screen.
size_t PixelsOfColour(HWND hwnd, COLORREF colour);
// The first point of a window, in screen coordinates, that shows the colour; false when none.
bool FindColourOnScreen(HWND hwnd, COLORREF colour, POINT& at);

// ---- The settings window seen from any process ----

struct SettingsControls {
  HWND window = nullptr;
  HWND colorsNumbList = nullptr;
  HWND numberList = nullptr;
  HWND swatch = nullptr;
  HWND symbolBox = nullptr;
  HWND rarCheck = nullptr;
  HWND horCheck = nullptr;
  HWND horNumbList = nullptr;
  HWND verCheck = nullptr;
  HWND verNumbList = nullptr;
  HWND ok = nullptr;

  static SettingsControls Of(HWND window);
  bool complete() const;
};

// The selected item of a combo box of any process; -1 when none, -2 when it did not answer.
int ComboSelection(HWND combo);
std::vector<std::wstring> ComboItems(HWND combo);
bool IsChecked(HWND button);

}  // namespace ty::testing
