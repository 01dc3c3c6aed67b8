#pragma once
// Records of shared files, per-user grants and the call leader, per room.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "response.hpp"
#include "store/db.hpp"

namespace brisel {

struct FileRecord {
    std::string name;
    std::uint64_t size = 0;
    std::string owner;
};

class FilesStore {
public:
    explicit FilesStore(Db& db) : db_(db) {}

    std::vector<FileRecord> list(const std::string& room);
    std::optional<FileRecord> find(const std::string& room, const std::string& name);
    // Picks the first free name ("a.txt", "a (2).txt", ...) for which `place` succeeds
    // (it moves the bytes there), then records the file, all under one lock so two
    // uploads never pick the same name. Answers the record, or nothing when placing failed.
    std::optional<FileRecord> add(const std::string& room, const std::string& wanted, std::uint64_t size,
                                  const std::string& owner,
                                  const std::function<bool(const std::string& name)>& place);
    bool remove(const std::string& room, const std::string& name);
    std::vector<std::string> names_owned_by(const std::string& room, const std::string& owner);

    ojson grants(const std::string& room, const std::string& feature);
    void set_grant(const std::string& room, const std::string& feature, const std::string& name, bool allow);
    bool grant(const std::string& room, const std::string& feature, const std::string& name);

    std::string call_leader(const std::string& room);
    void set_call_leader(const std::string& room, const std::string& name);
    // Clears the leader only when it is `name`.
    void clear_call_leader(const std::string& room, const std::string& name);

private:
    Db& db_;
};

}  // namespace brisel
