#pragma once
// Environment lookups. A lookup answers nothing for a variable that is unset or not valid text.
#include <functional>
#include <optional>
#include <string>

namespace brisel::platform {

using EnvLookup = std::function<std::optional<std::string>(const char* name)>;

// The process environment; values that are not valid UTF-8 count as unset.
std::optional<std::string> processEnv(const char* name);

bool isValidUtf8(const std::string& text);

}  // namespace brisel::platform
