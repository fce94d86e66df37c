#include "tools/ty-convert/messages.h"

#include <cstdio>

namespace ty::tool {

std::string ErrorLine(const std::string& message) { return "ty-convert: " + message + "\n"; }

void Error(const std::string& message) {
  const std::string line = ErrorLine(message);
  std::fwrite(line.data(), 1, line.size(), stderr);
}

int UsageError(const std::string& message) {
  Error(message);
  std::fprintf(stderr, "Try 'ty-convert --help' for more information.\n");
  return 2;
}

}  // namespace ty::tool
