#pragma once
// The one JSON reader for everything a client sends (request bodies, WebSocket messages).
// It refuses what would let one client hurt the server: nesting deeper than a bound (copying
// and printing nested values recurse), objects with too many members, and members given
// twice (so no reader can see another value than the one checked). It runs in time linear in
// the text and stops at the first fault, before anything is copied.
#include <cstddef>
#include <string_view>

#include "response.hpp"

namespace brisel {

struct JsonLimits {
    std::size_t max_depth = 64;     // an object or array counts one level; scalars none
    std::size_t max_members = 1000; // members of any one object
};

enum class JsonFault { none, syntax, too_deep, too_many_members, duplicate_member };

struct StrictJson {
    ojson value;                      // null unless `fault` is none
    JsonFault fault = JsonFault::none;
    bool ok() const { return fault == JsonFault::none; }
};

// Never throws for bad input: the fault says what was wrong.
StrictJson parse_strict_json(std::string_view text, const JsonLimits& limits);

}  // namespace brisel
