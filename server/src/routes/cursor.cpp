#include "routes/cursor.hpp"

#include <stdexcept>

namespace brisel {

std::int64_t after_cursor(const Request& req) {
    auto it = req.query.find("after");
    if (it == req.query.end() || it->second.empty()) return 0;
    try {
        std::size_t pos = 0;
        long long v = std::stoll(it->second, &pos);
        if (pos != it->second.size()) throw std::invalid_argument("after");
        return v < 0 ? 0 : v;
    } catch (const std::exception&) {
        throw HttpError(400, "Invalid after: expected a whole number.");
    }
}

}  // namespace brisel
