#pragma once
// JSON text written straight into a string, byte for byte as the answers' JSON printing writes
// it (compact, UTF-8 kept as it is, control characters escaped, broken UTF-8 replaced), so the
// hottest answers can be built from database rows without a JSON tree in between.
#include <cstdint>
#include <string>
#include <string_view>

namespace brisel {

// Appends `s` as a quoted JSON string.
void append_json_string(std::string& out, std::string_view s);
// Appends a whole number.
void append_json_integer(std::string& out, std::int64_t v);
// True when `s` is well-formed UTF-8: no overlong forms, no surrogates, nothing past U+10FFFF.
bool strict_utf8(std::string_view s);

}  // namespace brisel
