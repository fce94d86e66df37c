#include "tests/win/scripted_dialogs.h"

#include "tests/win/main_window_view.h"

namespace ty::testing {

const char* KindName(DialogCall::Kind kind) {
  switch (kind) {
    case DialogCall::Kind::kQuestion: return "question";
    case DialogCall::Kind::kMessage: return "message";
    case DialogCall::Kind::kOpenPath: return "open dialog";
    case DialogCall::Kind::kSavePath: return "save dialog";
    case DialogCall::Kind::kFlash: return "flash";
  }
  return "?";
}

void ScriptedDialogs::Record(const DialogCall& call) {
  calls.push_back(call);
  if (whileOpen) whileOpen(call);
}

bool ScriptedDialogs::Ask(HWND owner, const std::wstring& text) {
  DialogCall call;
  call.kind = DialogCall::Kind::kQuestion;
  call.owner = owner;
  call.text = text;
  Record(call);
  if (answers.empty()) return yes;
  const bool answer = answers.front();
  answers.pop_front();
  return answer;
}

void ScriptedDialogs::Tell(HWND owner, const std::wstring& text, ui::MessageIcon icon) {
  DialogCall call;
  call.kind = DialogCall::Kind::kMessage;
  call.owner = owner;
  call.text = text;
  call.icon = icon;
  Record(call);
}

std::optional<std::wstring> ScriptedDialogs::OpenPath(HWND owner, const ui::FileChoice& choice) {
  Record(DialogCall{DialogCall::Kind::kOpenPath, owner, choice.title, ui::MessageIcon::kInformation, choice.filter});
  return path;
}

std::optional<std::wstring> ScriptedDialogs::SavePath(HWND owner, const ui::FileChoice& choice) {
  Record(DialogCall{DialogCall::Kind::kSavePath, owner, choice.title, ui::MessageIcon::kInformation, choice.filter});
  return path;
}

void ScriptedDialogs::Flash(HWND window) {
  DialogCall call;
  call.kind = DialogCall::Kind::kFlash;
  call.owner = window;
  Record(call);
}

std::vector<DialogCall> ScriptedDialogs::Of(DialogCall::Kind kind) const {
  std::vector<DialogCall> out;
  for (const DialogCall& c : calls) {
    if (c.kind == kind) out.push_back(c);
  }
  return out;
}

std::vector<std::string> ScriptedDialogs::Texts() const {
  std::vector<std::string> out;
  for (const DialogCall& c : calls) {
    if (c.kind == DialogCall::Kind::kQuestion || c.kind == DialogCall::Kind::kMessage) out.push_back(Utf8(c.text));
  }
  return out;
}

}  // namespace ty::testing
