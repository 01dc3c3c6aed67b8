#pragma once
// Who is typing in which room; a mark lapses when it is not renewed in time.
#include <chrono>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "live/live_memory.hpp"

namespace brisel {

class TypingBoard {
public:
    using Clock = std::chrono::steady_clock;
    using Now = std::function<Clock::time_point()>;
    // The clock is a parameter so that lapses can be checked to the millisecond without waiting.
    explicit TypingBoard(LiveMemory& memory, std::chrono::milliseconds lifetime = std::chrono::seconds(6),
                         Now now = [] { return Clock::now(); })
        : lifetime_(lifetime), now_(std::move(now)), memory_(memory) {}
    ~TypingBoard();
    // False when a new mark does not fit in the live memory budget.
    bool set(const std::string& room, const std::string& name, bool typing);
    std::vector<std::string> typing(const std::string& room);
    // Drops lapsed marks of every room, also of rooms nobody looks at any more.
    void sweep(Clock::time_point now);

private:
    using Marks = std::map<std::string, Clock::time_point>;
    static std::uint64_t cost(const std::string& room, const std::string& name) {
        return room.size() + name.size() + LiveMemory::entry_overhead;
    }

    std::chrono::milliseconds lifetime_;
    Now now_;
    LiveMemory& memory_;
    std::mutex mutex_;
    std::unordered_map<std::string, Marks> rooms_;
};

}  // namespace brisel
