#include "tests/win/ini_lines.h"

#include <cstdint>

#include "tests/win/files.h"

namespace ty::testing {

std::vector<std::string> SettingsLines(const std::wstring& path) {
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

std::vector<std::string> FirstRunIniLines() {
  std::vector<std::string> lines = {
      "[WINDOWS]",       "StayOnTop=0",     "TranspValue=255", "[QUESTIONS]",
      "ShowDelImage=0",  "ShowStartConv=0", "ShowStopConv=0",  "ShowAfterConv=0",
      "ShowFullExit=0",  "[MESSAGES]",      "SetFlashWin=0",   "[OTHER]",
      "SetFocAftConv=0", "ShowParWinErr=0", "[COLORS]",        "Colors_Numb=0",
  };
  for (int n = 1; n <= 50; ++n) {
    const std::string color = n == 2 ? "16777215" : "0";
    const std::string symbol = n == 1 ? "\xA7" : n == 2 ? "_" : "";
    lines.push_back("Color[" + std::to_string(n) + "].Color=" + color);
    lines.push_back("Color[" + std::to_string(n) + "].Symbol=" + symbol);
  }
  for (const char* line : {"[IMAGERAR]", "Rar=0", "Hor=0", "Hor_Numb=0", "Ver=0", "Ver_Numb=0"}) {
    lines.push_back(line);
  }
  return lines;
}

}  // namespace ty::testing
