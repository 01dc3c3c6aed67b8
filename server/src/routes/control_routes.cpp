// Control events over HTTP: POST stamps and relays them, GET reads them after a cursor.
#include "routes/acting_user.hpp"
#include "routes/cursor.hpp"
#include "routes/handlers.hpp"
#include "routes/room_access.hpp"
#include "text.hpp"

namespace brisel {

void control_post(App& app, Request& req, const Reply& reply) {
    Room room = require_room(app, req);
    std::string target = require_member(room, req.segments[2]);
    ojson body = parse_body_object(req);
    std::string from = require_self(req, require_member(room, text_member(body, "from")));
    auto events = body.find("events");
    if (events == body.end() || !events->is_array()) throw HttpError(400, "Invalid events: expected a list.");
    for (const auto& e : *events)
        if (!e.is_object()) throw HttpError(400, "Invalid events: each event must be an object.");
    auto posted = app.control.post(room.id + "/" + target, from, *events, nullptr, now_seconds());
    if (posted.refused) throw HttpError(503, kLiveMemoryFull);
    ojson out = ojson::object();
    out["last_id"] = posted.last_id;
    out["count"] = posted.count;
    reply(Response::ok(out));
}

void control_read(App& app, Request& req, const Reply& reply) {
    Room room = require_room(app, req);
    // The events of a mailbox are for its owner only.
    std::string target = require_self(req, require_member(room, req.segments[2]));
    std::int64_t after = after_cursor(req);
    reply(Response::raw_json(200, app.control.read(room.id + "/" + target, after, now_seconds())));
}

}  // namespace brisel
