#include "ui/image_view.h"

#include <windowsx.h>

#include <algorithm>
#include <vector>

#include "ui/control.h"

namespace ty {

namespace {

constexpr wchar_t kAreaClass[] = L"TessaryImageArea";
constexpr wchar_t kSurfaceClass[] = L"TessaryImageSurface";
constexpr int kLabelHeight = 15;

HBRUSH BlackBrush() { return static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)); }

}  // namespace

// ---- drawing surface ----

bool ImageSurface::Create(HWND parent, int width, int height) {
  CreateArgs args;
  args.className = kSurfaceClass;
  // Double clicks of every button, and a whole repaint on every change of size.
  args.classStyle = CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW;
  args.background = BlackBrush();
  args.style = WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN;
  args.x = 0;
  args.y = 0;
  args.width = width;
  args.height = height;
  args.parent = parent;
  return Window::Create(args);
}

void ImageSurface::ImagePaint() {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(hwnd(), &ps);
  if (picture_ && !picture_->Empty()) {
    RECT area{0, 0, picture_->width, picture_->height};
    RECT dirty;
    if (IntersectRect(&dirty, &area, &ps.rcPaint)) {
      // Only the dirty part is turned into the display's byte order (blue first), so that a
      // large picture needs no second full copy in memory.
      const int w = dirty.right - dirty.left;
      const int h = dirty.bottom - dirty.top;
      std::vector<uint32_t> rows(static_cast<size_t>(w) * static_cast<size_t>(h));
      for (int y = 0; y < h; ++y) {
        const uint32_t* src = picture_->Row(dirty.top + y) + dirty.left;
        uint32_t* dst = rows.data() + static_cast<size_t>(y) * static_cast<size_t>(w);
        for (int x = 0; x < w; ++x) {
          const uint32_t c = src[x];
          dst[x] = ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
        }
      }
      BITMAPINFO bi{};
      bi.bmiHeader.biSize = sizeof bi.bmiHeader;
      bi.bmiHeader.biWidth = w;
      bi.bmiHeader.biHeight = -h;  // top-down
      bi.bmiHeader.biPlanes = 1;
      bi.bmiHeader.biBitCount = 32;
      bi.bmiHeader.biCompression = BI_RGB;
      SetDIBitsToDevice(dc, dirty.left, dirty.top, w, h, 0, 0, 0, h, rows.data(), &bi, DIB_RGB_COLORS);
    }
  }
  EndPaint(hwnd(), &ps);
}

LRESULT ImageSurface::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_PAINT:
      ImagePaint();
      return 0;
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDBLCLK:
    case WM_MBUTTONDBLCLK:
      if (onDoubleClick) onDoubleClick();
      return 0;
    case WM_CTLCOLORSTATIC: {
      // The label: white letters on the black of the surface. The surface clips its children, so
      // the strip under the label is painted by the label itself, in the surface's black; the
      // label is shown only over the blank black square.
      HDC dc = reinterpret_cast<HDC>(wParam);
      SetTextColor(dc, RGB(255, 255, 255));
      SetBkMode(dc, TRANSPARENT);
      return reinterpret_cast<LRESULT>(GetStockObject(BLACK_BRUSH));
    }
  }
  return Window::HandleMessage(msg, wParam, lParam);
}

// ---- scrolling container ----

bool ImageArea::Create(HWND parent, int x, int y, int width, int height, HFONT labelFont) {
  CreateArgs args;
  args.className = kAreaClass;
  args.style = WS_CHILD | WS_VISIBLE | WS_DISABLED | WS_CLIPCHILDREN;
  args.x = x;
  args.y = y;
  args.width = width;
  args.height = height;
  args.parent = parent;
  args.background = BlackBrush();
  if (!Window::Create(args)) return false;
  if (!surface_.Create(hwnd(), width, height)) return false;
  surfaceWidth_ = width;
  surfaceHeight_ = height;
  ui::ControlArgs label;
  label.className = L"STATIC";
  label.text = L"Изображение отсутствует";
  label.style = SS_CENTER;
  label.x = 0;
  label.y = (height - kLabelHeight) / 2;
  label.width = width;
  label.height = kLabelHeight;
  label.parent = surface_.hwnd();
  label.font = labelFont;
  label_ = ui::CreateControl(label);
  UpdateScrolling();
  return label_ != nullptr;
}

void ImageArea::SetSurfaceWidth(int width) {
  surfaceWidth_ = std::max(width, 0);
  UpdateScrolling();
}

void ImageArea::SetSurfaceHeight(int height) {
  surfaceHeight_ = std::max(height, 0);
  UpdateScrolling();
}

