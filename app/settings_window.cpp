/*
 * Provides the program's settings window and the clickable colour field inside it. ColorSwatch is
 * a small child window that draws through its paint callback and calls onClick for a press and
 * release both made over it. SettingsWindow::Create builds the window and its controls and fills
 * them with defaults; Edit then copies a ConversionSettings in and mirrors it on the controls.
 * Each later change is written into that copy and handed whole to the owner's EditedHandler
 * through Edited. RunModal runs a nested message loop until Ok, Escape or the close box calls
 * EndSession. The window stays alive between sessions, and its caller hides it afterwards.
 */
#include "app/settings_window.h"

#include <commctrl.h>
#include <commdlg.h>
#include <windowsx.h>

#include <string>
#include <utility>

#include "ui/ansi_edit.h"
#include "ui/control.h"

namespace ty {

namespace {

constexpr wchar_t kSwatchClass[] = L"TessaryColorSwatch";
constexpr DWORD kStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN;
constexpr DWORD kExStyle = WS_EX_CONTROLPARENT;
// Sets how many rows an open list shows, and also how tall the list's drop-down window is made in
// CreateControls.
constexpr int kVisibleListItems = 8;
// Subclass ids that tell ForwardingProc which role it plays: forwarding for a group box, or key
// handling for the symbol box.
constexpr UINT_PTR kGroupForwarding = 1;
constexpr UINT_PTR kSymbolBoxKeys = 2;

}  // namespace

// ---- colour field ----

bool ColorSwatch::Create(HWND parent, int x, int y, int width, int height) {
  CreateArgs args;
  args.className = kSwatchClass;
  args.style = WS_CHILD | WS_VISIBLE;
  args.x = x;
  args.y = y;
  args.width = width;
  args.height = height;
  args.parent = parent;
  args.background = GetSysColorBrush(COLOR_BTNFACE);
  return Window::Create(args);
}

LRESULT ColorSwatch::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(hwnd(), &ps);
      if (paint) paint(dc);
      EndPaint(hwnd(), &ps);
      return 0;
    }
    case WM_LBUTTONDOWN:
      // A click is a press and a release on the swatch: the mouse is held until the release, so the
      // release is seen wherever it happens, and only one over the swatch opens the dialog.
      pressed_ = true;
      SetCapture(hwnd());
      return 0;
    case WM_LBUTTONUP: {
      // A release whose press began elsewhere is ignored, so dragging onto the swatch opens
      // nothing.
      if (!pressed_) return 0;
      pressed_ = false;
      if (GetCapture() == hwnd()) ReleaseCapture();
      const POINT at{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
      RECT client;
      GetClientRect(hwnd(), &client);
      // For example, with a 41 x 22 client area, a release at (50, 10) falls outside it and no
      // dialog opens.
      if (PtInRect(&client, at) && onClick) onClick();
      return 0;
    }
    case WM_CAPTURECHANGED:
    case WM_CANCELMODE:
      // The press ends without a click: another window took the mouse, or a dialog came up.
      pressed_ = false;
      // Falls through to the default handling rather than returning, so the base window still sees
      // these messages.
      break;
  }
  return Window::HandleMessage(msg, wParam, lParam);
}

// ---- settings window ----

SettingsWindow::SettingsWindow() {
  // The colour dialog's custom slots start white and live as long as the window, so colours added
  // there survive between dialogs.
  customColors_.fill(RGB(255, 255, 255));
  // Registered so that PreTranslate sees keyboard messages before they are dispatched; the
  // destructor removes it again.
  ui::AddMessageFilter(this);
}

SettingsWindow::~SettingsWindow() { ui::RemoveMessageFilter(this); }

