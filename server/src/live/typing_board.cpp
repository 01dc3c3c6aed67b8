#include "live/typing_board.hpp"

namespace brisel {

TypingBoard::~TypingBoard() {
    for (auto& [room, marks] : rooms_)
        for (auto& [name, until] : marks) memory_.release(cost(room, name));
}

bool TypingBoard::set(const std::string& room, const std::string& name, bool typing) {
    std::lock_guard lock(mutex_);
    if (typing) {
        auto& marks = rooms_[room];
        auto it = marks.find(name);
        if (it == marks.end()) {
            if (!memory_.reserve(cost(room, name))) {
                if (marks.empty()) rooms_.erase(room);
                return false;
            }
            it = marks.emplace(name, Clock::time_point{}).first;
        }
        it->second = now_() + lifetime_;
        return true;
    }
    auto it = rooms_.find(room);
    if (it == rooms_.end()) return true;
    if (it->second.erase(name) != 0) memory_.release(cost(room, name));
    if (it->second.empty()) rooms_.erase(it);
    return true;
}

std::vector<std::string> TypingBoard::typing(const std::string& room) {
    std::lock_guard lock(mutex_);
    std::vector<std::string> out;
    auto it = rooms_.find(room);
    if (it == rooms_.end()) return out;
    auto now = now_();
    for (auto m = it->second.begin(); m != it->second.end();) {
        if (m->second <= now) {
            memory_.release(cost(room, m->first));
            m = it->second.erase(m);
        } else {
            out.push_back(m->first);
            ++m;
        }
    }
    if (it->second.empty()) rooms_.erase(it);
    return out;
}

void TypingBoard::sweep(Clock::time_point now) {
    std::lock_guard lock(mutex_);
    for (auto r = rooms_.begin(); r != rooms_.end();) {
        for (auto m = r->second.begin(); m != r->second.end();) {
            if (m->second <= now) {
                memory_.release(cost(r->first, m->first));
                m = r->second.erase(m);
            } else {
                ++m;
            }
        }
        r = r->second.empty() ? rooms_.erase(r) : std::next(r);
    }
}

}  // namespace brisel
