#pragma once
// Whole-conversation answers (GET /chat/{room}?after=0, which every open conversation polls
// every second or two) kept as the very text sent, until the conversation changes. The chat
// store fills and drops them with the database lock held, so none outlives a change; a lookup
// takes only this cache's own lock. Their total size is bounded.
#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

namespace brisel {

class ConversationAnswers {
public:
    static constexpr std::size_t kBudgetBytes = 32u << 20;

    std::shared_ptr<const std::string> find(const std::string& room) const;
    void keep(const std::string& room, std::shared_ptr<const std::string> answer);
    void drop(const std::string& room);

private:
    mutable std::mutex mutex_;
    std::unordered_map<std::string, std::shared_ptr<const std::string>> by_room_;
    std::size_t bytes_ = 0;
};

}  // namespace brisel
