#include "tests/win/conversion_support.h"

namespace ty::testing::conv {

MainWindowView Brief(MainWindowView v) {
  if (v.text.size() > 200) {
    uint32_t hash = 2166136261u;
    for (wchar_t c : v.text) hash = (hash ^ static_cast<uint32_t>(c)) * 16777619u;
    v.text = L"<" + std::to_wstring(v.text.size()) + L" characters, FNV-1a " + std::to_wstring(hash) + L">";
  }
  return v;
}

MainWindowView RunningView(MainWindowView loaded, int progress) {
  MainWindowView v = loaded;
  v.loadEnabled = v.clearEnabled = v.saveEnabled = v.convertEnabled = false;
  v.imageAreaEnabled = v.textAreaEnabled = false;
  v.stopEnabled = true;
  v.text = kWaitingText;
  v.progress = progress;
  return v;
}

MainWindowView FinishedView(MainWindowView loaded, const std::wstring& text, int rows) {
  MainWindowView v = loaded;
  v.loadEnabled = v.clearEnabled = v.saveEnabled = v.convertEnabled = true;
  v.imageAreaEnabled = v.textAreaEnabled = true;
  v.stopEnabled = false;
  v.text = text;
  v.progress = rows;
  return Brief(v);
}

MainWindowView StoppedView(MainWindowView loaded) {
  MainWindowView v = loaded;
  v.loadEnabled = v.clearEnabled = v.convertEnabled = v.imageAreaEnabled = true;
  v.saveEnabled = v.textAreaEnabled = v.stopEnabled = false;
  v.text.clear();
  v.progress = 0;
  return v;
}

}  // namespace ty::testing::conv
