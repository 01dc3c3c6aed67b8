#include "store/chat_store.hpp"

#include "text.hpp"

namespace brisel {
namespace {
ojson message_json(std::int64_t id, const std::string& name, const std::string& text, const std::string& time,
                   const std::string* file, const std::string* launch) {
    ojson m = ojson::object();
    m["id"] = id;
    m["name"] = name;
    m["text"] = text;
    m["time"] = time;
    if (file) m["file"] = ojson::parse(*file, nullptr, false);
    if (launch) m["launch"] = ojson::parse(*launch, nullptr, false);
    return m;
}
}  // namespace

ojson ChatStore::add(const std::string& room, const std::string& name, const std::string& text,
                     const std::optional<std::string>& file_json, const std::optional<std::string>& launch_json,
                     const std::string& time) {
    auto lock = db_.lock();
    Db::Unsynced unsynced(db_);
    Db::Tx tx(db_);
    std::int64_t id = 0;
    {
        // The counter never goes back, so a deleted newest message never gives its id away again.
        auto c = db_.prepare(
            "INSERT INTO room_counters (room, last_id) VALUES (?, 1) "
            "ON CONFLICT(room) DO UPDATE SET last_id = last_id + 1 RETURNING last_id");
        c.bind(1, room);
        if (!c.step()) db_.fail("counter");
        id = c.integer(0);
        c.run();
    }
    auto s = db_.prepare(
        "INSERT INTO messages (room, id, name, text, time, file, launch, created) VALUES (?, ?, ?, ?, ?, ?, ?, ?)");
    s.bind(1, room).bind(2, id).bind(3, name).bind(4, text).bind(5, time);
    if (file_json) s.bind(6, *file_json); else s.bind_null(6);
    if (launch_json) s.bind(7, *launch_json); else s.bind_null(7);
    s.bind(8, now_seconds());
    s.run();
    tx.commit();
    return message_json(id, name, text, time, file_json ? &*file_json : nullptr,
                        launch_json ? &*launch_json : nullptr);
}

ojson ChatStore::list(const std::string& room, std::int64_t after) {
    auto lock = db_.lock();
    ojson messages = ojson::array();
    auto s = db_.prepare(
        "SELECT id, name, text, time, file, launch FROM messages WHERE room = ? AND id > ? ORDER BY id");
    s.bind(1, room).bind(2, after);
    while (s.step()) {
        std::string file = s.text(4), launch = s.text(5);
        messages.push_back(message_json(s.integer(0), s.text(1), s.text(2), s.text(3),
                                        s.is_null(4) ? nullptr : &file, s.is_null(5) ? nullptr : &launch));
    }
    std::int64_t last_id = 0;
    auto c = db_.prepare("SELECT last_id FROM room_counters WHERE room = ?");
    c.bind(1, room);
    if (c.step()) last_id = c.integer(0);
    ojson out = ojson::object();
    out["messages"] = std::move(messages);
    out["last_id"] = last_id;
    return out;
}

DeleteMessage ChatStore::remove(const std::string& room, std::int64_t id, const std::string& name) {
    auto lock = db_.lock();
    auto s = db_.prepare("SELECT name FROM messages WHERE room = ? AND id = ?");
    s.bind(1, room).bind(2, id);
    if (!s.step()) return DeleteMessage::not_found;
    if (s.text(0) != name) return DeleteMessage::not_yours;
    auto d = db_.prepare("DELETE FROM messages WHERE room = ? AND id = ?");
    d.bind(1, room).bind(2, id);
    d.run();
    return DeleteMessage::deleted;
}

std::int64_t ChatStore::clear(const std::string& room, const std::string& name) {
    auto lock = db_.lock();
    auto d = db_.prepare("DELETE FROM messages WHERE room = ? AND name = ?");
    d.bind(1, room).bind(2, name);
    d.run();
    return db_.changes();
}

void ChatStore::mark_read(const std::string& room, const std::string& name, std::int64_t last_id) {
    auto lock = db_.lock();
    auto s = db_.prepare(
        "INSERT INTO reads (room, name, last_id) VALUES (?, ?, ?) "
        "ON CONFLICT(room, name) DO UPDATE SET last_id = MAX(last_id, excluded.last_id)");
    s.bind(1, room).bind(2, name).bind(3, last_id);
    s.run();
}

ojson ChatStore::reads(const std::string& room) {
    auto lock = db_.lock();
    auto s = db_.prepare("SELECT name, last_id FROM reads WHERE room = ? ORDER BY name");
    s.bind(1, room);
    ojson out = ojson::object();
    while (s.step()) out[s.text(0)] = s.integer(1);
    return out;
}

}  // namespace brisel
