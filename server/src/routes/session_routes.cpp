// POST /friends/signout: ends the session the request carries.
#include "routes/handlers.hpp"

namespace brisel {

void sign_out(App& app, Request& req, const Reply& reply) {
    // Without a session (only possible with --open-protocol) there is nothing to end.
    if (req.session_token.empty()) throw HttpError(400, "No session to end.");
    app.sessions.close(req.session_token);
    reply(Response::ok());
}

}  // namespace brisel
