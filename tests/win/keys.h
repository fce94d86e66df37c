#pragma once
// The one way the tests type: real keyboard input (SendInput), which goes to the focused window
// of the foreground window, with the scan code and the extended-key flag a real keyboard gives.

#include <windows.h>

#include <initializer_list>
#include <string>
#include <vector>

namespace ty::testing {

// The Enter key of the numeric pad: VK_RETURN with the extended-key flag.
inline constexpr WORD kNumpadEnter = 0x0100 | VK_RETURN;

// True for the keys a keyboard sends with the extended-key flag: the arrows, Home, End, Insert,
// Delete, Page Up and Down, right Ctrl and Alt, the numeric pad's Enter and Divide, and the
// Windows, menu, Num Lock, Print Screen and Break keys.
bool IsExtendedKey(WORD vk);

// One key event.
INPUT KeyInput(WORD vk, bool up);

// A chord: the modifiers are pressed in order, the key is pressed and released, and the modifiers
// are released in reverse order.
struct Keys {
  std::vector<WORD> held;
  WORD key = 0;
};

std::string KeyName(WORD vk);
std::string KeysName(const Keys& keys);
std::vector<INPUT> ChordInputs(const Keys& keys);

// Presses one chord after the other, as one piece of input; false when the system took less.
bool PressKeys(const std::vector<Keys>& chords);
inline bool PressKeys(const Keys& keys) { return PressKeys(std::vector<Keys>{keys}); }
// Presses and releases a key while the modifiers are held down.
inline bool PressKey(WORD vk, std::initializer_list<WORD> modifiers = {}) {
  return PressKeys(Keys{std::vector<WORD>(modifiers), vk});
}

// Caps Lock as this thread's key state has it: for a thread that takes the keyboard input, as of
// the last key message it took; for any other, as the system's keyboard has it now.
bool CapsLockIsOn();
void PressCapsLock();

// Types text character by character (KEYEVENTF_UNICODE), each as a press and a release.
void TypeText(const std::wstring& text);

}  // namespace ty::testing
