// Signaling mailboxes: POST into a recipient's mailbox, GET one's own after a cursor.
#include "routes/acting_user.hpp"
#include "routes/cursor.hpp"
#include "routes/handlers.hpp"
#include "routes/room_access.hpp"
#include "text.hpp"

namespace brisel {

void signal_post(App& app, Request& req, const Reply& reply) {
    Room room = require_room(app, req);
    std::string recipient = require_member(room, req.segments[2]);
    ojson body = parse_body_object(req);
    std::string from = require_self(req, require_member(room, text_member(body, "from")));
    auto payload = body.find("payload");
    if (payload == body.end() || !payload->is_object()) throw HttpError(400, "Invalid payload: expected an object.");
    std::string json = payload->dump(-1, ' ', false, ojson::error_handler_t::replace);
    if (json.size() > app.cfg.max_signal_message) throw HttpError(413, "Signaling message too large.");
    auto id = app.signals.post(room.id + "/" + recipient, from, json, now_seconds());
    if (!id) throw HttpError(503, kLiveMemoryFull);
    ojson out = ojson::object();
    out["id"] = *id;
    reply(Response::ok(out));
}

void signal_read(App& app, Request& req, const Reply& reply) {
    Room room = require_room(app, req);
    std::string me = require_self(req, require_member(room, req.segments[2]));
    std::int64_t after = after_cursor(req);
    reply(Response::raw_json(200, app.signals.read(room.id + "/" + me, after, now_seconds())));
}

}  // namespace brisel
