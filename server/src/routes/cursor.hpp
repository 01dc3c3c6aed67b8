#pragma once
#include <cstdint>

#include "request.hpp"

namespace brisel {
// The `after` query of polled lists: missing or empty means 0; negative reads as 0.
std::int64_t after_cursor(const Request& req);
}
