#include "store/conversation_answers.hpp"

#include <mutex>
#include <unordered_map>

namespace brisel::conversation_answers {
namespace {

struct Cache {
    std::mutex mutex;
    std::unordered_map<const Db*, std::unordered_map<std::string, std::shared_ptr<const std::string>>> by_db;
    std::size_t bytes = 0;
};

Cache& cache() {
    static Cache c;
    return c;
}

std::size_t cost(const std::string& room, const std::string& answer) { return room.size() + answer.size() + 64; }

}  // namespace

std::shared_ptr<const std::string> find(const Db& db, const std::string& room) {
    auto& c = cache();
    std::lock_guard guard(c.mutex);
    auto d = c.by_db.find(&db);
    if (d == c.by_db.end()) return nullptr;
    auto it = d->second.find(room);
    return it == d->second.end() ? nullptr : it->second;
}

void keep(const Db& db, const std::string& room, std::shared_ptr<const std::string> answer) {
    auto& c = cache();
    std::lock_guard guard(c.mutex);
    const std::size_t size = cost(room, *answer);
    if (size > kBudgetBytes / 4) return;  // a huge conversation is not worth the room
    if (c.bytes + size > kBudgetBytes) {
        // Over budget: start again rather than track use; the polled answers come back at once.
        c.by_db.clear();
        c.bytes = 0;
    }
    auto& slot = c.by_db[&db][room];
    if (slot) c.bytes -= cost(room, *slot);
    slot = std::move(answer);
    c.bytes += size;
}

void drop(const Db& db, const std::string& room) {
    auto& c = cache();
    std::lock_guard guard(c.mutex);
    auto d = c.by_db.find(&db);
    if (d == c.by_db.end()) return;
    auto it = d->second.find(room);
    if (it == d->second.end()) return;
    c.bytes -= cost(room, *it->second);
    d->second.erase(it);
}

void drop_all(const Db& db) {
    auto& c = cache();
    std::lock_guard guard(c.mutex);
    auto d = c.by_db.find(&db);
    if (d == c.by_db.end()) return;
    for (const auto& [room, answer] : d->second) c.bytes -= cost(room, *answer);
    c.by_db.erase(d);
}

}  // namespace brisel::conversation_answers
