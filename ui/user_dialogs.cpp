#include "ui/user_dialogs.h"

namespace ty::ui {

bool SystemDialogs::Ask(HWND owner, const std::wstring& text) {
  return MessageBoxW(owner, text.c_str(), kMessageCaption, MB_YESNO | MB_ICONQUESTION) == IDYES;
}

void SystemDialogs::Tell(HWND owner, const std::wstring& text, MessageIcon icon) {
  const UINT iconFlag = icon == MessageIcon::kError ? MB_ICONERROR : MB_ICONINFORMATION;
  MessageBoxW(owner, text.c_str(), kMessageCaption, MB_OK | iconFlag);
}

std::optional<std::wstring> SystemDialogs::OpenPath(HWND owner, const FileChoice& choice) {
  return PickPath(owner, choice, true);
}

std::optional<std::wstring> SystemDialogs::SavePath(HWND owner, const FileChoice& choice) {
  return PickPath(owner, choice, false);
}

std::optional<std::wstring> SystemDialogs::PickPath(HWND owner, const FileChoice& choice, bool open) {
  fileDialog_.owner = owner;
  fileDialog_.openMode = open;
  fileDialog_.fileName.clear();
  fileDialog_.filter = choice.filter;
  fileDialog_.title = choice.title;
  if (!fileDialog_.Execute()) return std::nullopt;
  return fileDialog_.fileName;
}

void SystemDialogs::Flash(HWND window) { FlashWindow(window, TRUE); }

}  // namespace ty::ui
