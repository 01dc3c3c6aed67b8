#include "store/conversation_answers.hpp"

namespace brisel {
namespace {
std::size_t cost(const std::string& room, const std::string& answer) { return room.size() + answer.size() + 64; }
}  // namespace

std::shared_ptr<const std::string> ConversationAnswers::find(const std::string& room) const {
    std::lock_guard guard(mutex_);
    auto it = by_room_.find(room);
    return it == by_room_.end() ? nullptr : it->second;
}

void ConversationAnswers::keep(const std::string& room, std::shared_ptr<const std::string> answer) {
    std::lock_guard guard(mutex_);
    const std::size_t size = cost(room, *answer);
    if (size > kBudgetBytes / 4) return;  // a huge conversation is not worth the room
    if (bytes_ + size > kBudgetBytes) {
        // Over budget: start again rather than track use; the polled answers come back at once.
        by_room_.clear();
        bytes_ = 0;
    }
    auto& slot = by_room_[room];
    if (slot) bytes_ -= cost(room, *slot);
    slot = std::move(answer);
    bytes_ += size;
}

void ConversationAnswers::drop(const std::string& room) {
    std::lock_guard guard(mutex_);
    auto it = by_room_.find(room);
    if (it == by_room_.end()) return;
    bytes_ -= cost(room, *it->second);
    by_room_.erase(it);
}

}  // namespace brisel
