#pragma once
#include <string>
#include <string_view>

namespace brisel::net {

// Keeps A-Z, a-z, 0-9, "-", ".", "_", "~"; every other byte becomes "%" and two upper-case
// hexadecimal digits. Used for native path parts and query values.
std::string percentEncode(std::string_view text);

}  // namespace brisel::net