bool SettingsWindow::Create(HWND owner, EditedHandler onEdited) {
  onEdited_ = std::move(onEdited);
  RECT outer{0, 0, kClientWidth, kClientHeight};
  // kClientWidth and kClientHeight give the client area; this grows the rectangle by the caption
  // and frame that kStyle adds.
  AdjustWindowRectEx(&outer, kStyle, FALSE, kExStyle);
  const int width = outer.right - outer.left;
  const int height = outer.bottom - outer.top;
  CreateArgs args;
  args.className = kSettingsWindowClass;
  args.title = L"Настройка";
  args.style = kStyle;
  args.exStyle = kExStyle;
  const POINT corner = ui::CentredOnScreen(width, height);
  args.x = corner.x;
  args.y = corner.y;
  args.width = width;
  args.height = height;
  // For a top-level window, the parent is its owner, so the settings window stays above the main
  // window.
  args.parent = owner;
  args.background = GetSysColorBrush(COLOR_BTNFACE);
  font_ = ui::MakeFont(L"MS Sans Serif", 8);
  if (!Window::Create(args)) return false;
  SendMessageW(hwnd(), WM_SETFONT, reinterpret_cast<WPARAM>(font_.get()), FALSE);
  // The program's icon in the caption, as its main window shows it, rather than the system's
  // default.
  for (const auto& [which, classIcon] :
       {std::pair{ICON_BIG, GCLP_HICON}, std::pair{ICON_SMALL, GCLP_HICONSM}}) {
    // Takes the owner's current icon and falls back to its class icon; when both are zero, the
    // caption keeps the default icon.
    LRESULT icon = SendMessageW(owner, WM_GETICON, which, 0);
    if (!icon) icon = static_cast<LRESULT>(GetClassLongPtrW(owner, classIcon));
    if (icon) SendMessageW(hwnd(), WM_SETICON, which, icon);
  }
  CreateControls();
  // Comes after CreateControls, since it fills lists that must already exist.
  SetDefaults();
  return true;
}

