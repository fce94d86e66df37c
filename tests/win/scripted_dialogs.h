#pragma once
// The stand-in for the program's questions, messages, file choices and flashing in in-process
// tests: it answers in the user's place and records what the program asked, in order.

#include <windows.h>

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "ui/user_dialogs.h"

namespace ty::testing {

struct DialogCall {
  enum class Kind { kQuestion, kMessage, kOpenPath, kSavePath, kFlash };
  Kind kind = Kind::kMessage;
  HWND owner = nullptr;        // the owner of a box or dialog; the flashed window
  std::wstring text;           // a question's or message's text; a file dialog's title
  ui::MessageIcon icon = ui::MessageIcon::kInformation;  // of a message
  std::wstring filter;         // of a file dialog
};

const char* KindName(DialogCall::Kind kind);

class ScriptedDialogs final : public ui::UserDialogs {
 public:
  // Answers to the questions in turn; when none is left, `yes`.
  std::deque<bool> answers;
  bool yes = true;
  // The path every file dialog returns; none: the dialog is cancelled.
  std::optional<std::wstring> path;
  // Runs while a question, message or file dialog is "open", before it is answered: what the
  // user does meanwhile. A real modal box would process the window's messages meanwhile.
  std::function<void(const DialogCall&)> whileOpen;

  // Everything asked so far.
  std::vector<DialogCall> calls;

  bool Ask(HWND owner, const std::wstring& text) override;
  void Tell(HWND owner, const std::wstring& text, ui::MessageIcon icon) override;
  std::optional<std::wstring> OpenPath(HWND owner, const ui::FileChoice& choice) override;
  std::optional<std::wstring> SavePath(HWND owner, const ui::FileChoice& choice) override;
  void Flash(HWND window) override;

  // The calls of one kind.
  std::vector<DialogCall> Of(DialogCall::Kind kind) const;
  size_t Count(DialogCall::Kind kind) const { return Of(kind).size(); }
  // The texts of the questions and messages, in order, in UTF-8 so that a failure reads.
  std::vector<std::string> Texts() const;
  // Forgets what was asked (the answers stay).
  void ClearCalls() { calls.clear(); }

 private:
  void Record(const DialogCall& call);
};

}  // namespace ty::testing