void ImageArea::UpdateScrolling() {
  // Showing or hiding a bar sends WM_SIZE back here; the outcome is already being computed.
  if (updating_) return;
  updating_ = true;
  RECT outer;
  GetWindowRect(hwnd(), &outer);
  const int fullWidth = outer.right - outer.left;
  const int fullHeight = outer.bottom - outer.top;
  const int barWidth = GetSystemMetrics(SM_CXVSCROLL);
  const int barHeight = GetSystemMetrics(SM_CYHSCROLL);

  // A bar is needed only while the surface is larger than what can be seen; each bar that
  // appears takes room from the other axis, which may then need its bar too.
  bool hBar = false;
  bool vBar = false;
  for (;;) {
    const bool needH = surfaceWidth_ > fullWidth - (vBar ? barWidth : 0);
    const bool needV = surfaceHeight_ > fullHeight - (hBar ? barHeight : 0);
    if (needH == hBar && needV == vBar) break;
    hBar = needH;
    vBar = needV;
  }
  visibleWidth_ = fullWidth - (vBar ? barWidth : 0);
  visibleHeight_ = fullHeight - (hBar ? barHeight : 0);
  scrollX_ = std::clamp(scrollX_, 0, std::max(surfaceWidth_ - visibleWidth_, 0));
  scrollY_ = std::clamp(scrollY_, 0, std::max(surfaceHeight_ - visibleHeight_, 0));

  SCROLLINFO si{};
  si.cbSize = sizeof si;
  si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
  si.nMin = 0;
  si.nMax = std::max(surfaceWidth_ - 1, 0);
  si.nPage = static_cast<UINT>(visibleWidth_);
  si.nPos = scrollX_;
  ShowScrollBar(hwnd(), SB_HORZ, hBar);
  if (hBar) SetScrollInfo(hwnd(), SB_HORZ, &si, TRUE);
  si.nMax = std::max(surfaceHeight_ - 1, 0);
  si.nPage = static_cast<UINT>(visibleHeight_);
  si.nPos = scrollY_;
  ShowScrollBar(hwnd(), SB_VERT, vBar);
  if (vBar) SetScrollInfo(hwnd(), SB_VERT, &si, TRUE);

  MoveWindow(surface_.hwnd(), -scrollX_, -scrollY_, surfaceWidth_, surfaceHeight_, TRUE);
  updating_ = false;
}

void ImageArea::Scroll(int bar, int request) {
  SCROLLINFO si{};
  si.cbSize = sizeof si;
  si.fMask = SIF_ALL;
  GetScrollInfo(hwnd(), bar, &si);
  const bool horizontal = bar == SB_HORZ;
  int pos = horizontal ? scrollX_ : scrollY_;
  const int page = std::max(horizontal ? visibleWidth_ : visibleHeight_, 1);
  const int limit = std::max((horizontal ? surfaceWidth_ - visibleWidth_ : surfaceHeight_ - visibleHeight_), 0);
  switch (request) {
    case SB_LINEUP: pos -= kArrowStep; break;
    case SB_LINEDOWN: pos += kArrowStep; break;
    case SB_PAGEUP: pos -= page; break;
    case SB_PAGEDOWN: pos += page; break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION: pos = si.nTrackPos; break;
    case SB_TOP: pos = 0; break;
    case SB_BOTTOM: pos = limit; break;
    default: return;
  }
  pos = std::clamp(pos, 0, limit);
  (horizontal ? scrollX_ : scrollY_) = pos;
  si.fMask = SIF_POS;
  si.nPos = pos;
  SetScrollInfo(hwnd(), bar, &si, TRUE);
  MoveWindow(surface_.hwnd(), -scrollX_, -scrollY_, surfaceWidth_, surfaceHeight_, TRUE);
}

LRESULT ImageArea::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_HSCROLL:
      Scroll(SB_HORZ, LOWORD(wParam));
      return 0;
    case WM_VSCROLL:
      Scroll(SB_VERT, LOWORD(wParam));
      return 0;
    case WM_SIZE:
      if (surface_.hwnd()) UpdateScrolling();
      break;
    case WM_CONTEXTMENU:
      if (onContextMenu) {
        POINT at{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        if (at.x == -1 && at.y == -1) {  // from the keyboard: the area's corner
          at = POINT{0, 0};
          ClientToScreen(hwnd(), &at);
        }
        onContextMenu(at);
      }
      return 0;
  }
  return Window::HandleMessage(msg, wParam, lParam);
}

}  // namespace ty
