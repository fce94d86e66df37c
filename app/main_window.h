#pragma once
// The main window of the program.

#include "ui/window.h"

namespace ty {

inline constexpr wchar_t kMainWindowTitle[] =
    L"Tessary 1.5.7.15 - Для справки нажмите [F1] или кликните сюда правой клавишей мыши";
inline constexpr wchar_t kMainWindowClass[] = L"TessaryMainWindow";

class MainWindow : public ui::Window {
 public:
  bool Create();

 protected:
  LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;
};

}  // namespace ty
