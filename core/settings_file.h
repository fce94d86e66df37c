#pragma once
// TY.ini, the program's only persistent state: the window options and the conversion settings,
// read at start-up and written at exit, key by key, through a Profile (core/profile.h).
//
// One walk over the file's sections and keys (settings_file.cpp) is the only place that knows
// their names, their order and their encodings; reading and writing both go through it, so the
// two can never disagree. A first run writes all 116 keys in the walk's order into an empty file:
// the window options, the questions, the messages, the other switches, the colour count and the
// palette, then the compression.
//
// Both windows share StayOnTop and TranspValue; the file holds one value of each, which the
// window side applies to the main window and the settings window alike. Each key is visited
// once: a second visit on the settings window's behalf would read the same key with the same
// default, or write the same value again, and change nothing.
//
// Encodings:
//   - switches are written "1" or "0" and read as integers, any non-zero value being on
//     ("StayOnTop=7" reads as on and is written back as "1");
//   - TranspValue and the three list indexes are written in decimal with a "-" when negative;
//   - a colour is written as the decimal of its 32-bit value (white is "16777215");
//   - integers are read as GetPrivateProfileInt reads them (ProfileIntFromValue);
//   - a symbol is written as it is, unless the profile readers would change it on the way back
//     (see SymbolProfileValue); an empty symbol is written as an empty value, never deleted.
// A key the file lacks leaves its value as it was: every read passes the current value as the
// default. Values are otherwise taken as they come, except the three list indexes (the colour
// count and the two compression factors): one outside its list becomes 0, the first item of the
// list (ListIndexOrFirst), because a list always has a selected item, and is written back as "0"
// at the next exit.

#include <cstdint>
#include <string>
#include <string_view>

#include "core/profile.h"
#include "core/settings_model.h"

namespace ty {

inline constexpr char kSettingsFileName[] = "TY.ini";
inline constexpr int kSettingsKeyCount = 116;

// The options that only the settings file changes. All switches are off until the file turns
// them on.
struct AppOptions {
  bool StayOnTop = false;  // both windows topmost
  // Both windows' transparency. Only the low byte takes effect (see TranspAlpha); the whole value
  // is kept and written back, so "TranspValue=511" stays 511 in the file.
  int32_t TranspValue = 255;
  bool ShowDelImage = false;   // ask before clearing the picture
  bool ShowStartConv = false;  // ask before starting a conversion
  bool ShowStopConv = false;   // ask before stopping a conversion
  bool ShowAfterConv = false;  // report the end of a conversion
  bool ShowFullExit = false;   // ask before exiting while a picture is loaded
  bool SetFlashWin = false;    // flash the main window after a conversion when it is not in front
  bool SetFocAftConv = false;  // focus the text area after a conversion
  bool ShowParWinErr = false;  // open the settings window after the compression error
};

// Reads every key into options and settings; a key the file lacks leaves its value as it was.
void ReadSettings(const Profile& profile, AppOptions& options, ConversionSettings& settings);
// Writes every key from options and settings, which stay as they were: a list index outside its
// list is written as 0 without being changed.
void WriteSettings(Profile& profile, const AppOptions& options, const ConversionSettings& settings);

// "Color[n].Color" and "Color[n].Symbol" for the entry numbered n (1 ... 50, as the user sees it).
std::string ColorKey(int entryNumber);
std::string SymbolKey(int entryNumber);

// The value written for a symbol, so that GetPrivateProfileString gives the symbol back exactly:
//   - the symbol itself, in the common case;
//   - the symbol in double quotes when it starts or ends with a byte the readers trim (space, tab,
//     and for safety the other control blanks and the no-break space 0xA0) or starts with a quote
//     mark ('"' or '\''): the readers strip one pair of enclosing quotes, and only that pair;
//   - cut at its first CR, LF or NUL byte first: a value cannot span lines, and what came back
//     from a raw line break would be the part before it anyway. The symbol box is a single-line
//     edit control, so the program itself never holds such a symbol.
std::string SymbolProfileValue(std::string_view symbol);

// The constant opacity a TranspValue gives a window: its low byte, 255 being opaque (no layered
// style at all) and 0 fully transparent. No clamping: 256 is transparent, 511 opaque.
uint8_t TranspAlpha(int32_t transpValue);

}  // namespace ty
