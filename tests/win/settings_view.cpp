#include <initializer_list>

#include "tests/win/settings_support.h"

namespace ty::testing {

SettingsControls SettingsControls::Of(HWND window) {
  SettingsControls c;
  c.window = window;
  c.colorsNumbList = FindDescendantById(window, SettingsWindow::kColorCountListId, L"ComboBox");
  c.numberList = FindDescendantById(window, SettingsWindow::kEntryListId, L"ComboBox");
  c.symbolBox = FindDescendantById(window, SettingsWindow::kSymbolBoxId, L"Edit");
  c.rarCheck = FindDescendantById(window, SettingsWindow::kShrinkCheckId, L"Button");
  c.horCheck = FindDescendantById(window, SettingsWindow::kHorizontalCheckId, L"Button");
  c.horNumbList = FindDescendantById(window, SettingsWindow::kHorizontalFactorListId, L"ComboBox");
  c.verCheck = FindDescendantById(window, SettingsWindow::kVerticalCheckId, L"Button");
  c.verNumbList = FindDescendantById(window, SettingsWindow::kVerticalFactorListId, L"ComboBox");
  c.ok = FindDescendantById(window, SettingsWindow::kOkButtonId, L"Button");
  c.swatch = FindDescendant(window, L"TessaryColorSwatch");
  return c;
}

bool SettingsControls::complete() const {
  for (HWND h : {window, colorsNumbList, numberList, swatch, symbolBox, rarCheck, horCheck, horNumbList,
                 verCheck, verNumbList, ok}) {
    if (!h) return false;
  }
  return true;
}

int ComboSelection(HWND combo) {
  DWORD_PTR result = 0;
  if (!SendMessageTimeoutW(combo, CB_GETCURSEL, 0, 0, SMTO_ABORTIFHUNG, 5000, &result)) return -2;
  return static_cast<int>(static_cast<LRESULT>(result));
}

std::vector<std::wstring> ComboItems(HWND combo) {
  DWORD_PTR count = 0;
  std::vector<std::wstring> items;
  if (!SendMessageTimeoutW(combo, CB_GETCOUNT, 0, 0, SMTO_ABORTIFHUNG, 5000, &count)) return items;
  for (int i = 0; i < static_cast<int>(static_cast<LRESULT>(count)); ++i)
    items.push_back(ComboItemText(combo, i));
  return items;
}

bool IsChecked(HWND button) {
  DWORD_PTR result = 0;
  return SendMessageTimeoutW(button, BM_GETCHECK, 0, 0, SMTO_ABORTIFHUNG, 5000, &result) &&
         result == BST_CHECKED;
}

}  // namespace ty::testing
