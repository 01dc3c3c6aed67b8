#pragma once
// The route handlers, one group per feature. Each answers through the reply exactly once
// (synchronously, or later from the blocking pool) or throws HttpError.
#include "app.hpp"
#include "request.hpp"

namespace brisel {

// accounts_routes.cpp
void register_account(App& app, Request& req, const Reply& reply);
// session_routes.cpp
void sign_out(App& app, Request& req, const Reply& reply);
// friends_routes.cpp
void heartbeat(App& app, Request& req, const Reply& reply);
void friends_list(App& app, Request& req, const Reply& reply);
void friend_requests(App& app, Request& req, const Reply& reply);
void friend_request(App& app, Request& req, const Reply& reply);
void friend_respond(App& app, Request& req, const Reply& reply);
// chat_routes.cpp
void chat_read(App& app, Request& req, const Reply& reply);
void chat_send(App& app, Request& req, const Reply& reply);
void chat_presence(App& app, Request& req, const Reply& reply);
void chat_typing(App& app, Request& req, const Reply& reply);
void chat_mark_read(App& app, Request& req, const Reply& reply);
void chat_delete(App& app, Request& req, const Reply& reply);
void chat_clear(App& app, Request& req, const Reply& reply);
// files_routes.cpp
void files_state(App& app, Request& req, const Reply& reply);
void files_upload(App& app, Request& req, const Reply& reply);
void files_leader(App& app, Request& req, const Reply& reply);
void files_grant(App& app, Request& req, const Reply& reply);
void files_delete(App& app, Request& req, const Reply& reply);
void files_clear(App& app, Request& req, const Reply& reply);
void files_download(App& app, Request& req, const Reply& reply);
// signal_routes.cpp
void signal_post(App& app, Request& req, const Reply& reply);
void signal_read(App& app, Request& req, const Reply& reply);
// screen_routes.cpp
void screen_post(App& app, Request& req, const Reply& reply);
void screen_read(App& app, Request& req, const Reply& reply);
// control_routes.cpp
void control_post(App& app, Request& req, const Reply& reply);
void control_read(App& app, Request& req, const Reply& reply);
// games_routes.cpp
void games_publish(App& app, Request& req, const Reply& reply);
void games_list(App& app, Request& req, const Reply& reply);
void games_manifest(App& app, Request& req, const Reply& reply);
void games_package(App& app, Request& req, const Reply& reply);
// history_routes.cpp
void update_history(App& app, Request& req, const Reply& reply);
// web_routes.cpp
void serve_web(App& app, Request& req, const Reply& reply);

}  // namespace brisel
