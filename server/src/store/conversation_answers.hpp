#pragma once
// Whole-conversation answers (GET /chat/{room}?after=0, which every open conversation polls
// every second or two) kept as the very text sent, until the conversation changes. They are
// filled and dropped with the database lock held, so none outlives a change; a lookup takes
// only this cache's own lock. Entries belong to one database and go when it closes; their
// total size is bounded.
#include <cstddef>
#include <memory>
#include <string>

namespace brisel {

class Db;

namespace conversation_answers {

constexpr std::size_t kBudgetBytes = 32u << 20;

std::shared_ptr<const std::string> find(const Db& db, const std::string& room);
void keep(const Db& db, const std::string& room, std::shared_ptr<const std::string> answer);
void drop(const Db& db, const std::string& room);
void drop_all(const Db& db);

}  // namespace conversation_answers
}  // namespace brisel
