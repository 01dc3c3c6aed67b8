// Heartbeats, friend lists and friend requests.
#include "names.hpp"
#include "routes/acting_user.hpp"
#include "routes/handlers.hpp"
#include "text.hpp"

namespace brisel {
namespace {

std::optional<std::string> avatar_value(const ojson& body) {
    std::string a = text_member(body, "avatar", false);
    if (a.empty() || a.size() > 32) return std::nullopt;
    for (char c : a)
        if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_')) return std::nullopt;
    return a;
}

std::optional<std::string> ip_value(const ojson& body) {
    std::string ip = text_member(body, "tailscale_ip", false);
    if (ip.empty() || ip.size() > 64) return std::nullopt;
    for (char c : ip)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F') || c == '.' || c == ':'))
            return std::nullopt;
    return ip;
}

ojson request_json(const FriendRequest& r) {
    ojson o = ojson::object();
    o["from"] = r.from;
    o["to"] = r.to;
    return o;
}

}  // namespace

void heartbeat(App& app, Request& req, const Reply& reply) {
    ojson body = parse_body_object(req);
    std::string name = require_self(req, name_member(body, "name"));
    auto avatar = avatar_value(body);
    auto ip = ip_value(body);
    // `os_user` is not kept: nothing reads it back and it is personal.
    if (!app.accounts.heartbeat(name, avatar, ip, static_cast<std::int64_t>(now_seconds())))
        throw HttpError(404, "Unknown user.");
    ojson out = ojson::object();
    out["last_seen"] = static_cast<std::int64_t>(now_seconds());
    reply(Response::ok(out));
}

void friends_list(App& app, Request& req, const Reply& reply) {
    std::string name = require_self(req, name_value(req.segments[2]));
    ojson out = ojson::object();
    out["friends"] = app.accounts.friends_of(name);
    reply(Response::json(200, out));
}

void friend_requests(App& app, Request& req, const Reply& reply) {
    std::string name = require_self(req, name_value(req.segments[2]));
    std::string direction = req.query.count("direction") ? req.query.at("direction") : "incoming";
    if (direction != "incoming" && direction != "outgoing")
        throw HttpError(400, "Unknown direction: use incoming or outgoing.");
    ojson list = ojson::array();
    for (const auto& r : app.accounts.requests(name, direction == "incoming")) list.push_back(request_json(r));
    ojson out = ojson::object();
    out["requests"] = std::move(list);
    reply(Response::json(200, out));
}

void friend_request(App& app, Request& req, const Reply& reply) {
    ojson body = parse_body_object(req);
    std::string from = require_self(req, name_member(body, "from"));
    std::string to = name_member(body, "to");
    switch (app.accounts.request(from, to)) {
        case RequestOutcome::to_self: throw HttpError(400, "You can't add yourself.");
        case RequestOutcome::unknown_user:
            if (!app.accounts.user_exists(from)) throw HttpError(404, "Unknown user.");
            throw HttpError(404, "No user named @" + to + ".");
        case RequestOutcome::already_friends: throw HttpError(409, "You are already friends with @" + to + ".");
        case RequestOutcome::duplicate: throw HttpError(409, "You already sent @" + to + " a request.");
        case RequestOutcome::became_friends: {
            ojson out = ojson::object();
            out["request"] = request_json({from, to});
            out["friends"] = true;
            reply(Response::ok(out));
            return;
        }
        case RequestOutcome::sent: break;
    }
    ojson out = ojson::object();
    out["request"] = request_json({from, to});
    reply(Response::ok(out));
}

void friend_respond(App& app, Request& req, const Reply& reply) {
    ojson body = parse_body_object(req);
    std::string from = name_member(body, "from");
    // The one who answers is the one asked.
    std::string to = require_self(req, name_member(body, "to"));
    bool accept = flag_member(body, "accept");
    if (app.accounts.respond(from, to, accept) == RespondOutcome::no_request)
        throw HttpError(404, "No friend request from @" + from + ".");
    ojson out = ojson::object();
    out["accepted"] = accept;
    reply(Response::ok(out));
}

}  // namespace brisel
