#include "core/profile.h"

namespace ty {

namespace {

// The value of a digit in bases up to 16, or 16 for a byte that is no digit at all.
uint32_t DigitValue(unsigned char byte) {
  if (byte >= '0' && byte <= '9') return byte - '0';
  if (byte >= 'a' && byte <= 'f') return byte - 'a' + 10;
  if (byte >= 'A' && byte <= 'F') return byte - 'A' + 10;
  return 16;
}

int32_t FromUnsigned(uint32_t value) {
  // Two's complement by arithmetic, so the conversion does not depend on the compiler.
  return value <= 0x7FFFFFFFu ? static_cast<int32_t>(value) : -static_cast<int32_t>(~value) - 1;
}

}  // namespace

bool IsProfileBlank(unsigned char byte) {
  // Tab, line feed, vertical tab, form feed, carriage return, the DOS end-of-file mark, space.
  return (byte >= 0x09 && byte <= 0x0D) || byte == 0x1A || byte == ' ';
}

std::string ProfileStringFromValue(std::string_view value) {
  value = value.substr(0, value.find('\0'));
  if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front()) {
    value = value.substr(1, value.size() - 2);
  }
  return std::string(value.substr(0, kProfileStringLimit));
}

int32_t ProfileIntFromValue(std::string_view value, int32_t fallback) {
  const std::string text = ProfileStringFromValue(value);
  if (text.empty()) return fallback;

  size_t i = 0;
  // Every control byte counts as white space here, not only the blanks the reader trims.
  while (i < text.size() && static_cast<unsigned char>(text[i]) <= ' ') ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) {
    negative = text[i] == '-';
    ++i;
  }
  uint32_t base = 10;
  if (i + 1 < text.size() && text[i] == '0') {
    switch (text[i + 1]) {
      case 'x':
        base = 16;
        break;
      case 'o':
        base = 8;
        break;
      case 'b':
        base = 2;
        break;
      default:
        break;
    }
    if (base != 10) i += 2;
  }
  uint32_t number = 0;
  for (; i < text.size(); ++i) {
    const uint32_t digit = DigitValue(static_cast<unsigned char>(text[i]));
    if (digit >= base) break;
    number = number * base + digit;  // unsigned: wraps modulo 2^32 as the Windows reader does
  }
  if (negative) number = 0u - number;
  return FromUnsigned(number);
}

}  // namespace ty
