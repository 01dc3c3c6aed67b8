// Screen frame relay: the newest JPEG per room and presenter, tagged per picture.
#include "routes/acting_user.hpp"
#include "routes/handlers.hpp"
#include "routes/room_access.hpp"

namespace brisel {

void screen_post(App& app, Request& req, const Reply& reply) {
    Room room = require_room(app, req);
    // Only presenters post their own pictures.
    std::string presenter = require_self(req, require_member(room, req.segments[2]));
    if (req.body.empty()) throw HttpError(400, "Missing frame.");
    auto stored = app.frames.put(room.id + "/" + presenter, std::move(req.body));
    if (!stored) throw HttpError(503, kLiveMemoryFull);
    const std::string& tag = *stored;
    ojson out = ojson::object();
    out["frame"] = tag;
    Response r = Response::ok(out);
    r.headers.push_back({"X-Brisel-Frame", tag});
    reply(std::move(r));
}

void screen_read(App& app, Request& req, const Reply& reply) {
    Room room = require_room(app, req);
    std::string presenter = require_member(room, req.segments[2]);
    auto frame = app.frames.get(room.id + "/" + presenter);
    if (!frame) {
        Response r = Response::empty(204);
        r.headers.push_back({"Cache-Control", "no-store"});
        reply(std::move(r));
        return;
    }
    Response r;
    r.content_type = "image/jpeg";
    // The stored frame itself, shared by every viewer and never copied per answer.
    if (frame->file.file)
        r.file = frame->file;
    else
        r.body = frame->jpeg;
    r.headers.push_back({"X-Brisel-Frame", frame->tag});
    r.headers.push_back({"Cache-Control", "no-store"});
    reply(std::move(r));
}

}  // namespace brisel
