#pragma once
// Control event mailboxes (room and target) and the WebSockets listening on each.
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "live/live_memory.hpp"
#include "response.hpp"

namespace brisel {

// A connection that receives relayed control events (a control WebSocket).
class ControlPeer {
public:
    virtual ~ControlPeer() = default;
    // Queues one text frame; must not block (called from other connections' threads).
    virtual void deliver(std::shared_ptr<const std::string> frame) = 0;
};

class ControlHub {
public:
    ControlHub(std::size_t max_length, double max_age, LiveMemory& memory)
        : max_length_(max_length), max_age_(max_age), memory_(memory) {}
    ~ControlHub();

    struct Posted {
        std::int64_t last_id = 0;
        std::size_t count = 0;
        bool refused = false;  // the live memory budget is spent: nothing was kept or sent
    };
    // Stamps each event with `id` and `from`, keeps them for reads and hands one frame
    // {"events":[...]} to every peer on the key except `sender`. `events` must be an array
    // of objects.
    Posted post(const std::string& key, const std::string& from, const ojson& events, const ControlPeer* sender,
                double now);
    // {"ok":true,"last_id":N,"events":[...]} for ids above `after`.
    std::string read(const std::string& key, std::int64_t after, double now);

    // Drops expired events of every mailbox, also those nobody reads any more.
    void sweep(double now);

    void join(const std::string& key, const std::shared_ptr<ControlPeer>& peer);
    void leave(const std::string& key, const ControlPeer* peer);

private:
    struct Event {
        std::int64_t id;
        double at;
        std::string json;
    };
    struct Box {
        std::int64_t last_id = 0;
        std::deque<Event> events;
        std::vector<std::weak_ptr<ControlPeer>> peers;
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