void SettingsWindow::CreateControls() {
  HFONT font = font_.get();
  auto make = [&](const wchar_t* cls, const wchar_t* text, DWORD style, HWND parent, int x, int y, int w, int h,
                  int id = 0, DWORD exStyle = 0) {
    ui::ControlArgs a;
    a.className = cls;
    a.text = text;
    a.style = style;
    a.exStyle = exStyle;
    a.x = x;
    a.y = y;
    a.width = w;
    a.height = h;
    a.parent = parent;
    a.id = id;
    a.font = font;
    return ui::CreateControl(a);
  };
  auto list = [&](HWND parent, int x, int y, int w, int id) {
    // The 200 is only a starting height; the code just below replaces it.
    HWND combo = make(L"COMBOBOX", L"", CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP, parent, x, y, w, 200, id);
    // At most eight items show when the list is open.
    SendMessageW(combo, CB_SETMINVISIBLE, kVisibleListItems, 0);
    const int field = static_cast<int>(SendMessageW(combo, CB_GETITEMHEIGHT, static_cast<WPARAM>(-1), 0));
    const int item = static_cast<int>(SendMessageW(combo, CB_GETITEMHEIGHT, 0, 0));
    // A CB_GETITEMHEIGHT index of -1 gives the selection field and 0 gives a list row. With a
    // field of 15 and rows of 13, the height is 15 + 8 + 8 × 13 = 127.
    SetWindowPos(combo, nullptr, 0, 0, w, field + 8 + kVisibleListItems * item, SWP_NOMOVE | SWP_NOZORDER);
    return combo;
  };
  const DWORD label = SS_RIGHT | SS_CENTERIMAGE;

  make(L"STATIC", L"Кол-во цветов:", label, hwnd(), 8, 11, 78, 15, kColorCountLabelId);
  colorCountList_ = list(hwnd(), 92, 8, 41, kColorCountListId);
  const HWND colorGroup = make(L"BUTTON", L" Параметры цветов: ", BS_GROUPBOX | BS_CENTER, hwnd(), 8, 32, 129,
                               97, kColorGroupId, WS_EX_CONTROLPARENT);
  // Without this, the combo boxes, checks and edit inside the group would notify only the group,
  // and OnCommand would never hear of them.
  SetWindowSubclass(colorGroup, ForwardingProc, kGroupForwarding, reinterpret_cast<DWORD_PTR>(this));
  make(L"STATIC", L"Цвет:", label, colorGroup, 8, 46, 57, 15, kColorLabelId);
  make(L"STATIC", L"Номер:", label, colorGroup, 8, 20, 57, 15, kEntryLabelId);
  make(L"STATIC", L"Символ:", label, colorGroup, 8, 71, 57, 15, kSymbolLabelId);
  entryList_ = list(colorGroup, 70, 17, 41, kEntryListId);
  swatch_.Create(colorGroup, 70, 43, 41, 22);
  swatch_.paint = [this](HDC dc) { PaintSwatch(dc); };
  swatch_.onClick = [this] { PickColor(); };
  symbolBox_ = make(L"EDIT", L"", ES_AUTOHSCROLL | ES_OEMCONVERT | WS_TABSTOP, colorGroup, 70, 70, 41, 19,
                    kSymbolBoxId, WS_EX_CLIENTEDGE);
  // Each key released in the symbol box commits its text, and Enter and Escape are kept from
  // beeping there.
  SetWindowSubclass(symbolBox_, ForwardingProc, kSymbolBoxKeys, reinterpret_cast<DWORD_PTR>(this));
  ui::KeepToAnsiCodePage(symbolBox_);

  // "Сжать" lies across the top line of the group below it, in the gap its blank caption leaves,
  // and is drawn above it: created first, it is above in the z-order, and the group does not
  // paint over its siblings.
  shrinkCheck_ =
      make(L"BUTTON", L"Сжать", BS_AUTOCHECKBOX | WS_TABSTOP, hwnd(), 180, 15, 52, 17, kShrinkCheckId);
  const HWND shrinkGroup = make(L"BUTTON", L"                   ", BS_GROUPBOX | BS_CENTER | WS_CLIPSIBLINGS,
                                hwnd(), 144, 16, 121, 113, kShrinkGroupId, WS_EX_CONTROLPARENT);
  SetWindowSubclass(shrinkGroup, ForwardingProc, kGroupForwarding, reinterpret_cast<DWORD_PTR>(this));
  // The direction checks start disabled, and EnableDirections enables them only while "Сжать" is
  // checked.
  horizontalCheck_ = make(L"BUTTON", L"Горизонтальное", BS_AUTOCHECKBOX | WS_TABSTOP | WS_DISABLED,
                          shrinkGroup, 8, 19, 105, 17, kHorizontalCheckId);
  horizontalFactorList_ = list(shrinkGroup, 39, 38, 43, kHorizontalFactorListId);
  verticalCheck_ = make(L"BUTTON", L"Вертикальное", BS_AUTOCHECKBOX | WS_TABSTOP | WS_DISABLED, shrinkGroup,
                        8, 64, 105, 17, kVerticalCheckId);
  verticalFactorList_ = list(shrinkGroup, 39, 83, 43, kVerticalFactorListId);
  // Both factor lists get the same items and start at the first one, disabled until their
  // direction check is set.
  for (HWND factors : {horizontalFactorList_, verticalFactorList_}) {
    for (std::string_view item : FactorList) {
      SendMessageA(factors, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(std::string(item).c_str()));
    }
    SendMessageW(factors, CB_SETCURSEL, 0, 0);
    EnableWindow(factors, FALSE);
  }
  okButton_ =
      make(L"BUTTON", L"Ok", BS_PUSHBUTTON | BS_CENTER | WS_TABSTOP, hwnd(), 168, 136, 98, 25, kOkButtonId);
}

void SettingsWindow::SetDefaults() {
  // Count list index 0 stands for kMinColorCount, so settings_.colorCountIndex is an offset from
  // it.
  SendMessageW(colorCountList_, CB_RESETCONTENT, 0, 0);
  for (int count = kMinColorCount; count <= kMaxColorCount; ++count) {
    SendMessageW(colorCountList_, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(std::to_wstring(count).c_str()));
  }
  // Qualified so that the free function is called: inside a member, the member SetDefaults would
  // hide it.
  ty::SetDefaults(settings_);
  SendMessageW(entryList_, CB_RESETCONTENT, 0, 0);
  // The two entries are only a placeholder until Edit calls RebuildEntryList with the real count.
  SendMessageW(entryList_, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(L"1"));
  SendMessageW(entryList_, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(L"2"));
  SendMessageW(colorCountList_, CB_SETCURSEL, 0, 0);
}

