#include "tests/win/keys.h"

namespace ty::testing {

bool IsExtendedKey(WORD vk) {
  switch (vk) {
    case VK_LEFT:
    case VK_RIGHT:
    case VK_UP:
    case VK_DOWN:
    case VK_HOME:
    case VK_END:
    case VK_PRIOR:
    case VK_NEXT:
    case VK_INSERT:
    case VK_DELETE:
    case VK_RCONTROL:
    case VK_RMENU:
    case VK_DIVIDE:
    case VK_NUMLOCK:
    case VK_SNAPSHOT:
    case VK_CANCEL:
    case VK_LWIN:
    case VK_RWIN:
    case VK_APPS:
    case kNumpadEnter:
      return true;
  }
  return false;
}

INPUT KeyInput(WORD vk, bool up) {
  const WORD key = vk == kNumpadEnter ? WORD{VK_RETURN} : vk;
  INPUT input{};
  input.type = INPUT_KEYBOARD;
  input.ki.wVk = key;
  input.ki.wScan = static_cast<WORD>(MapVirtualKeyW(key, MAPVK_VK_TO_VSC));
  if (IsExtendedKey(vk)) input.ki.dwFlags |= KEYEVENTF_EXTENDEDKEY;
  if (up) input.ki.dwFlags |= KEYEVENTF_KEYUP;
  return input;
}

std::string KeyName(WORD vk) {
  switch (vk) {
    case VK_CONTROL: return "Ctrl";
    case VK_SHIFT: return "Shift";
    case VK_MENU: return "Alt";
    case VK_ESCAPE: return "Esc";
    case VK_SPACE: return "Space";
    case VK_TAB: return "Tab";
    case VK_CAPITAL: return "CapsLock";
    case VK_RETURN: return "Enter";
    case kNumpadEnter: return "NumpadEnter";
    case VK_BACK: return "Backspace";
    case VK_DELETE: return "Delete";
    case VK_HOME: return "Home";
    case VK_END: return "End";
  }
  if (vk >= VK_F1 && vk <= VK_F12) return "F" + std::to_string(vk - VK_F1 + 1);
  if ((vk >= 'A' && vk <= 'Z') || (vk >= '0' && vk <= '9')) return std::string(1, static_cast<char>(vk));
  return "key " + std::to_string(vk);
}

std::string KeysName(const Keys& keys) {
  std::string name;
  for (WORD vk : keys.held) name += KeyName(vk) + "+";
  return name + KeyName(keys.key);
}

std::vector<INPUT> ChordInputs(const Keys& keys) {
  std::vector<INPUT> inputs;
  for (WORD vk : keys.held) inputs.push_back(KeyInput(vk, false));
  inputs.push_back(KeyInput(keys.key, false));
  inputs.push_back(KeyInput(keys.key, true));
  for (auto vk = keys.held.rbegin(); vk != keys.held.rend(); ++vk) inputs.push_back(KeyInput(*vk, true));
  return inputs;
}

bool PressKeys(const std::vector<Keys>& chords) {
  std::vector<INPUT> inputs;
  for (const Keys& keys : chords) {
    const std::vector<INPUT> chord = ChordInputs(keys);
    inputs.insert(inputs.end(), chord.begin(), chord.end());
  }
  return SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT)) == inputs.size();
}

bool CapsLockIsOn() { return (GetKeyState(VK_CAPITAL) & 1) != 0; }

void PressCapsLock() { PressKeys(Keys{{}, VK_CAPITAL}); }

void TypeText(const std::wstring& text) {
  for (wchar_t ch : text) {
    INPUT input[2]{};
    for (INPUT& i : input) {
      i.type = INPUT_KEYBOARD;
      i.ki.wScan = ch;
      i.ki.dwFlags = KEYEVENTF_UNICODE;
    }
    input[1].ki.dwFlags |= KEYEVENTF_KEYUP;
    SendInput(2, input, sizeof input[0]);
  }
}

}  // namespace ty::testing
