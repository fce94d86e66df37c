// The keyboard, the system-menu items, and the help and about boxes.

#include <string>

#include "app/main_window.h"
#include "win/process.h"
#include "app/texts.h"

#ifndef TY_ABOUT_SITE
#define TY_ABOUT_SITE "tessary.example"
#endif
#ifndef TY_ABOUT_AUTHOR
#define TY_ABOUT_AUTHOR "Tessary project"
#endif
#ifndef TY_ABOUT_EMAIL
#define TY_ABOUT_EMAIL "tessary@example.org"
#endif
#ifndef TY_ABOUT_EMAIL2
#define TY_ABOUT_EMAIL2 "support@example.org"
#endif

namespace ty {

namespace {

constexpr const wchar_t* kHelpLines[] = {
    L"Программа предназначена для преобразования изображения в текстовый вид.",
    L"",
    L"Для того, чтобы преобразовать изображение в текстовый вид, необходимо:",
    L"1. Загрузить изображение ([Загрузить изображение...]).",
    L"2. Вызвать окно \"Настройка\" (кликнуть правой клавишей мыши на область, где",
    L"    находится загруженное изображение).",
    L"3. Указать кол-во цветов.",
    L"4. Настроить каждый цвет, указав цвет и символ.",
    L"5. По-необходимости сжать изображение, поставив галку \"Сжать\", указав вид",
    L"   сжатия (горизонтальный, вертикальный) и кол-во сжатия (x2, x4, x6, x8, x10, x12,",
    L"   x14, x16).",
    L"6. В главном окне нажать [Преобразовать].",
    L"7. Для сохранения полученного текста нажать [Сохранить текст].",
    L"8. Для остановки преобразования, нажать [Остановить преобразование].",
    L"",
    L"\"Горячие\" клавиши:",
    L"[F1] - Вызов справки.",
    L"[F2] - О программе.",
    L"[Esc] - Закрытие программы/окна \"Настройка\".",
    L"[Space] - Остановить преобразование.",
    L"[Ctrl] + [O] - Загрузить изображение.",
    L"[Ctrl] + [D] - Очистить изображение.",
    L"[Ctrl] + [S] - Сохранить текст.",
    L"[Ctrl] + [R] - Начать преобразование.",
    L"[Ctrl] + [P] - Открыть окно \"Настройка\".",
    L"",
    L"Примечание №1: Внимательно следите за кол-во цветов, установленными сим-",
    L"волами, цветами и сжатием (Если сжатие включено, то ОБЯЗАТЕЛЬНО должны",
    L"быть поставлены галки в пунктах \"Горизонтальное\" и/или \"Вертикальное\"), для",
    L"предотвращения полученного неправильного текстового изображения.",
    L"",
    L"Примечание №2: После ввода необходимого символа (в окне \"Настройка\"), ре-",
    L"комендуется нажать [Enter].",
    L"",
    L"Все настройки программы сохраняются в папке, где была установлена програм-",
    L"ма, в файле \"TY.ini\".",
};

std::wstring FromUtf8(const char* text) {
  const int n = MultiByteToWideChar(CP_UTF8, 0, text, -1, nullptr, 0);
  std::wstring out(static_cast<size_t>(n > 0 ? n - 1 : 0), L'\0');
  if (n > 1) MultiByteToWideChar(CP_UTF8, 0, text, -1, out.data(), n);
  return out;
}

std::wstring JoinLines(std::initializer_list<std::wstring> lines) {
  std::wstring text;
  bool first = true;
  for (const std::wstring& line : lines) {
    if (!first) text += L'\r';
    first = false;
    text += line;
  }
  return text;
}

}  // namespace

std::wstring HelpText() {
  std::wstring text;
  for (size_t i = 0; i < std::size(kHelpLines); ++i) {
    if (i > 0) text += L'\r';
    text += kHelpLines[i];
  }
  return text;
}

std::wstring AboutText() {
  return JoinLines({L"", L"", L"Сайт программы: " + FromUtf8(TY_ABOUT_SITE) + L".",
                    L"Автор программы: " + FromUtf8(TY_ABOUT_AUTHOR) + L".",
                    L"E-Mail: " + FromUtf8(TY_ABOUT_EMAIL) + L" или", FromUtf8(TY_ABOUT_EMAIL2) + L"."});
}

int MainWindow::ShiftState() {
  auto down = [](int key) { return GetKeyState(key) < 0; };
  int state = 0;
  if (down(VK_SHIFT)) state |= kShiftFlag;
  if (down(VK_CONTROL)) state |= kCtrlFlag;
  if (down(VK_MENU)) state |= kAltFlag;
  if (down(VK_LBUTTON)) state |= kLeftButtonFlag;
  if (down(VK_RBUTTON)) state |= kRightButtonFlag;
  if (down(VK_MBUTTON)) state |= kMiddleButtonFlag;
  if (GetKeyState(VK_CAPITAL) & 1) state |= kCapsLockFlag;
  return state;
}

void MainWindow::ClickIfEnabled(HWND button) {
  // Delivered as the button's own click: the handler runs now, and the focus stays where it is.
  if (!IsWindowEnabled(button)) return;
  SendMessageW(hwnd(), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(button), BN_CLICKED), reinterpret_cast<LPARAM>(button));
}

void MainWindow::MainKeyDown(WPARAM key, int shiftState) {
  switch (key) {
    case VK_ESCAPE:
      PostMessageW(hwnd(), WM_CLOSE, 0, 0);
      break;
    case VK_SPACE:
      ClickIfEnabled(stopButton_);
      break;
    case VK_F1:
      HelpBox();
      TrimWorkingSet();
      break;
    case VK_F2:
      AboutBox();
      TrimWorkingSet();
      break;
  }
  if (shiftState != kCtrlFlag || !hwnd()) return;
  switch (key) {
    case 'A':
      if (GetFocus() == textArea_) SendMessageW(textArea_, EM_SETSEL, 0, -1);
      break;
    case 'D': ClickIfEnabled(clearButton_); break;
    case 'O': ClickIfEnabled(loadButton_); break;
    case 'R': ClickIfEnabled(convertButton_); break;
    case 'S': ClickIfEnabled(saveButton_); break;
  }
}

void MainWindow::OnSystemCommand(WPARAM command) {
  // The two items the window adds to its system menu. Their identifiers differ only in the four
  // low bits that the system's own commands leave to it, so the whole command is compared; the
  // system's own commands go on to the system either way.
  if (command == CmdHelp) {
    HelpBox();
    TrimWorkingSet();
  } else if (command == CmdAbout) {
    AboutBox();
    TrimWorkingSet();
  }
}

void MainWindow::HelpBox() { dialogs_.Tell(hwnd(), HelpText(), ui::MessageIcon::kInformation); }

void MainWindow::AboutBox() { dialogs_.Tell(hwnd(), AboutText(), ui::MessageIcon::kInformation); }

}  // namespace ty
