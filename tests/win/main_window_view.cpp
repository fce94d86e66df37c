#include "tests/win/main_window_view.h"

#include <windows.h>
// after windows.h
#include <commctrl.h>

#include "app/main_window.h"
#include "tests/win/driver.h"

namespace ty::testing {

MainWindowControls MainWindowControls::Of(HWND main) {
  MainWindowControls c;
  c.main = main;
  c.load = GetDlgItem(main, MainWindow::kLoadButtonId);
  c.clear = GetDlgItem(main, MainWindow::kClearButtonId);
  c.save = GetDlgItem(main, MainWindow::kSaveButtonId);
  c.convert = GetDlgItem(main, MainWindow::kConvertButtonId);
  c.text = GetDlgItem(main, MainWindow::kTextAreaId);
  c.stop = GetDlgItem(main, MainWindow::kStopButtonId);
  c.progress = GetDlgItem(main, MainWindow::kProgressBarId);
  c.imageArea = FindDescendant(main, L"TessaryImageArea");
  c.surface = FindDescendant(c.imageArea, L"TessaryImageSurface");
  c.noImageLabel = FindDescendant(c.surface, L"Static");
  return c;
}

bool MainWindowControls::complete() const {
  return main && load && clear && save && convert && imageArea && surface && noImageLabel && text && stop &&
         progress;
}

MainWindowView MainWindowView::Of(const MainWindowControls& c) {
  MainWindowView v;
  v.loadEnabled = IsWindowEnabled(c.load);
  v.clearEnabled = IsWindowEnabled(c.clear);
  v.saveEnabled = IsWindowEnabled(c.save);
  v.convertEnabled = IsWindowEnabled(c.convert);
  v.stopEnabled = IsWindowEnabled(c.stop);
  v.imageAreaEnabled = IsWindowEnabled(c.imageArea);
  v.textAreaEnabled = IsWindowEnabled(c.text);
  v.noImageLabelVisible = IsWindowVisible(c.noImageLabel);
  v.surface = RectInParent(c.surface);
  const LONG style = GetWindowLongW(c.imageArea, GWL_STYLE);
  v.horizontalBar = (style & WS_HSCROLL) != 0;
  v.verticalBar = (style & WS_VSCROLL) != 0;
  v.text = EditText(c.text);
  DWORD_PTR position = 0;
  SendMessageTimeoutW(c.progress, PBM_GETPOS, 0, 0, SMTO_ABORTIFHUNG, 5000, &position);
  v.progress = static_cast<int>(position);
  return v;
}

MainWindowView MainWindowView::NoPicture() {
  MainWindowView v;
  v.loadEnabled = true;
  v.noImageLabelVisible = true;
  v.surface = RECT{0, 0, MainWindow::kBlankPictureSize, MainWindow::kBlankPictureSize};
  return v;
}

MainWindowView MainWindowView::Loaded(int width, int height) {
  MainWindowView v;
  v.loadEnabled = true;
  v.clearEnabled = true;
  v.convertEnabled = true;
  v.imageAreaEnabled = true;
  v.surface = RECT{0, 0, width, height};
  return v;
}

bool MainWindowView::operator==(const MainWindowView& o) const {
  return loadEnabled == o.loadEnabled && clearEnabled == o.clearEnabled && saveEnabled == o.saveEnabled &&
         convertEnabled == o.convertEnabled && stopEnabled == o.stopEnabled &&
         imageAreaEnabled == o.imageAreaEnabled && textAreaEnabled == o.textAreaEnabled &&
         noImageLabelVisible == o.noImageLabelVisible && EqualRect(&surface, &o.surface) &&
         horizontalBar == o.horizontalBar && verticalBar == o.verticalBar && text == o.text &&
         progress == o.progress;
}

std::string Utf8(const std::wstring& text) {
  if (text.empty()) return std::string();
  const int n = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0,
                                    nullptr, nullptr);
  std::string out(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), n, nullptr,
                      nullptr);
  return out;
}

std::ostream& operator<<(std::ostream& out, const MainWindowView& v) {
  auto on = [](bool b) { return b ? "on" : "off"; };
  return out << "{enabled: load " << on(v.loadEnabled) << ", clear " << on(v.clearEnabled) << ", save "
             << on(v.saveEnabled) << ", convert " << on(v.convertEnabled) << ", stop " << on(v.stopEnabled)
             << ", image area " << on(v.imageAreaEnabled) << ", text area " << on(v.textAreaEnabled)
             << "; label " << (v.noImageLabelVisible ? "visible" : "hidden") << "; surface " << v.surface.left
             << "," << v.surface.top << " " << Width(v.surface) << "x" << Height(v.surface) << "; bars "
             << (v.horizontalBar ? "H" : "-") << (v.verticalBar ? "V" : "-") << "; text \"" << Utf8(v.text)
             << "\"; progress " << v.progress << "}";
}

}  // namespace ty::testing
