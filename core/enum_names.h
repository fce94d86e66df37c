#pragma once
// Enumerations that the command line and the files name by words: one table of (value, name) rows
// serves both directions, so that a name and its value cannot drift apart.

#include <cstddef>
#include <optional>
#include <string_view>

namespace ty {

template <typename Enum>
struct EnumName {
  Enum value;
  std::string_view name;
};

// The value the table names `name`; nothing for a name it does not hold.
template <typename Enum, size_t N>
constexpr std::optional<Enum> ValueNamed(const EnumName<Enum> (&table)[N], std::string_view name) {
  for (const EnumName<Enum>& row : table) {
    if (row.name == name) return row.value;
  }
  return std::nullopt;
}

// The name the table gives `value`; empty for a value it does not hold.
template <typename Enum, size_t N>
constexpr std::string_view NameOf(const EnumName<Enum> (&table)[N], Enum value) {
  for (const EnumName<Enum>& row : table) {
    if (row.value == value) return row.name;
  }
  return {};
}

}  // namespace ty
