#include "request.hpp"

#include <cmath>
#include <limits>

#include <cctype>

#include "names.hpp"

namespace brisel {

const char* json_fault_text(JsonFault fault) {
    switch (fault) {
        case JsonFault::too_deep: return "Request body is nested too deeply.";
        case JsonFault::too_many_members: return "Request body has too many members.";
        case JsonFault::duplicate_member: return "Request body has a member given twice.";
        case JsonFault::syntax:
        case JsonFault::none: break;
    }
    return "Invalid JSON.";
}

ojson parse_body_object(const Request& req) {
    StrictJson parsed = parse_strict_json(req.body, req.json_limits);
    if (!parsed.ok()) throw HttpError(400, json_fault_text(parsed.fault));
    if (!parsed.value.is_object()) throw HttpError(400, "Invalid JSON: expected an object.");
    return std::move(parsed.value);
}

std::string text_member(const ojson& body, const char* key, bool required) {
    auto it = body.find(key);
    if (it == body.end() || it->is_null()) {
        if (required) throw HttpError(400, std::string("Missing ") + key + ".");
        return {};
    }
    if (!it->is_string()) throw HttpError(400, std::string("Invalid ") + key + ": expected text.");
    return it->get<std::string>();
}

bool flag_member(const ojson& body, const char* key) {
    auto it = body.find(key);
    if (it == body.end() || it->is_null()) return false;
    if (!it->is_boolean()) throw HttpError(400, std::string("Invalid ") + key + ": expected true or false.");
    return it->get<bool>();
}

std::int64_t integer_member(const ojson& body, const char* key, bool required) {
    auto it = body.find(key);
    if (it == body.end() || it->is_null()) {
        if (required) throw HttpError(400, std::string("Missing ") + key + ".");
        return 0;
    }
    if (it->is_number_unsigned()) {
        // Above the largest signed value it would wrap to a negative id.
        auto u = it->get<std::uint64_t>();
        if (u <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return static_cast<std::int64_t>(u);
    } else if (it->is_number_integer()) {
        return it->get<std::int64_t>();
    } else if (it->is_number_float()) {
        // Casting a double outside the signed range is undefined: check the range first (2^63 is exact).
        double d = it->get<double>();
        if (d >= -9223372036854775808.0 && d < 9223372036854775808.0 && std::trunc(d) == d)
            return static_cast<std::int64_t>(d);
    }
    throw HttpError(400, std::string("Invalid ") + key + ": expected a whole number.");
}

std::string name_value(const std::string& raw) {
    std::size_t b = 0, e = raw.size();
    while (b < e && std::isspace(static_cast<unsigned char>(raw[b]))) ++b;
    while (e > b && std::isspace(static_cast<unsigned char>(raw[e - 1]))) --e;
    std::string name = raw.substr(b, e - b);
    for (auto& c : name)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (!valid_user_name(name)) throw HttpError(400, "Use only letters a-z, 2-32 characters.");
    return name;
}

std::string name_member(const ojson& body, const char* key) { return name_value(text_member(body, key)); }

std::string query_value(const Request& req, const char* key) {
    auto it = req.query.find(key);
    return it == req.query.end() ? std::string() : it->second;
}

}  // namespace brisel
