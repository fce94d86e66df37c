#include <cstdint>

#include "tests/win/keyboard_support.h"

namespace ty::testing::keyboard {

const char* BoxIconName(BoxIcon icon) {
  switch (icon) {
    case BoxIcon::kError:
      return "error";
    case BoxIcon::kQuestion:
      return "question";
    case BoxIcon::kWarning:
      return "warning";
    case BoxIcon::kInformation:
      return "information";
    case BoxIcon::kNone:
      break;
  }
  return "none";
}

std::ostream& operator<<(std::ostream& out, BoxIcon icon) { return out << BoxIconName(icon); }

std::vector<COLORREF> DrawnIcon(LPCWSTR which, int width, int height, COLORREF background) {
  BITMAPINFO bi{};
  bi.bmiHeader.biSize = sizeof bi.bmiHeader;
  bi.bmiHeader.biWidth = width;
  bi.bmiHeader.biHeight = -height;
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 32;
  bi.bmiHeader.biCompression = BI_RGB;
  std::vector<COLORREF> pixels;
  HDC screen = GetDC(nullptr);
  HDC memory = CreateCompatibleDC(screen);
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(screen, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (bitmap && bits) {
    HGDIOBJ old = SelectObject(memory, bitmap);
    HBRUSH brush = CreateSolidBrush(background);
    RECT all{0, 0, width, height};
    FillRect(memory, &all, brush);
    DeleteObject(brush);
    DrawIconEx(memory, 0, 0, LoadIconW(nullptr, which), width, height, 0, nullptr, DI_NORMAL);
    GdiFlush();
    const auto* p = static_cast<const uint32_t*>(bits);
    for (size_t i = 0; i < static_cast<size_t>(width) * static_cast<size_t>(height); ++i) {
      pixels.push_back(RGB((p[i] >> 16) & 0xFF, (p[i] >> 8) & 0xFF, p[i] & 0xFF));
    }
    SelectObject(memory, old);
  }
  if (bitmap) DeleteObject(bitmap);
  DeleteDC(memory);
  ReleaseDC(nullptr, screen);
  return pixels;
}

BoxIcon ShownIcon(HWND box, DWORD timeoutMs) {
  HWND iconStatic = nullptr;
  for (HWND child = GetWindow(box, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    if (lstrcmpiW(ClassName(child).c_str(), L"Static") == 0 && IsWindowVisible(child) &&
        (GetWindowLongW(child, GWL_STYLE) & SS_TYPEMASK) == SS_ICON) {
      iconStatic = child;
    }
  }
  if (!iconStatic) return BoxIcon::kNone;
  const struct {
    BoxIcon icon;
    LPCWSTR id;
  } candidates[] = {{BoxIcon::kError, IDI_ERROR},
                    {BoxIcon::kQuestion, IDI_QUESTION},
                    {BoxIcon::kWarning, IDI_WARNING},
                    {BoxIcon::kInformation, IDI_INFORMATION}};
  BoxIcon shown = BoxIcon::kNone;
  WaitUntil(
      [&] {
        const RECT at = ScreenRect(iconStatic);
        const std::vector<COLORREF> screen = CaptureScreen(at);
        if (screen.empty()) return false;
        for (const auto& candidate : candidates) {
          if (DrawnIcon(candidate.id, Width(at), Height(at), screen.front()) == screen) {
            shown = candidate.icon;
            return true;
          }
        }
        return false;
      },
      timeoutMs);
  return shown;
}

}  // namespace ty::testing::keyboard
