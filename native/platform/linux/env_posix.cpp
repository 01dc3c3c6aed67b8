#include "native/platform/env.hpp"

#include <cstdlib>

namespace brisel::platform {

std::optional<std::string> processEnv(const char* name) {
  const char* value = std::getenv(name);
  if (!value) return std::nullopt;
  std::string text(value);
  if (!isValidUtf8(text)) return std::nullopt;
  return text;
}

}  // namespace brisel::platform
