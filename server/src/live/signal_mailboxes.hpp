#pragma once
// Signaling mailboxes, one per room and recipient, in memory and bounded in length and age.
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <unordered_map>

namespace brisel {

class SignalMailboxes {
public:
    SignalMailboxes(std::size_t max_length, double max_age) : max_length_(max_length), max_age_(max_age) {}
    // Stores {"id","from","payload","created_at"}; answers the new id.
    std::int64_t post(const std::string& key, const std::string& from, const std::string& payload_json, double now);
    // The whole answer {"last_id":N,"messages":[...]} for ids above `after`.
    std::string read(const std::string& key, std::int64_t after, double now);

private:
    struct Message {
        std::int64_t id;
        double at;
        std::string json;
    };
    struct Box {
        std::int64_t last_id = 0;
        std::deque<Message> messages;
    };
    void expire(Box& box, double now);

    std::size_t max_length_;
    double max_age_;
    std::mutex mutex_;
    std::unordered_map<std::string, Box> boxes_;
};

}  // namespace brisel
