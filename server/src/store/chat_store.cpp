#include "store/chat_store.hpp"

#include "json_text.hpp"
#include "text.hpp"

namespace brisel {
namespace {
ojson message_object(std::int64_t id, const std::string& name, const std::string& text, const std::string& time,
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

std::int64_t ChatStore::insert(const std::string& room, const std::string& name, const std::string& text,
                              const std::optional<std::string>& file_json,
                              const std::optional<std::string>& launch_json, const std::string& time) {
    answers_.drop(room);
    std::int64_t id = 0;
    {
        // The counter never goes back, so a deleted newest message never gives its id away again.
        static const std::string kCounter =
            "INSERT INTO room_counters (room, last_id) VALUES (?, 1) "
            "ON CONFLICT(room) DO UPDATE SET last_id = last_id + 1 RETURNING last_id";
        auto c = db_.prepare(kCounter);
        c.bind(1, room);
        if (!c.step()) db_.fail("counter");
        id = c.integer(0);
        c.run();
    }
    static const std::string kInsert =
        "INSERT INTO messages (room, id, name, text, time, file, launch, created) VALUES (?, ?, ?, ?, ?, ?, ?, ?)";
    auto s = db_.prepare(kInsert);
    s.bind(1, room).bind(2, id).bind(3, name).bind(4, text).bind(5, time);
    if (file_json) s.bind(6, *file_json); else s.bind_null(6);
    if (launch_json) s.bind(7, *launch_json); else s.bind_null(7);
    s.bind(8, now_seconds());
    s.run();
    return id;
}

ojson ChatStore::add(const std::string& room, const std::string& name, const std::string& text,
                     const std::optional<std::string>& file_json, const std::optional<std::string>& launch_json,
                     const std::string& time) {
    auto lock = db_.lock();
    Db::Unsynced unsynced(db_);
    Db::Tx tx(db_);
    const std::int64_t id = insert(room, name, text, file_json, launch_json, time);
    tx.commit();
    return message_object(id, name, text, time, file_json ? &*file_json : nullptr,
                        launch_json ? &*launch_json : nullptr);
}

ojson ChatStore::message_json(const QueuedMessage& m) {
    return message_object(m.id, m.name, m.text, m.time, m.file ? &*m.file : nullptr,
                                m.launch ? &*m.launch : nullptr);
}

std::string ChatStore::sent_answer(const QueuedMessage& m) {
    std::string out = "{\"ok\":true,\"id\":";
    append_json_integer(out, m.id);
    out += ",\"message\":{\"id\":";
    append_json_integer(out, m.id);
    out += ",\"name\":";
    append_json_string(out, m.name);
    out += ",\"text\":";
    append_json_string(out, m.text);
    out += ",\"time\":";
    append_json_string(out, m.time);
    // Attachments are rare: printed again by the JSON library, as the list prints them.
    if (m.file) out += ",\"file\":" + dump_answer(ojson::parse(*m.file, nullptr, false));
    if (m.launch) out += ",\"launch\":" + dump_answer(ojson::parse(*m.launch, nullptr, false));
    out += "}}";
    return out;
}

void ChatStore::queue(std::shared_ptr<QueuedMessage> message) {
    std::lock_guard guard(queue_mutex_);
    queued_.push_back(std::move(message));
}

std::size_t ChatStore::store_queued() {
    std::vector<std::shared_ptr<QueuedMessage>> batch;
    {
        std::lock_guard guard(queue_mutex_);
        batch.swap(queued_);
    }
    if (batch.empty()) return 0;
    auto lock = db_.lock();
    auto store = [this](QueuedMessage& m) { m.id = insert(m.room, m.name, m.text, m.file, m.launch, m.time); };
    try {
        Db::Unsynced unsynced(db_);
        Db::Tx tx(db_);
        for (auto& m : batch) store(*m);
        tx.commit();
        return batch.size();
    } catch (const std::exception&) {
        // Rolled back whole: each message again in a transaction of its own, so one the
        // database refuses fails alone.
    }
    std::size_t stored = 0;
    for (auto& m : batch) {
        m->id = 0;
        try {
            Db::Unsynced unsynced(db_);
            Db::Tx tx(db_);
            store(*m);
            tx.commit();
            ++stored;
        } catch (const std::exception&) {
            m->id = 0;
        }
    }
    return stored;
}

std::string ChatStore::list(const std::string& room, std::int64_t after) {
    auto lock = db_.lock();
    std::string out = "{\"messages\":[";
    static const std::string kList =
        "SELECT id, name, text, time, file, launch FROM messages WHERE room = ? AND id > ? ORDER BY id";
    auto s = db_.prepare(kList);
    s.bind(1, room).bind(2, after);
    bool first = true;
    while (s.step()) {
        out += first ? "{\"id\":" : ",{\"id\":";
        first = false;
        append_json_integer(out, s.integer(0));
        out += ",\"name\":";
        append_json_string(out, s.view(1));
        out += ",\"text\":";
        append_json_string(out, s.view(2));
        out += ",\"time\":";
        append_json_string(out, s.view(3));
        // Attachments are JSON the server wrote itself; printed again as the messages' JSON
        // always printed them.
        if (!s.is_null(4)) out += ",\"file\":" + dump_answer(ojson::parse(s.view(4), nullptr, false));
        if (!s.is_null(5)) out += ",\"launch\":" + dump_answer(ojson::parse(s.view(5), nullptr, false));
        out += '}';
    }
    std::int64_t last_id = 0;
    static const std::string kLast = "SELECT last_id FROM room_counters WHERE room = ?";
    auto c = db_.prepare(kLast);
    c.bind(1, room);
    if (c.step()) last_id = c.integer(0);
    out += "],\"last_id\":";
    append_json_integer(out, last_id);
    out += '}';
    if (after == 0) answers_.keep(room, std::make_shared<const std::string>(out));
    return out;
}

DeleteMessage ChatStore::remove(const std::string& room, std::int64_t id, const std::string& name) {
    auto lock = db_.lock();
    answers_.drop(room);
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
    answers_.drop(room);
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
