#pragma once
// Owners of GDI and USER handles: each gives its handle back exactly once.

#include <windows.h>

#include "core/unique_handle.h"

namespace ty::ui {

struct GdiObjectTraits {
  static void Close(HGDIOBJ h) { DeleteObject(h); }
};
struct IconTraits {
  static void Close(HICON h) { DestroyIcon(h); }
};
struct MenuTraits {
  static void Close(HMENU h) { DestroyMenu(h); }
};
struct AcceleratorTraits {
  static void Close(HACCEL h) { DestroyAcceleratorTable(h); }
};

using Font = UniqueHandle<HFONT, GdiObjectTraits>;
using Brush = UniqueHandle<HBRUSH, GdiObjectTraits>;
using Icon = UniqueHandle<HICON, IconTraits>;
using Menu = UniqueHandle<HMENU, MenuTraits>;
using Accelerators = UniqueHandle<HACCEL, AcceleratorTraits>;

// The face and LOGFONT height are handed to the font mapper unchanged (no scaling for DPI).
inline Font MakeFont(const wchar_t* face, LONG height) {
  LOGFONTW lf{};
  lf.lfHeight = height;
  lf.lfCharSet = DEFAULT_CHARSET;
  lstrcpynW(lf.lfFaceName, face, LF_FACESIZE);
  return Font(CreateFontIndirectW(&lf));
}

}  // namespace ty::ui
