#pragma once
// One parsed request as the routes see it (no Beast types here, so routes compile fast).
#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "response.hpp"
#include "strict_json.hpp"
#include "text.hpp"

namespace brisel {

// A streamed upload, already on disk in the data folder's temp area.
struct UploadedBody {
    std::string temp_path;
    std::uint64_t size = 0;
    std::string sha256_hex;
};

struct Request {
    std::string method;                 // "GET", "POST", ...
    std::string path;                   // raw path, without the query
    std::vector<std::string> segments;  // decoded path segments
    Query query;
    std::string body;
    std::string range;                  // "Range" header
    std::optional<UploadedBody> upload;
    JsonLimits json_limits;             // the server's bounds for JSON bodies
    std::string peer;                   // the client's address, for limits per address
    // The sign-in session the request carried and its user. Both empty only when the server
    // runs with --open-protocol and the client sent none: acting names are then not checked.
    std::string session_token;
    std::string session_user;
};

// Called exactly once with the answer, from any thread.
using Reply = std::function<void(Response)>;

// Thrown by handlers for a refusal; the router answers it as {"ok":false,"error":...}.
struct HttpError : std::runtime_error {
    int status;
    HttpError(int s, const std::string& text) : std::runtime_error(text), status(s) {}
};

// Strict JSON body reading (parse_strict_json within the request's limits): an object, with
// typed members. Refusals are HttpError 400 with a text the client shows.
ojson parse_body_object(const Request& req);
// The refusal text of a JSON fault (syntax, depth, members, duplicates).
const char* json_fault_text(JsonFault fault);
std::string text_member(const ojson& body, const char* key, bool required = true);
bool flag_member(const ojson& body, const char* key);  // missing means false
std::int64_t integer_member(const ojson& body, const char* key, bool required = true);
// The user name in `key`, trimmed and lower-cased, refused unless valid.
std::string name_member(const ojson& body, const char* key);
std::string name_value(const std::string& raw);
// The query parameter `key`; empty when the query has none.
std::string query_value(const Request& req, const char* key);

}  // namespace brisel
