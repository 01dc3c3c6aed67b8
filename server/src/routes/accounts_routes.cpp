// POST /friends/register: create an account or sign in. Passwords are hashed off the I/O
// threads and never stored, logged or echoed.
#include <cstdio>

#include "password.hpp"
#include "routes/handlers.hpp"
#include "text.hpp"

namespace brisel {

void register_account(App& app, Request& req, const Reply& reply) {
    ojson body = parse_body_object(req);
    std::string name = name_member(body, "name");
    std::string password = text_member(body, "password");
    std::string mode = text_member(body, "mode", false);
    std::string display = text_member(body, "display", false);
    std::string role = text_member(body, "role", false);
    if (mode.empty()) mode = "signin";
    if (mode != "create" && mode != "signin") throw HttpError(400, "Unknown mode: use create or signin.");
    if (utf8_length(password) < 4) throw HttpError(400, "Password must be at least 4 characters.");
    if (password.size() > 1024) throw HttpError(400, "Password is too long.");
    if (display.empty() || utf8_length(display) > 64 || !valid_utf8(display)) display = name;
    // Only plain users are created here; a role is never granted by the client's say-so.
    role = "user";

    if (mode == "create") {
        if (app.accounts.user_exists(name)) throw HttpError(409, "That username is taken.");
        bool queued = app.run_hashing([&app, name, display, role, password, reply] {
            try {
                auto hash = hash_password(password);
                if (!hash) {
                    reply(Response::error(500, "Couldn't create the account."));
                    return;
                }
                if (app.accounts.create_user(name, display, role, *hash) == CreateUser::taken) {
                    reply(Response::error(409, "That username is taken."));
                    return;
                }
                std::fprintf(stderr, "[server] account created: %s\n", name.c_str());
                ojson out = ojson::object();
                out["name"] = name;
                out["created"] = true;
                out["session"] = app.sessions.open(name, now_seconds());
                reply(Response::ok(out));
            } catch (const std::exception& e) {
                std::fprintf(stderr, "[server] account creation failed: %s\n", e.what());
                reply(Response::error(500, "Server error."));
            }
        });
        if (!queued) throw HttpError(503, "Server busy, try again.");
        return;
    }

    // Refused before any hashing: guesses must not keep the hashing threads from real sign-ins.
    if (auto wait = app.sign_ins.begin(name, req.peer, now_seconds())) {
        Response r = Response::error(429, sign_in_wait_text(*wait));
        r.headers.push_back({"Retry-After", std::to_string(*wait)});
        reply(std::move(r));
        return;
    }
    auto stored = app.accounts.password_hash(name);
    bool queued = app.run_hashing([&app, stored, name, password, peer = req.peer, reply] {
        bool ok = false;
        if (stored) {
            ok = verify_password(*stored, password);
        } else {
            burn_verification(password);
        }
        app.sign_ins.finish(name, peer, ok ? SignInLimiter::Outcome::succeeded : SignInLimiter::Outcome::failed,
                            now_seconds());
        if (!ok) {
            reply(Response::error(401, "Wrong username or password."));
            return;
        }
        ojson out = ojson::object();
        out["name"] = name;
        out["session"] = app.sessions.open(name, now_seconds());
        reply(Response::ok(out));
    });
    if (!queued) {
        app.sign_ins.finish(name, req.peer, SignInLimiter::Outcome::abandoned, now_seconds());
        throw HttpError(503, "Server busy, try again.");
    }
}

}  // namespace brisel
