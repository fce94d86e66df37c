// Saving the text area's text as a .txt file.

#include <string>

#include "app/main_window.h"
#include "app/messages.h"
#include "core/text_output.h"
#include "win/file_writer.h"
#include "win/process.h"

namespace ty {

void MainWindow::SaveTextClick() {
  const std::optional<std::wstring> path =
      dialogs_.SavePath(hwnd(), ui::FileChoice{L"Обычный текст (*.txt)|*.txt", L"Сохранить текст..."});
  if (path) {
    // The text as bytes of the ANSI code page, exactly as the text area converts it.
    std::string text(static_cast<size_t>(GetWindowTextLengthA(textArea_)) + 1, '\0');
    text.resize(static_cast<size_t>(GetWindowTextA(textArea_, text.data(), static_cast<int>(text.size()))));
    if (!WriteFileReplacing(*path, SavedTextBytes(text))) dialogs_.Tell(hwnd(), kSaveFailed, ui::MessageIcon::kError);
  }
  TrimWorkingSet();
}

}  // namespace ty