// Mirrors the copy on the controls without calling Edited, so loading settings never echoes back
// to the owner. An index outside a list leaves that list with no selection.
void SettingsWindow::Edit(const ConversionSettings& settings) {
  settings_ = settings;
  const Compression& compression = settings_.compression;
  SendMessageW(colorCountList_, CB_SETCURSEL, static_cast<WPARAM>(settings_.colorCountIndex), 0);
  SetChecked(shrinkCheck_, compression.shrink);
  SetChecked(horizontalCheck_, compression.horizontal);
  SendMessageW(horizontalFactorList_, CB_SETCURSEL, static_cast<WPARAM>(compression.horizontalFactorIndex),
               0);
  SetChecked(verticalCheck_, compression.vertical);
  SendMessageW(verticalFactorList_, CB_SETCURSEL, static_cast<WPARAM>(compression.verticalFactorIndex), 0);
  RebuildEntryList();
  if (compression.shrink) EnableDirections();
}

// Hands over the whole edited copy, not the single change. The owner keeps it as what the next
// conversion reads.
void SettingsWindow::Edited() {
  if (onEdited_) onEdited_(settings_);
}

void SettingsWindow::RebuildEntryList() {
  SendMessageW(entryList_, CB_RESETCONTENT, 0, 0);
  // Numbers run from 1 to the colour count, and the selection goes back to the first entry.
  // ShowSelectedEntry then updates the symbol box and the swatch to match.
  const int count = ColorCount(settings_);
  for (int number = 1; number <= count; ++number) {
    SendMessageW(entryList_, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(std::to_wstring(number).c_str()));
  }
  SendMessageW(entryList_, CB_SETCURSEL, 0, 0);
  ShowSelectedEntry();
}

int SettingsWindow::SelectedEntry() const {
  const LRESULT selected = SendMessageW(entryList_, CB_GETCURSEL, 0, 0);
  // Returns -1 both for no selection and for an index past the palette, and every caller returns
  // early on -1.
  return selected >= 0 && selected < kPaletteSize ? static_cast<int>(selected) : -1;
}

void SettingsWindow::ShowSelectedEntry() {
  const int entry = SelectedEntry();
  if (entry < 0) return;
  SetWindowTextA(symbolBox_, settings_.palette[static_cast<size_t>(entry)].Symbol.c_str());
  InvalidateRect(swatch_.hwnd(), nullptr, FALSE);
}

void SettingsWindow::PaintSwatch(HDC dc) {
  const int entry = SelectedEntry();
  if (entry < 0) return;
  // A colour with a top byte (only a hand-edited file gives one) is shown by its three colour bytes.
  ui::Brush brush(CreateSolidBrush(settings_.palette[static_cast<size_t>(entry)].Color & 0xFFFFFF));
  // Fixed to the 41 x 22 that CreateControls gives the swatch.
  RECT all{0, 0, 41, 22};
  FillRect(dc, &all, brush.get());
}

void SettingsWindow::PickColor() {
  const int entry = SelectedEntry();
  if (entry < 0) return;
  ColorEntry& selected = settings_.palette[static_cast<size_t>(entry)];
  CHOOSECOLORW cc{};
  cc.lStructSize = sizeof cc;
  cc.hwndOwner = hwnd();
  cc.rgbResult = selected.Color;
  cc.lpCustColors = customColors_.data();
  cc.Flags = CC_RGBINIT | CC_FULLOPEN;
  // A cancelled dialog leaves the colour as it was and notifies nobody.
  if (!ChooseColorW(&cc)) return;
  selected.Color = cc.rgbResult;
  Edited();
  InvalidateRect(swatch_.hwnd(), nullptr, FALSE);
}

// Reads the box's whole text on every key release, so any edit, emptying the box included, becomes
// the selected entry's symbol at once.
void SettingsWindow::CommitSymbol(WPARAM releasedKey) {
  const int entry = SelectedEntry();
  if (entry < 0) return;
  // One more byte makes room for the terminator, and the resize keeps only the characters actually
  // copied.
  std::string text(static_cast<size_t>(GetWindowTextLengthA(symbolBox_)) + 1, '\0');
  text.resize(static_cast<size_t>(GetWindowTextA(symbolBox_, text.data(), static_cast<int>(text.size()))));
  settings_.palette[static_cast<size_t>(entry)].Symbol = std::move(text);
  Edited();
  // After Enter, the whole text is selected so that the next key replaces it.
  if (releasedKey == VK_RETURN) SendMessageW(symbolBox_, EM_SETSEL, 0, -1);
}

