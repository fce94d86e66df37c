#pragma once
// The settings file on disk, through the Windows private-profile functions. The path is wide,
// so a folder whose name the ANSI code page cannot spell still finds its TY.ini; values travel
// as bytes of the ANSI code page, converted through it both ways, so the file holds the same
// bytes the ANSI functions would write.

#include <string>

#include "core/profile.h"

namespace ty {

class ProfileFile final : public Profile {
 public:
  explicit ProfileFile(std::wstring path) : path_(std::move(path)) {}

  int32_t ReadInt(std::string_view section, std::string_view key, int32_t fallback) const override;
  std::string ReadString(std::string_view section, std::string_view key, std::string_view fallback) const override;
  void WriteString(std::string_view section, std::string_view key, std::string_view value) override;

 private:
  std::wstring path_;
};

}  // namespace ty
