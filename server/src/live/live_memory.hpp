#pragma once
// One server-wide budget for everything the live relays keep in memory (signaling messages,
// control events, screen frames, typing marks). Each mailbox bounds its own length, but only
// this bounds their sum: many rooms, each within its bounds, could otherwise fill the machine.
#include <atomic>
#include <cstddef>
#include <cstdint>

namespace brisel {

class LiveMemory {
public:
    explicit LiveMemory(std::uint64_t limit) : limit_(limit) {}
    // Takes `bytes` from the budget; false (and nothing taken) when it would overflow.
    bool reserve(std::uint64_t bytes) {
        std::uint64_t used = used_.load(std::memory_order_relaxed);
        do {
            if (bytes > limit_ || used > limit_ - bytes) return false;
        } while (!used_.compare_exchange_weak(used, used + bytes, std::memory_order_relaxed));
        return true;
    }
    void release(std::uint64_t bytes) { used_.fetch_sub(bytes, std::memory_order_relaxed); }
    std::uint64_t used() const { return used_.load(std::memory_order_relaxed); }
    std::uint64_t limit() const { return limit_; }

    // Book-keeping per stored entry beyond its text (node, index, times), so that many tiny
    // entries are not free.
    static constexpr std::uint64_t entry_overhead = 96;

private:
    const std::uint64_t limit_;
    std::atomic<std::uint64_t> used_{0};
};

// The refusal every live endpoint gives when the budget is spent.
inline constexpr const char* kLiveMemoryFull = "The server is full right now. Try again in a moment.";

}  // namespace brisel
