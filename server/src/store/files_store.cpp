#include "store/files_store.hpp"

#include <cerrno>

#include "names.hpp"
#include "text.hpp"

namespace brisel {

std::vector<FileRecord> FilesStore::list(const std::string& room) {
    auto lock = db_.lock();
    auto s = db_.prepare("SELECT name, size, owner FROM files WHERE room = ? ORDER BY seq");
    s.bind(1, room);
    std::vector<FileRecord> out;
    while (s.step()) out.push_back({s.text(0), static_cast<std::uint64_t>(s.integer(1)), s.text(2)});
    return out;
}

std::optional<FileRecord> FilesStore::find(const std::string& room, const std::string& name) {
    auto lock = db_.lock();
    auto s = db_.prepare("SELECT name, size, owner FROM files WHERE room = ? AND name = ?");
    s.bind(1, room).bind(2, name);
    if (!s.step()) return std::nullopt;
    return FileRecord{s.text(0), static_cast<std::uint64_t>(s.integer(1)), s.text(2)};
}

std::optional<FileRecord> FilesStore::add(const std::string& room, const std::string& wanted, std::uint64_t size,
                                          const std::string& owner,
                                          const std::function<bool(const std::string& name)>& place) {
    auto lock = db_.lock();
    for (int n = 1; n < 100000; ++n) {
        std::string name = n == 1 ? wanted : numbered_file_name(wanted, n);
        auto s = db_.prepare("SELECT 1 FROM files WHERE room = ? AND name = ?");
        s.bind(1, room).bind(2, name);
        if (s.step()) continue;
        // `place` refuses a name already on disk (an unlisted leftover), so nothing is overwritten.
        if (!place(name)) {
            if (errno == EEXIST) continue;
            return std::nullopt;
        }
        auto ins = db_.prepare("INSERT INTO files (room, name, size, owner, created) VALUES (?, ?, ?, ?, ?)");
        ins.bind(1, room).bind(2, name).bind(3, static_cast<std::int64_t>(size)).bind(4, owner).bind(5, now_seconds());
        ins.run();
        return FileRecord{name, size, owner};
    }
    return std::nullopt;
}

bool FilesStore::remove(const std::string& room, const std::string& name) {
    auto lock = db_.lock();
    auto d = db_.prepare("DELETE FROM files WHERE room = ? AND name = ?");
    d.bind(1, room).bind(2, name);
    d.run();
    return db_.changes() == 1;
}

std::vector<std::string> FilesStore::names_owned_by(const std::string& room, const std::string& owner) {
    auto lock = db_.lock();
    auto s = db_.prepare("SELECT name FROM files WHERE room = ? AND owner = ? ORDER BY seq");
    s.bind(1, room).bind(2, owner);
    std::vector<std::string> out;
    while (s.step()) out.push_back(s.text(0));
    return out;
}

ojson FilesStore::grants(const std::string& room, const std::string& feature) {
    auto lock = db_.lock();
    auto s = db_.prepare("SELECT name, allow FROM grants WHERE room = ? AND feature = ? ORDER BY name");
    s.bind(1, room).bind(2, feature);
    ojson out = ojson::object();
    while (s.step()) out[s.text(0)] = s.integer(1) != 0;
    return out;
}

void FilesStore::set_grant(const std::string& room, const std::string& feature, const std::string& name, bool allow) {
    auto lock = db_.lock();
    auto s = db_.prepare(
        "INSERT INTO grants (room, feature, name, allow) VALUES (?, ?, ?, ?) "
        "ON CONFLICT(room, feature, name) DO UPDATE SET allow = excluded.allow");
    s.bind(1, room).bind(2, feature).bind(3, name).bind(4, static_cast<std::int64_t>(allow ? 1 : 0));
    s.run();
}

bool FilesStore::grant(const std::string& room, const std::string& feature, const std::string& name) {
    auto lock = db_.lock();
    auto s = db_.prepare("SELECT allow FROM grants WHERE room = ? AND feature = ? AND name = ?");
    s.bind(1, room).bind(2, feature).bind(3, name);
    return s.step() && s.integer(0) != 0;
}

std::string FilesStore::call_leader(const std::string& room) {
    auto lock = db_.lock();
    auto s = db_.prepare("SELECT call_leader FROM room_state WHERE room = ?");
    s.bind(1, room);
    return s.step() ? s.text(0) : std::string();
}

void FilesStore::set_call_leader(const std::string& room, const std::string& name) {
    auto lock = db_.lock();
    auto s = db_.prepare(
        "INSERT INTO room_state (room, call_leader) VALUES (?, ?) "
        "ON CONFLICT(room) DO UPDATE SET call_leader = excluded.call_leader");
    s.bind(1, room).bind(2, name);
    s.run();
}

void FilesStore::clear_call_leader(const std::string& room, const std::string& name) {
    auto lock = db_.lock();
    auto s = db_.prepare("UPDATE room_state SET call_leader = '' WHERE room = ? AND call_leader = ?");
    s.bind(1, room).bind(2, name);
    s.run();
}

}  // namespace brisel
