#pragma once
// Everything the program asks or tells the user, and the choice of a file: one small interface.
// The program uses SystemDialogs (message boxes, the open/save dialog, FlashWindow); a test can
// stand in for it, answer in the user's place and record what was asked.

#include <windows.h>

#include <optional>
#include <string>

#include "ui/file_dialog.h"

namespace ty::ui {

enum class MessageIcon { kInformation, kError };

// What the open or save dialog shows: description|pattern pairs, and its title.
struct FileChoice {
  std::wstring filter;
  std::wstring title;
};

class UserDialogs {
 public:
  virtual ~UserDialogs() = default;
  // A Yes/No question with the question icon; true for Yes.
  virtual bool Ask(HWND owner, const std::wstring& text) = 0;
  // A message with an OK button.
  virtual void Tell(HWND owner, const std::wstring& text, MessageIcon icon) = 0;
  // The full path the user chose, or nothing when the dialog was cancelled.
  virtual std::optional<std::wstring> OpenPath(HWND owner, const FileChoice& choice) = 0;
  virtual std::optional<std::wstring> SavePath(HWND owner, const FileChoice& choice) = 0;
  // Draws the user's attention to a window that is not in front.
  virtual void Flash(HWND window) = 0;
};

// The caption of every message of the program.
inline constexpr wchar_t kMessageCaption[] = L"Tessary";

// The Windows functions. The one open/save dialog keeps the filter the user last chose.
class SystemDialogs final : public UserDialogs {
 public:
  bool Ask(HWND owner, const std::wstring& text) override;
  void Tell(HWND owner, const std::wstring& text, MessageIcon icon) override;
  std::optional<std::wstring> OpenPath(HWND owner, const FileChoice& choice) override;
  std::optional<std::wstring> SavePath(HWND owner, const FileChoice& choice) override;
  void Flash(HWND window) override;

 private:
  std::optional<std::wstring> PickPath(HWND owner, const FileChoice& choice, bool open);
  FileDialog fileDialog_;
};

}  // namespace ty::ui
