#include "store/accounts_store.hpp"

#include <mutex>

#include "names.hpp"
#include "text.hpp"

namespace brisel {

void AccountsStore::load() {
    auto lock = db_.lock();
    auto s = db_.prepare("SELECT a, b FROM friendships");
    std::unique_lock cache(cache_mutex_);
    while (s.step()) friend_rooms_.insert(room_of(s.text(0), s.text(1)));
}

bool AccountsStore::user_exists(const std::string& name) {
    auto lock = db_.lock();
    auto s = db_.prepare("SELECT 1 FROM users WHERE name = ?");
    s.bind(1, name);
    return s.step();
}

std::optional<std::string> AccountsStore::password_hash(const std::string& name) {
    auto lock = db_.lock();
    auto s = db_.prepare("SELECT pw_hash FROM users WHERE name = ?");
    s.bind(1, name);
    if (!s.step()) return std::nullopt;
    return s.text(0);
}

CreateUser AccountsStore::create_user(const std::string& name, const std::string& display, const std::string& role,
                                      const std::string& pw_hash) {
    auto lock = db_.lock();
    auto s = db_.prepare(
        "INSERT INTO users (name, display, role, pw_hash, created) VALUES (?, ?, ?, ?, ?) "
        "ON CONFLICT(name) DO NOTHING");
    s.bind(1, name).bind(2, display).bind(3, role).bind(4, pw_hash).bind(5, now_seconds());
    s.run();
    return db_.changes() == 1 ? CreateUser::created : CreateUser::taken;
}

bool AccountsStore::heartbeat(const std::string& name, const std::optional<std::string>& avatar,
                              const std::optional<std::string>& ip, std::int64_t now) {
    auto lock = db_.lock();
    // Presence is soft state: a heartbeat must not wait for the disk (and hold everyone else's
    // queries behind that wait); the next commit of a message flushes it anyway.
    Db::Unsynced unsynced(db_);
    auto s = db_.prepare("UPDATE users SET last_seen = ?, avatar = ?, ip = ? WHERE name = ?");
    s.bind(1, now);
    if (avatar) s.bind(2, *avatar); else s.bind_null(2);
    if (ip) s.bind(3, *ip); else s.bind_null(3);
    s.bind(4, name);
    s.run();
    return db_.changes() == 1;
}

ojson AccountsStore::friends_of(const std::string& name) {
    auto lock = db_.lock();
    auto s = db_.prepare(
        "SELECT u.name, u.display, u.avatar, u.last_seen, u.ip FROM friendships f "
        "JOIN users u ON u.name = CASE WHEN f.a = ?1 THEN f.b ELSE f.a END "
        "WHERE f.a = ?1 OR f.b = ?1 ORDER BY f.created, u.name");
    s.bind(1, name);
    ojson out = ojson::array();
    while (s.step()) {
        ojson f = ojson::object();
        f["name"] = s.text(0);
        f["display"] = s.text(1).empty() ? s.text(0) : s.text(1);
        if (!s.is_null(2)) f["avatar"] = s.text(2);
        if (!s.is_null(3)) f["last_seen"] = s.integer(3);
        if (!s.is_null(4)) f["ip"] = s.text(4);
        out.push_back(std::move(f));
    }
    return out;
}

std::vector<FriendRequest> AccountsStore::requests(const std::string& name, bool incoming) {
    auto lock = db_.lock();
    auto s = db_.prepare(incoming
                             ? "SELECT from_name, to_name FROM friend_requests WHERE to_name = ? ORDER BY created"
                             : "SELECT from_name, to_name FROM friend_requests WHERE from_name = ? ORDER BY created");
    s.bind(1, name);
    std::vector<FriendRequest> out;
    while (s.step()) out.push_back({s.text(0), s.text(1)});
    return out;
}

void AccountsStore::befriend_locked(const std::string& a, const std::string& b) {
    const std::string& lo = a < b ? a : b;
    const std::string& hi = a < b ? b : a;
    auto s = db_.prepare("INSERT INTO friendships (a, b, created) VALUES (?, ?, ?) ON CONFLICT DO NOTHING");
    s.bind(1, lo).bind(2, hi).bind(3, now_seconds());
    s.run();
    auto d = db_.prepare(
        "DELETE FROM friend_requests WHERE (from_name = ?1 AND to_name = ?2) OR (from_name = ?2 AND to_name = ?1)");
    d.bind(1, a).bind(2, b);
    d.run();
}

RequestOutcome AccountsStore::request(const std::string& from, const std::string& to) {
    if (from == to) return RequestOutcome::to_self;
    auto lock = db_.lock();
    for (const auto* n : {&from, &to}) {
        auto s = db_.prepare("SELECT 1 FROM users WHERE name = ?");
        s.bind(1, *n);
        if (!s.step()) return RequestOutcome::unknown_user;
    }
    if (friends_room(room_of(from, to))) return RequestOutcome::already_friends;
    Db::Tx tx(db_);
    {
        auto back = db_.prepare("SELECT 1 FROM friend_requests WHERE from_name = ? AND to_name = ?");
        back.bind(1, to).bind(2, from);
        if (back.step()) {
            // They already asked us: asking back is agreeing.
            befriend_locked(from, to);
            tx.commit();
            std::unique_lock cache(cache_mutex_);
            friend_rooms_.insert(room_of(from, to));
            return RequestOutcome::became_friends;
        }
    }
    auto s = db_.prepare(
        "INSERT INTO friend_requests (from_name, to_name, created) VALUES (?, ?, ?) ON CONFLICT DO NOTHING");
    s.bind(1, from).bind(2, to).bind(3, now_seconds());
    s.run();
    if (db_.changes() == 0) return RequestOutcome::duplicate;
    tx.commit();
    return RequestOutcome::sent;
}

RespondOutcome AccountsStore::respond(const std::string& from, const std::string& to, bool accept) {
    auto lock = db_.lock();
    Db::Tx tx(db_);
    {
        auto s = db_.prepare("SELECT 1 FROM friend_requests WHERE from_name = ? AND to_name = ?");
        s.bind(1, from).bind(2, to);
        if (!s.step()) return RespondOutcome::no_request;
    }
    if (accept) {
        befriend_locked(from, to);
    } else {
        auto d = db_.prepare("DELETE FROM friend_requests WHERE from_name = ? AND to_name = ?");
        d.bind(1, from).bind(2, to);
        d.run();
    }
    tx.commit();
    if (accept) {
        std::unique_lock cache(cache_mutex_);
        friend_rooms_.insert(room_of(from, to));
    }
    return RespondOutcome::done;
}

bool AccountsStore::friends_room(const std::string& room) const {
    std::shared_lock cache(cache_mutex_);
    return friend_rooms_.count(room) != 0;
}

}  // namespace brisel
