#pragma once
// TY.ini as the tests read and write it beside the program.

#include <cstddef>
#include <string>
#include <vector>

namespace ty::testing {

// Every setting the program keeps: what a written TY.ini holds.
inline constexpr size_t kSettingsKeyCount = 116;

// A settings file that only switches on the question before the exit.
inline constexpr char kFullExitQuestionOn[] = "[QUESTIONS]\r\nShowFullExit=1\r\n";

// The "key=value" lines of a settings file, in order, as "SECTION/key=value".
std::vector<std::string> SettingsLines(const std::wstring& path);

// The lines of the settings file that TY.ini holds for a first run: the six sections and their
// 116 keys in the order the program writes them, every value at its default.
std::vector<std::string> FirstRunIniLines();

}  // namespace ty::testing
