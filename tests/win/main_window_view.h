#pragma once
// What a user sees of the main window, read from its window handles (of this or another process),
// so that whole states can be compared at once.

#include <windows.h>

#include <ostream>
#include <string>

namespace ty::testing {

// The controls of a main window, found through their ids and classes.
struct MainWindowControls {
  HWND main = nullptr;
  HWND load = nullptr;
  HWND clear = nullptr;
  HWND save = nullptr;
  HWND convert = nullptr;
  HWND imageArea = nullptr;
  HWND surface = nullptr;
  HWND noImageLabel = nullptr;
  HWND text = nullptr;
  HWND stop = nullptr;
  HWND progress = nullptr;

  static MainWindowControls Of(HWND main);
  bool complete() const;
};

struct MainWindowView {
  bool loadEnabled = false;
  bool clearEnabled = false;
  bool saveEnabled = false;
  bool convertEnabled = false;
  bool stopEnabled = false;
  bool imageAreaEnabled = false;
  bool textAreaEnabled = false;
  bool noImageLabelVisible = false;
  RECT surface{};  // in the image area's client coordinates
  bool horizontalBar = false;
  bool verticalBar = false;
  std::wstring text;
  int progress = 0;

  static MainWindowView Of(const MainWindowControls& controls);

  // Right after start and after clearing.
  static MainWindowView NoPicture();
  // After loading a picture that needs no scroll bars, into a window without converted text.
  static MainWindowView Loaded(int width, int height);

  bool operator==(const MainWindowView& other) const;
  bool operator!=(const MainWindowView& other) const { return !(*this == other); }
};

std::ostream& operator<<(std::ostream& out, const MainWindowView& view);
std::string Utf8(const std::wstring& text);

}  // namespace ty::testing
