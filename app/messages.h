#pragma once
// What the main window says to the user in its message boxes and while a conversion runs, kept in
// one place so that the program's wording is read, reviewed and changed together.

namespace ty {

// Loading and clearing the picture.
inline constexpr wchar_t kLoadFailed[] = L"Файл повреждён или не является точечным изображением!";
// A picture whose header is sound but which is larger than the program can hold.
inline constexpr wchar_t kTooLarge[] = L"Изображение слишком велико!";
// Followed by the path and the system's reason, each on its own line.
inline constexpr wchar_t kCannotOpen[] = L"Не удалось открыть файл";
inline constexpr wchar_t kClearQuestion[] = L"Очистить изображение?";

// Converting and stopping.
inline constexpr wchar_t kConvertQuestion[] = L"Преобразовать изображение в текстовый вид?";
inline constexpr wchar_t kMisconfigured[] = L"Сглаживание настроено неправильно!";
// Shown in the text area while the text is made.
inline constexpr wchar_t kWaiting[] = L"Соблюдайте тишину! Идёт преобразование...";
inline constexpr wchar_t kFinished[] = L"Преобразование завершено!";
inline constexpr wchar_t kStopQuestion[] = L"Остановить преобразование?";

// Saving and leaving.
inline constexpr wchar_t kSaveFailed[] = L"Не удалось сохранить текст!";
inline constexpr wchar_t kExitQuestion[] = L"Выйти из программы?";

}  // namespace ty
