// The text area and the symbol box hold what the ANSI code page holds: a character it cannot hold
// becomes "?" as it is typed or pasted, so what the user sees is what the file and TY.ini get.

#include <gtest/gtest.h>

#include <string>

#include "tests/win/files.h"
#include "tests/win/keys.h"
#include "tests/win/pictures.h"
#include "tests/win/window_fixture.h"

namespace ty::testing {
namespace {

bool PutOnClipboard(const std::wstring& text) {
  if (!OpenClipboard(nullptr)) return false;
  EmptyClipboard();
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, (text.size() + 1) * sizeof(wchar_t));
  bool put = false;
  if (block) {
    auto* chars = static_cast<wchar_t*>(GlobalLock(block));
    std::copy(text.c_str(), text.c_str() + text.size() + 1, chars);
    GlobalUnlock(block);
    put = SetClipboardData(CF_UNICODETEXT, block) != nullptr;
    if (!put) GlobalFree(block);
  }
  CloseClipboard();
  return put;
}

std::string AnsiBytes(HWND edit) {
  std::string text(static_cast<size_t>(GetWindowTextLengthA(edit)) + 1, '\0');
  text.resize(static_cast<size_t>(GetWindowTextA(edit, text.data(), static_cast<int>(text.size()))));
  return text;
}

// The ways a user pastes into an edit control.
const struct {
  const char* name;
  void (*paste)(HWND edit);
} kPasteCommands[] = {
    {"Ctrl+V", [](HWND) { PressKey('V', {VK_CONTROL}); }},
    {"Shift+Insert", [](HWND) { PressKey(VK_INSERT, {VK_SHIFT}); }},
    {"WM_PASTE (the context menu's command)", [](HWND edit) { SendMessageW(edit, WM_PASTE, 0, 0); }},
};

class AnsiText : public MainWindowTest {
 protected:
  void Converted() {
    LoadOrFail(WriteQuadrantPicture(folder, 4, 2));
    window.ConvertClick();
    Pump();
    ASSERT_EQ(window.Phase(), RunPhase::kConverted);
  }
};

TEST_F(AnsiText, TheTextAreaShowsWhatTheSavedFileHolds) {
  ASSERT_NO_FATAL_FAILURE(Converted());
  for (const auto& command : kPasteCommands) {
    SCOPED_TRACE(command.name);
    SetFocus(controls.text);
    SetWindowTextW(controls.text, L"старый текст");
    SendMessageW(controls.text, EM_SETSEL, 0, -1);  // the paste replaces the selection
    ASSERT_TRUE(PutOnClipboard(L"ab中€Ω\r\nж§"));
    command.paste(controls.text);
    Pump();
    TypeText(L"中ж😀€");
    Pump();
    EXPECT_EQ(Utf8(EditText(controls.text)), Utf8(L"ab?€?\r\nж§?ж?€"));

    const std::wstring target = folder.File(L"text.txt");
    dialogs.path = target;
    window.SaveTextClick();
    EXPECT_EQ(FileText(target), std::string("ab?\x88?\r\n\xE6\xA7?\xE6?\x88\r\n"));
    EXPECT_EQ(FileText(target), AnsiBytes(controls.text) + "\r\n");
  }
}

TEST_F(AnsiText, TheSymbolBoxShowsWhatTheSettingsHoldAndTY_iniGets) {
  ASSERT_NO_FATAL_FAILURE(Converted());
  SettingsWindow& settings = window.Settings();
  const HWND symbolBox = FindDescendantById(settings.hwnd(), SettingsWindow::kSymbolBoxId, L"Edit");
  ShowWindow(settings.hwnd(), SW_SHOW);
  SetForegroundWindow(settings.hwnd());
  ASSERT_TRUE(PumpUntil([&] { return GetForegroundWindow() == settings.hwnd(); }));
  window.SetSettingsFile(folder.File(L"TY.ini"));
  for (const auto& command : kPasteCommands) {
    SCOPED_TRACE(command.name);
    SetFocus(symbolBox);
    Pump();
    SendMessageW(symbolBox, EM_SETSEL, 0, -1);
    ASSERT_TRUE(PutOnClipboard(L"中€\r\nsecond line"));
    command.paste(symbolBox);
    Pump();
    TypeText(L"Ωя");
    Pump();
    EXPECT_EQ(Utf8(EditText(symbolBox)), Utf8(L"?€?я"));
    // The symbol is taken on the key's release.
    EXPECT_EQ(window.CurrentSettings().palette[0].Symbol, "?\x88?\xFF");
    window.ExchangeSettings(true);
    EXPECT_NE(FileText(folder.File(L"TY.ini")).find("Color[1].Symbol=?\x88?\xFF\r\n"), std::string::npos);
  }
  ShowWindow(settings.hwnd(), SW_HIDE);
}

}  // namespace
}  // namespace ty::testing
