#include "routes/router.hpp"

#include <cstdio>
#include <set>

#include "routes/handlers.hpp"

namespace brisel {
namespace {

using Handler = void (*)(App&, Request&, const Reply&);

const std::set<std::string>& api_prefixes() {
    static const std::set<std::string> p = {"health", "friends", "chat",      "files", "signal",
                                            "screen", "control", "controlws", "games", "update"};
    return p;
}

bool is_api(const std::vector<std::string>& s) { return !s.empty() && api_prefixes().count(s[0]) != 0; }

// Reachable before sign-in: the probe, signing in itself and the release history (whatever
// the method, so a wrong one is answered 405 rather than 401).
bool is_public(const std::vector<std::string>& s) {
    if (s.size() == 1 && s[0] == "health") return true;
    if (s.size() == 2 && s[0] == "friends" && s[1] == "register") return true;
    return s.size() == 2 && s[0] == "update" && s[1] == "history";
}

void health(App&, Request&, const Reply& reply) { reply(Response::ok()); }

// Finds the handler; `path_known` tells a wrong method (405) from an unknown path (404).
Handler find_handler(const std::string& m, const std::vector<std::string>& s, bool& path_known) {
    path_known = true;
    const std::size_t n = s.size();
    const bool get = m == "GET", post = m == "POST";
    const std::string& top = s[0];
    if (top == "health" && n == 1) return get ? health : nullptr;
    if (top == "friends" && n >= 2) {
        const std::string& op = s[1];
        if (n == 2 && op == "register") return post ? register_account : nullptr;
        if (n == 2 && op == "signout") return post ? sign_out : nullptr;
        if (n == 2 && op == "heartbeat") return post ? heartbeat : nullptr;
        if (n == 2 && op == "request") return post ? friend_request : nullptr;
        if (n == 2 && op == "respond") return post ? friend_respond : nullptr;
        if (n == 3 && op == "list") return get ? friends_list : nullptr;
        if (n == 3 && op == "requests") return get ? friend_requests : nullptr;
    }
    if (top == "chat") {
        if (n == 2) return get ? chat_read : post ? chat_send : nullptr;
        if (n == 3 && s[2] == "presence") return get ? chat_presence : nullptr;
        if (n == 3 && s[2] == "typing") return post ? chat_typing : nullptr;
        if (n == 3 && s[2] == "read") return post ? chat_mark_read : nullptr;
        if (n == 3 && s[2] == "delete") return post ? chat_delete : nullptr;
        if (n == 3 && s[2] == "clear") return post ? chat_clear : nullptr;
    }
    if (top == "files") {
        if (n == 2) return get ? files_state : post ? files_upload : nullptr;
        if (n == 3 && post) {
            if (s[2] == "leader") return files_leader;
            if (s[2] == "grant") return files_grant;
            if (s[2] == "delete") return files_delete;
            if (s[2] == "clear") return files_clear;
        }
        if (n == 3) return get ? files_download : nullptr;
    }
    if (top == "signal" && n == 3) return get ? signal_read : post ? signal_post : nullptr;
    if (top == "screen" && n == 3) return get ? screen_read : post ? screen_post : nullptr;
    if (top == "control" && n == 3) return get ? control_read : post ? control_post : nullptr;
    if (top == "games") {
        if (n == 2 && s[1] == "list") return get ? games_list : nullptr;
        if (n == 2 && s[1] == "publish") return post ? games_publish : nullptr;
        if (n == 3 && s[1] == "manifest") return get ? games_manifest : nullptr;
        if (n == 5 && s[1] == "package") return get ? games_package : nullptr;
    }
    if (top == "update" && n == 2 && s[1] == "history") return get ? update_history : nullptr;
    path_known = false;
    return nullptr;
}

}  // namespace

RoutePlan plan_route(const std::string& method, const std::vector<std::string>& s) {
    RoutePlan plan;
    if (!is_api(s)) {
        plan.needs_invite = false;  // the web content is public, like any web site
        plan.needs_session = false;
        return plan;
    }
    if (s[0] == "health") plan.needs_invite = false;
    plan.needs_session = !is_public(s);
    if (s[0] == "controlws") plan.websocket = true;
    if (method == "POST") {
        plan.hash_upload = s[0] == "games";
        if ((s[0] == "files" && s.size() == 2) || (s[0] == "games" && s.size() == 2 && s[1] == "publish"))
            plan.body = BodyKind::upload;
        else if (s[0] == "screen" && s.size() == 3)
            plan.body = BodyKind::frame;
    }
    return plan;
}

std::uint64_t body_limit(const App& app, BodyKind kind) {
    switch (kind) {
        case BodyKind::upload: return app.cfg.max_upload;
        case BodyKind::frame: return app.cfg.max_frame;
        case BodyKind::json: break;
    }
    return app.cfg.max_json_body;
}

void handle_request(App& app, Request& req, const Reply& reply) {
    try {
        if (!is_api(req.segments)) {
            if (req.method != "GET") throw HttpError(405, "Method not allowed.");
            serve_web(app, req, reply);
            return;
        }
        bool path_known = false;
        Handler h = find_handler(req.method, req.segments, path_known);
        if (!h) throw HttpError(path_known ? 405 : 404, path_known ? "Method not allowed." : "Not found.");
        h(app, req, reply);
    } catch (const HttpError& e) {
        reply(Response::error(e.status, e.what()));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "[server] %s %s failed: %s\n", req.method.c_str(), req.path.c_str(), e.what());
        reply(Response::error(500, "Server error."));
    }
}

}  // namespace brisel
