#pragma once
// What the keyboard, menu and exit tests share: the help and about texts as a user must read them,
// real key presses, the icon a message box shows, TY.ini as it lies on the disk, and pictures whose
// conversion is known or takes a while.

#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "core/image.h"
#include "tests/support/bmp_writer.h"
#include "tests/win/driver.h"
#include "tests/win/keys.h"
#include "tests/win/main_window_view.h"
#include "tests/win/pictures.h"

// Its own namespace: other tests' support headers use the same short names for helpers of other
// shapes.
namespace ty::testing::keyboard {

// ---- The texts of the help and about boxes ----

inline const std::vector<std::wstring>& ExpectedHelpLines() {
  static const std::vector<std::wstring> lines = {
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
  return lines;
}

// The about box of a build with the default site, author and addresses.
inline const std::vector<std::wstring>& ExpectedAboutLines() {
  static const std::vector<std::wstring> lines = {
      L"",
      L"",
      L"Сайт программы: tessary.example.",
      L"Автор программы: Tessary project.",
      L"E-Mail: tessary@example.org или",
      L"support@example.org.",
  };
  return lines;
}

// Lines joined by a single carriage return each, nothing after the last.
inline std::wstring JoinedByCr(const std::vector<std::wstring>& lines) {
  std::wstring text;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (i > 0) text += L'\r';
    text += lines[i];
  }
  return text;
}

inline std::wstring ExpectedHelpText() { return JoinedByCr(ExpectedHelpLines()); }
inline std::wstring ExpectedAboutText() { return JoinedByCr(ExpectedAboutLines()); }

// The whole caption or static text of a window of any process, however long, without sending it
// a message.
inline std::wstring FullWindowText(HWND hwnd) {
  std::wstring text(8192, L'\0');
  const int n = InternalGetWindowText(hwnd, text.data(), static_cast<int>(text.size()));
  text.resize(n > 0 ? static_cast<size_t>(n) : 0);
  return text;
}

// The text of a message box, whole.
inline std::wstring FullMessageBoxText(HWND box) {
  return FullWindowText(FindDescendantById(box, 0xFFFF, L"Static"));
}

// Caps Lock as this thread's key state has it: for a thread that takes the keyboard input, as of
// the last key message it took; for any other, as the system's keyboard has it now.
inline bool CapsLockIsOn() { return (GetKeyState(VK_CAPITAL) & 1) != 0; }

inline void PressCapsLock() { PressKeys(Keys{{}, VK_CAPITAL}); }

// ---- The icon of a message box, as it shows on the screen ----

enum class BoxIcon { kNone, kError, kQuestion, kWarning, kInformation };

inline const char* BoxIconName(BoxIcon icon) {
  switch (icon) {
    case BoxIcon::kError:
      return "error";
    case BoxIcon::kQuestion:
      return "question";
    case BoxIcon::kWarning:
      return "warning";
    case BoxIcon::kInformation:
      return "information";
    case BoxIcon::kNone:
      break;
  }
  return "none";
}

inline std::ostream& operator<<(std::ostream& out, BoxIcon icon) { return out << BoxIconName(icon); }

// The pixels of a system icon drawn at the size of the rectangle over a plain background.
inline std::vector<COLORREF> DrawnIcon(LPCWSTR which, int width, int height, COLORREF background) {
  BITMAPINFO bi{};
  bi.bmiHeader.biSize = sizeof bi.bmiHeader;
  bi.bmiHeader.biWidth = width;
  bi.bmiHeader.biHeight = -height;
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 32;
  bi.bmiHeader.biCompression = BI_RGB;
  std::vector<COLORREF> pixels;
  HDC screen = GetDC(nullptr);
  HDC memory = CreateCompatibleDC(screen);
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(screen, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (bitmap && bits) {
    HGDIOBJ old = SelectObject(memory, bitmap);
    HBRUSH brush = CreateSolidBrush(background);
    RECT all{0, 0, width, height};
    FillRect(memory, &all, brush);
    DeleteObject(brush);
    DrawIconEx(memory, 0, 0, LoadIconW(nullptr, which), width, height, 0, nullptr, DI_NORMAL);
    GdiFlush();
    const auto* p = static_cast<const uint32_t*>(bits);
    for (size_t i = 0; i < static_cast<size_t>(width) * static_cast<size_t>(height); ++i) {
      pixels.push_back(RGB((p[i] >> 16) & 0xFF, (p[i] >> 8) & 0xFF, p[i] & 0xFF));
    }
    SelectObject(memory, old);
  }
  if (bitmap) DeleteObject(bitmap);
  DeleteDC(memory);
  ReleaseDC(nullptr, screen);
  return pixels;
}

// Which of the four message-box icons the box shows, compared pixel by pixel on the screen; none
// when it has no icon or none of them showed within the timeout.
inline BoxIcon ShownIcon(HWND box, DWORD timeoutMs = 3000) {
  HWND iconStatic = nullptr;
  for (HWND child = GetWindow(box, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    if (lstrcmpiW(ClassName(child).c_str(), L"Static") == 0 && IsWindowVisible(child) &&
        (GetWindowLongW(child, GWL_STYLE) & SS_TYPEMASK) == SS_ICON) {
      iconStatic = child;
    }
  }
  if (!iconStatic) return BoxIcon::kNone;
  const struct {
    BoxIcon icon;
    LPCWSTR id;
  } candidates[] = {{BoxIcon::kError, IDI_ERROR},
                    {BoxIcon::kQuestion, IDI_QUESTION},
                    {BoxIcon::kWarning, IDI_WARNING},
                    {BoxIcon::kInformation, IDI_INFORMATION}};
  BoxIcon shown = BoxIcon::kNone;
  WaitUntil(
      [&] {
        const RECT at = ScreenRect(iconStatic);
        const std::vector<COLORREF> screen = CaptureScreen(at);
        if (screen.empty()) return false;
        for (const auto& candidate : candidates) {
          if (DrawnIcon(candidate.id, Width(at), Height(at), screen.front()) == screen) {
            shown = candidate.icon;
            return true;
          }
        }
        return false;
      },
      timeoutMs);
  return shown;
}

// ---- TY.ini on the disk ----

// A file as it lies on the disk: absent, or its bytes and its last write time.
struct FileState {
  bool exists = false;
  std::vector<uint8_t> bytes;
  FILETIME written{};

  static FileState Of(const std::wstring& path) {
    FileState state;
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return state;
    state.exists = true;
    GetFileTime(file, nullptr, nullptr, &state.written);
    LARGE_INTEGER size{};
    GetFileSizeEx(file, &size);
    state.bytes.resize(static_cast<size_t>(size.QuadPart));
    DWORD read = 0;
    if (!state.bytes.empty())
      ReadFile(file, state.bytes.data(), static_cast<DWORD>(state.bytes.size()), &read, nullptr);
    state.bytes.resize(read);
    CloseHandle(file);
    return state;
  }

  bool operator==(const FileState& o) const {
    return exists == o.exists && bytes == o.bytes && CompareFileTime(&written, &o.written) == 0;
  }
  bool operator!=(const FileState& o) const { return !(*this == o); }
};

inline std::ostream& operator<<(std::ostream& out, const FileState& state) {
  if (!state.exists) return out << "{absent}";
  return out << "{" << state.bytes.size() << " bytes, written at " << state.written.dwHighDateTime << ":"
             << state.written.dwLowDateTime << "}";
}

// The "key=value" lines of a settings file, in order, as "SECTION/key=value".
inline std::vector<std::string> SettingsLines(const std::wstring& path) {
  const FileState state = FileState::Of(path);
  std::vector<std::string> lines;
  std::string section;
  std::string line;
  auto take = [&] {
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
    if (!line.empty() && line.front() == '[') {
      section = line.substr(1, line.find(']') - 1);
    } else if (line.find('=') != std::string::npos) {
      lines.push_back(section + "/" + line);
    }
    line.clear();
  };
  for (uint8_t byte : state.bytes) {
    if (byte == '\n') {
      take();
    } else {
      line += static_cast<char>(byte);
    }
  }
  take();
  return lines;
}

inline bool Contains(const std::vector<std::string>& lines, const std::string& line) {
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// Every setting the program keeps: what a written TY.ini holds.
inline constexpr size_t kSettingsKeyCount = 116;

inline std::vector<uint8_t> Bytes(const std::string& text) {
  return std::vector<uint8_t>(text.begin(), text.end());
}

// A settings file that only switches on the question before the exit.
inline const char kFullExitQuestionOn[] = "[QUESTIONS]\r\nShowFullExit=1\r\n";

// ---- Pictures ----

// Black and white columns, both colours of the default palette: row after row of "§_§_...".
inline Image StripesPicture(int width, int height) {
  Image image;
  image.width = width;
  image.height = height;
  image.pixels.resize(static_cast<size_t>(width) * static_cast<size_t>(height));
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) image.Row(y)[x] = x % 2 == 0 ? Rgb(0, 0, 0) : Rgb(255, 255, 255);
  }
  return image;
}

// The text the default palette makes of StripesPicture, as the text area shows it.
inline std::wstring StripesText(int width, int height) {
  std::wstring row;
  for (int x = 0; x < width; ++x) row += x % 2 == 0 ? L'\u00A7' : L'_';
  std::wstring text;
  for (int y = 0; y < height; ++y) {
    if (y > 0) text += L"\r\n";
    text += row;
  }
  return text;
}

// A picture whose conversion takes a good second, so that keys pressed right after the start of a
// run reach the program while it still runs: red, a colour of no entry of the default palette, so
// that its text stays small (empty rows only). One bit a pixel keeps the file small.
inline std::wstring WriteLongRunPicture(const TempFolder& folder) {
  const uint32_t red = Rgb(255, 0, 0);
  return ty::testing::WriteLongRunPicture(folder.File(L"long-run.bmp"), red, red);
}

}  // namespace ty::testing::keyboard