bool SettingsWindow::Checked(HWND box) const { return SendMessageW(box, BM_GETCHECK, 0, 0) == BST_CHECKED; }

void SettingsWindow::SetChecked(HWND box, bool checked) {
  SendMessageW(box, BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0);
}

// A factor list is enabled only when its check is both set and enabled. For example, with "Сжать"
// off and the horizontal check set, the check is disabled, so its list is disabled too.
void SettingsWindow::EnableDirections() {
  EnableWindow(horizontalCheck_, Checked(shrinkCheck_));
  EnableWindow(horizontalFactorList_, Checked(horizontalCheck_) && IsWindowEnabled(horizontalCheck_));
  EnableWindow(verticalCheck_, Checked(shrinkCheck_));
  EnableWindow(verticalFactorList_, Checked(verticalCheck_) && IsWindowEnabled(verticalCheck_));
}

// Reads all five compression controls whatever was clicked, so the copy always matches them as a
// whole.
void SettingsWindow::SyncCompression() {
  Compression& c = settings_.compression;
  c.shrink = Checked(shrinkCheck_);
  c.horizontal = Checked(horizontalCheck_);
  c.vertical = Checked(verticalCheck_);
  c.horizontalFactorIndex = static_cast<int>(SendMessageW(horizontalFactorList_, CB_GETCURSEL, 0, 0));
  c.verticalFactorIndex = static_cast<int>(SendMessageW(verticalFactorList_, CB_GETCURSEL, 0, 0));
  Edited();
}

// Only clears the flag; RunModal's loop ends once the current message processing returns.
void SettingsWindow::EndSession() { modal_ = false; }

void SettingsWindow::RunModal() {
  modal_ = true;
  ShowWindow(hwnd(), SW_SHOW);
  SetForegroundWindow(hwnd());
  SetFocus(hwnd());
  // Also ends when the program is asked to quit, so a quit request is not held up by the nested
  // loop.
  while (modal_ && !ui::QuitRequested()) {
    WaitMessage();
    ui::ProcessPendingMessages();
  }
  modal_ = false;
}

void SettingsWindow::OnCommand(int id, int code) {
  switch (id) {
    case kColorCountListId:
      if (code == CBN_SELCHANGE) {
        settings_.colorCountIndex = static_cast<int>(SendMessageW(colorCountList_, CB_GETCURSEL, 0, 0));
        Edited();
        // The entry list is rebuilt after the owner is told, and the rebuild resets the selected
        // entry to the first.
        RebuildEntryList();
      }
      break;
    case kEntryListId:
      // Choosing an entry changes only what is shown, not the settings.
      if (code == CBN_SELCHANGE) ShowSelectedEntry();
      break;
    case kShrinkCheckId:
      if (code == BN_CLICKED) {
        SyncCompression();
        EnableDirections();
      }
      break;
    case kHorizontalCheckId:
      if (code == BN_CLICKED) {
        SyncCompression();
        EnableWindow(horizontalFactorList_, Checked(horizontalCheck_));
      }
      break;
    case kVerticalCheckId:
      if (code == BN_CLICKED) {
        SyncCompression();
        EnableWindow(verticalFactorList_, Checked(verticalCheck_));
      }
      break;
    case kHorizontalFactorListId:
    case kVerticalFactorListId:
      if (code == CBN_SELCHANGE) SyncCompression();
      break;
    case kOkButtonId:
      // Every change has already gone to the owner, so Ok has nothing left to save.
      if (code == BN_CLICKED) EndSession();
      break;
  }
}

bool SettingsWindow::PreTranslate(MSG& msg) {
  // Only key presses aimed at this window or one of its children are taken; every other message
  // goes on untouched.
  if ((msg.message != WM_KEYDOWN && msg.message != WM_SYSKEYDOWN) || !ui::IsSameOrDescendant(hwnd(), msg.hwnd)) {
    return false;
  }
  if (msg.wParam == VK_ESCAPE) {
    EndSession();
    return true;
  }
  // A negative GetKeyState means the key is down. Tab moves forward and Shift+Tab back, and the
  // Tab is consumed even when no next control is found.
  if (msg.wParam == VK_TAB && msg.message == WM_KEYDOWN && GetKeyState(VK_CONTROL) >= 0) {
    HWND next = GetNextDlgTabItem(hwnd(), GetFocus(), GetKeyState(VK_SHIFT) < 0);
    if (next) SetFocus(next);
    return true;
  }
  return false;
}

