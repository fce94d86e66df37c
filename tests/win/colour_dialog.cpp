#include "tests/win/settings_support.h"

namespace ty::testing {

bool IsColorDialog(HWND dialog) { return GetDlgItem(dialog, kColorRedEditId) != nullptr; }

HWND WaitForColorDialog(DWORD pid, DWORD timeoutMs) {
  HWND found = nullptr;
  WaitUntil(
      [&] {
        for (HWND dialog : Dialogs(pid)) {
          if (IsColorDialog(dialog)) found = dialog;
        }
        return found != nullptr;
      },
      timeoutMs);
  return found;
}

COLORREF ColorDialogValue(HWND dialog) {
  auto part = [&](int id) { return _wtoi(EditText(GetDlgItem(dialog, id)).c_str()); };
  return RGB(part(kColorRedEditId), part(kColorGreenEditId), part(kColorBlueEditId));
}

bool SetColorDialogValue(HWND dialog, COLORREF colour) {
  const int parts[][2] = {{kColorRedEditId, GetRValue(colour)},
                          {kColorGreenEditId, GetGValue(colour)},
                          {kColorBlueEditId, GetBValue(colour)}};
  for (const auto& [id, value] : parts) {
    const std::wstring text = std::to_wstring(value);
    DWORD_PTR result = 0;
    if (!SendMessageTimeoutW(GetDlgItem(dialog, id), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()),
                             SMTO_ABORTIFHUNG, 5000, &result)) {
      return false;
    }
  }
  return ColorDialogValue(dialog) == colour;
}

size_t PixelsOfColour(HWND hwnd, COLORREF colour) {
  size_t n = 0;
  for (COLORREF p : CaptureScreen(ScreenRect(hwnd))) n += p == colour;
  return n;
}

bool FindColourOnScreen(HWND hwnd, COLORREF colour, POINT& at) {
  const RECT r = ScreenRect(hwnd);
  const std::vector<COLORREF> shown = CaptureScreen(r);
  for (size_t i = 0; i < shown.size(); ++i) {
    if (shown[i] != colour) continue;
    at = POINT{r.left + static_cast<LONG>(i % static_cast<size_t>(Width(r))),
               r.top + static_cast<LONG>(i / static_cast<size_t>(Width(r)))};
    return true;
  }
  return false;
}

}  // namespace ty::testing
