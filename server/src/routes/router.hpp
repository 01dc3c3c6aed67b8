#pragma once
// Maps method and path to a handler, and tells the HTTP session how to read the body.
#include <string>
#include <vector>

#include "app.hpp"
#include "request.hpp"

namespace brisel {

enum class BodyKind { json, frame, upload };

struct RoutePlan {
    BodyKind body = BodyKind::json;
    bool needs_invite = true;  // false for /health and the web content
    bool needs_session = true; // false for the public addresses: health, sign-in, history, web content
    bool websocket = false;    // the control WebSocket
    bool hash_upload = false;  // game packages get a SHA-256 while they stream in
};

RoutePlan plan_route(const std::string& method, const std::vector<std::string>& segments);
// Answers through `reply` exactly once; refusals become JSON errors.
void handle_request(App& app, Request& req, const Reply& reply);
// The byte limit of a body kind.
std::uint64_t body_limit(const App& app, BodyKind kind);

}  // namespace brisel
