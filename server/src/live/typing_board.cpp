#include "live/typing_board.hpp"

namespace brisel {

void TypingBoard::set(const std::string& room, const std::string& name, bool typing) {
    std::lock_guard lock(mutex_);
    if (typing) {
        rooms_[room][name] = now_() + lifetime_;
        return;
    }
    auto it = rooms_.find(room);
    if (it == rooms_.end()) return;
    it->second.erase(name);
    if (it->second.empty()) rooms_.erase(it);
}

std::vector<std::string> TypingBoard::typing(const std::string& room) {
    std::lock_guard lock(mutex_);
    std::vector<std::string> out;
    auto it = rooms_.find(room);
    if (it == rooms_.end()) return out;
    auto now = now_();
    for (auto m = it->second.begin(); m != it->second.end();) {
        if (m->second <= now) {
            m = it->second.erase(m);
        } else {
            out.push_back(m->first);
            ++m;
        }
    }
    if (it->second.empty()) rooms_.erase(it);
    return out;
}

}  // namespace brisel
