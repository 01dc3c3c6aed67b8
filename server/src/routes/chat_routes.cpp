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
    auto message = std::make_shared<QueuedMessage>();
    message->room = room.id;
    message->name = std::move(name);
    message->text = std::move(text);
    message->time = clock_text(now_seconds());
    if (auto it = body.find("file"); it != body.end() && !it->is_null()) {
        if (!it->is_object()) throw HttpError(400, "Invalid file: expected an object.");
        message->file = it->dump();
    }
    if (auto it = body.find("launch"); it != body.end() && !it->is_null()) message->launch = it->dump();
    // A message ends its sender's typing mark at once.
    app.typing.set(room.id, message->name, false);
    // Stored by the flushing thread together with every message sent meanwhile, and answered
    // once the disk flush after that commit has ended: off the I/O threads and the database
    // lock, one commit and one flush for the whole group.
    app.chat.queue(message);
    app.log_flush.after_flush([message, reply](bool durable) {
        if (message->id == 0) return reply(Response::error(500, "The message could not be stored."));
        if (!durable) return reply(Response::error(500, "The message could not be written to disk."));
        reply(Response::raw_json(200, ChatStore::sent_answer(*message)));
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
