#pragma once
// The three private-profile operations the settings file is read and written with, as an
// interface: the program implements it with the Windows functions on the real TY.ini, the
// portable code (tests, the batch tool) with an in-memory INI document (core/ini_text.h). The
// value rules of the Windows readers are here too, so that both implementations agree on them.
//
// All texts are bytes of the ANSI code page (1251); nothing is converted.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace ty {

// GetPrivateProfileString is called with a 4096-byte buffer, so a value comes back with at most
// this many bytes.
inline constexpr size_t kProfileStringLimit = 4095;

class Profile {
 public:
  virtual ~Profile() = default;

  // As GetPrivateProfileIntA: the key's value read as ProfileIntFromValue reads it, or fallback
  // when the section or the key is absent.
  virtual int32_t ReadInt(std::string_view section, std::string_view key, int32_t fallback) const = 0;

  // As GetPrivateProfileStringA with a 4096-byte buffer: the key's value read as
  // ProfileStringFromValue reads it, or fallback, byte for byte, when the section or the key is
  // absent. A key whose value is empty is present and reads as the empty text.
  //
  // The Windows function trims trailing blanks off the default it is given, and it cannot tell
  // "key=" from an absent key by its result. An implementation over it can still keep this
  // contract: ask with a default that no trimmed value can equal on its own (for example "\x01"),
  // and only when exactly that comes back, ask again with a second one ("\x02") to tell a stored
  // "\x01" from an absent key.
  virtual std::string ReadString(std::string_view section, std::string_view key,
                                 std::string_view fallback) const = 0;

  // As WritePrivateProfileStringA with a non-null value: the key is updated in place or added to
  // its section, the section added at the end when it is missing; an empty value keeps the key.
  // Failures are not reported: a settings file that cannot be written is not an error the
  // program tells anyone about.
  virtual void WriteString(std::string_view section, std::string_view key, std::string_view value) = 0;
};

// The bytes the profile readers trim off both ends of a line, a name and a value. Wider than
// space and tab on purpose: the set Windows itself trims has varied, and a writer that protects
// every byte of this set is safe with all of them.
bool IsProfileBlank(unsigned char byte);

// The text GetPrivateProfileString gives for a value as it stands after the equals sign (already
// trimmed): up to a NUL byte, without one pair of enclosing quotes (both '"' or both '\''; a
// lone quote stays), cut to kProfileStringLimit bytes.
std::string ProfileStringFromValue(std::string_view value);

// The number GetPrivateProfileInt gives for such a value: the text as ProfileStringFromValue
// gives it; fallback when that is empty; otherwise, after any bytes up to and including the
// space, an optional sign and an optional base prefix "0x", "0o" or "0b", the digits of that
// base (decimal without a prefix) up to the first other byte, accumulated modulo 2^32 and
// negated for "-". Text without digits ("abc", "-", "x1") gives 0, not fallback.
int32_t ProfileIntFromValue(std::string_view value, int32_t fallback);

}  // namespace ty
