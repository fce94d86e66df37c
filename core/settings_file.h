#pragma once
// TY.ini, the program's only persistent state: the window options and the conversion settings,
// read at start-up and written at exit, key by key, through a Profile (core/profile.h).
//
// ExchangeSettings is the one place that knows the file's sections, keys, their order and their
// encodings; reading and writing both walk it, so the two can never disagree. Sections in the
// order visited: WINDOWS (StayOnTop, TranspValue), QUESTIONS (ShowDelImage, ShowStartConv,
// ShowStopConv, ShowAfterConv, ShowFullExit), MESSAGES (SetFlashWin), OTHER (SetFocAftConv,
// ShowParWinErr), COLORS (Colors_Numb, then Color[n].Color and Color[n].Symbol for n = 1 ... 50),
// IMAGERAR (Rar, Hor, Hor_Numb, Ver, Ver_Numb): 116 keys. A first run therefore writes them in
// exactly this order into an empty file.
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
// default. Values are otherwise taken as they come, except the list indexes: Colors_Numb outside
// 0 ... 48 and Hor_Numb or Ver_Numb outside 0 ... 7 become 0, the first item of the list, because a
// list always has a selected item (and is written back as "0" at the next exit).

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

enum class ExchangeDirection { kRead, kWrite };

// Reads every key into options and settings, or writes every key from them. Writing leaves
// options and settings as they were, apart from a list index outside its list, which is written,
// and left, as 0.
void ExchangeSettings(Profile& profile, ExchangeDirection direction, AppOptions& options,
                      ConversionSettings& settings);

void ReadSettings(const Profile& profile, AppOptions& options, ConversionSettings& settings);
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