LRESULT CALLBACK SettingsWindow::ForwardingProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, UINT_PTR id,
                                                DWORD_PTR self) {
  // The settings window passed as reference data when the subclass was installed.
  auto* window = reinterpret_cast<SettingsWindow*>(self);
  if (id == kGroupForwarding) {
    // The controls inside the group boxes tell their group; the window is the one that listens.
    switch (msg) {
      case WM_COMMAND:
      case WM_CTLCOLORSTATIC:
      case WM_CTLCOLOREDIT:
      case WM_CTLCOLORLISTBOX:
      case WM_CTLCOLORBTN:
        // Forwarded so that the window's own handling of these messages also reaches the controls
        // inside the groups.
        return SendMessageW(window->hwnd(), msg, wParam, lParam);
      case WM_ERASEBKGND: {
        // A group box draws only its frame and caption, and the window clips its children out
        // of its own background: the group fills the space around its controls itself.
        RECT client;
        GetClientRect(hwnd, &client);
        FillRect(reinterpret_cast<HDC>(wParam), &client, GetSysColorBrush(COLOR_BTNFACE));
        return 1;
      }
    }
  } else if (id == kSymbolBoxKeys && (msg == WM_KEYUP || msg == WM_SYSKEYUP)) {
    // Default processing runs first, so the box already holds the key's effect when its text is
    // committed.
    const LRESULT result = DefSubclassProc(hwnd, msg, wParam, lParam);
    window->CommitSymbol(wParam);
    return result;
  } else if (id == kSymbolBoxKeys && msg == WM_CHAR && (wParam == VK_RETURN || wParam == VK_ESCAPE)) {
    return 0;  // a single-line box has nothing to do with them; no beep
  }
  // Removes the subclass under the same id once the control is destroyed.
  if (msg == WM_NCDESTROY) RemoveWindowSubclass(hwnd, ForwardingProc, id);
  return DefSubclassProc(hwnd, msg, wParam, lParam);
}

LRESULT SettingsWindow::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_COMMAND:
      OnCommand(LOWORD(wParam), HIWORD(wParam));
      return 0;
    case WM_CLOSE:
      // The close box ends the session; the window itself lives until the program ends.
      EndSession();
      return 0;
    case WM_SETCURSOR: {
      const HWND target = reinterpret_cast<HWND>(wParam);
      // Shows the hand over every clickable control's client area; the symbol box keeps its text
      // cursor.
      if (LOWORD(lParam) == HTCLIENT &&
          (target == colorCountList_ || target == entryList_ || target == swatch_.hwnd() ||
           target == shrinkCheck_ || target == horizontalCheck_ || target == horizontalFactorList_ ||
           target == verticalCheck_ || target == verticalFactorList_ || target == okButton_)) {
        SetCursor(LoadCursorW(nullptr, IDC_HAND));
        return TRUE;
      }
      break;
    }
    case WM_ACTIVATE:
      if (LOWORD(wParam) == WA_INACTIVE) {
        HWND focus = GetFocus();
        // Remembers which control had the focus when the window goes inactive, so that WM_SETFOCUS
        // can give it back.
        if (focus && focus != hwnd() && ui::IsSameOrDescendant(hwnd(), focus)) lastFocus_ = focus;
      }
      break;
    case WM_SETFOCUS:
      // A remembered control that has since been disabled is passed over for the first control in
      // Tab order.
      if (lastFocus_ && IsWindowEnabled(lastFocus_)) {
        SetFocus(lastFocus_);
      } else if (HWND first = GetNextDlgTabItem(hwnd(), nullptr, FALSE)) {
        SetFocus(first);
      }
      return 0;
  }
  return Window::HandleMessage(msg, wParam, lParam);
}

}  // namespace ty
