#pragma once
// Signaling mailboxes, one per room and recipient, in memory and bounded in length and age,
// and together by the server's live memory budget.
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

#include "live/live_memory.hpp"

namespace brisel {

class SignalMailboxes {
public:
    SignalMailboxes(std::size_t max_length, double max_age, LiveMemory& memory)
        : max_length_(max_length), max_age_(max_age), memory_(memory) {}
    ~SignalMailboxes();
    // Stores {"id","from","payload","created_at"}; answers the new id, or nothing when the
    // live memory budget is spent.
    std::optional<std::int64_t> post(const std::string& key, const std::string& from, const std::string& payload_json,
                                     double now);
    // The whole answer {"last_id":N,"messages":[...]} for ids above `after`.
    std::string read(const std::string& key, std::int64_t after, double now);
    // Drops expired messages of every mailbox, also those nobody reads any more.
    void sweep(double now);

private:
    struct Message {
        std::int64_t id;
        double at;
        std::string json;
    };
    struct Box {
        std::int64_t last_id = 0;  // kept when the messages go, so ids never repeat
        std::deque<Message> messages;
    };
    void expire(Box& box, double now);
    void drop_front(Box& box);

    std::size_t max_length_;
    double max_age_;
    LiveMemory& memory_;
    std::mutex mutex_;
    std::unordered_map<std::string, Box> boxes_;
};

}  // namespace brisel
