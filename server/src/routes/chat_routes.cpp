// Conversations: messages, presence (typing and reads), delete and clear.
#include "routes/acting_user.hpp"
#include "routes/cursor.hpp"
#include "routes/handlers.hpp"
#include "routes/room_access.hpp"
#include "text.hpp"

namespace brisel {

void chat_read(App& app, Request& req, const Reply& reply) {
    Room room = require_room(app, req);
    const std::int64_t after = after_cursor(req);
    if (after == 0) {
        if (auto kept = app.chat.kept_whole(room.id)) {
            Response r;
            r.body = std::move(kept);  // shared with every other poll until the room changes
            return reply(std::move(r));
        }
    }
    reply(Response::raw_json(200, app.chat.list(room.id, after)));
}

void chat_send(App& app, Request& req, const Reply& reply) {
    Room room = require_room(app, req);
    ojson body = parse_body_object(req);
    std::string name = require_self(req, require_member(room, text_member(body, "name")));
    std::string text = text_member(body, "text", false);
    if (utf8_length(text) > app.cfg.max_message_length)
        throw HttpError(400, "Message is too long: at most " + std::to_string(app.cfg.max_message_length) +
                                 " characters.");
    std::optional<std::string> file, launch;
    if (auto it = body.find("file"); it != body.end() && !it->is_null()) {
        if (!it->is_object()) throw HttpError(400, "Invalid file: expected an object.");
        file = it->dump();
    }
    if (auto it = body.find("launch"); it != body.end() && !it->is_null()) launch = it->dump();
    ojson message = app.chat.add(room.id, name, text, file, launch, clock_text(now_seconds()));
    // A message ends its sender's typing mark at once.
    app.typing.set(room.id, name, false);
    ojson out = ojson::object();
    out["id"] = message["id"];
    out["message"] = std::move(message);
    // The message is acknowledged once it is on disk. The flush runs off the I/O threads and
    // outside the database lock, and one flush serves every message sent meanwhile.
    auto answer = std::make_shared<Response>(Response::ok(out));
    app.log_flush.after_flush([answer, reply](bool durable) {
        if (durable)
            reply(std::move(*answer));
        else
            reply(Response::error(500, "The message could not be written to disk."));
    });
}

void chat_presence(App& app, Request& req, const Reply& reply) {
    Room room = require_room(app, req);
    if (auto it = req.query.find("name"); it != req.query.end() && !it->second.empty())
        require_self(req, require_member(room, it->second));
    ojson out = ojson::object();
    out["typing"] = app.typing.typing(room.id);
    out["reads"] = app.chat.reads(room.id);
    reply(Response::json(200, out));
}

void chat_typing(App& app, Request& req, const Reply& reply) {
    Room room = require_room(app, req);
    ojson body = parse_body_object(req);
    std::string name = require_self(req, require_member(room, text_member(body, "name")));
    if (!app.typing.set(room.id, name, flag_member(body, "typing"))) throw HttpError(503, kLiveMemoryFull);
    reply(Response::ok());
}

void chat_mark_read(App& app, Request& req, const Reply& reply) {
    Room room = require_room(app, req);
    ojson body = parse_body_object(req);
    std::string name = require_self(req, require_member(room, text_member(body, "name")));
    std::int64_t last_id = integer_member(body, "last_id");
    if (last_id < 0) throw HttpError(400, "Invalid last_id.");
    app.chat.mark_read(room.id, name, last_id);
    reply(Response::ok());
}

void chat_delete(App& app, Request& req, const Reply& reply) {
    Room room = require_room(app, req);
    ojson body = parse_body_object(req);
    std::string name = require_self(req, require_member(room, text_member(body, "name")));
    std::int64_t id = integer_member(body, "id");
    switch (app.chat.remove(room.id, id, name)) {
        case DeleteMessage::not_found: throw HttpError(404, "Message not found.");
        case DeleteMessage::not_yours: throw HttpError(403, "You can only delete your own messages.");
        case DeleteMessage::deleted: break;
    }
    ojson out = ojson::object();
    out["id"] = id;
    reply(Response::ok(out));
}

void chat_clear(App& app, Request& req, const Reply& reply) {
    Room room = require_room(app, req);
    ojson body = parse_body_object(req);
    std::string name = require_self(req, require_member(room, text_member(body, "name")));
    ojson out = ojson::object();
    out["deleted"] = app.chat.clear(room.id, name);
    reply(Response::ok(out));
}

}  // namespace brisel
