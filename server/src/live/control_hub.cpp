#include "live/control_hub.hpp"

#include <algorithm>

namespace brisel {

namespace {
std::uint64_t cost(const std::string& json) { return json.size() + LiveMemory::entry_overhead; }
}  // namespace

ControlHub::~ControlHub() {
    for (auto& [key, box] : boxes_)
        while (!box.events.empty()) drop_front(box);
}

void ControlHub::drop_front(Box& box) {
    memory_.release(cost(box.events.front().json));
    box.events.pop_front();
}

void ControlHub::expire(Box& box, double now) {
    while (!box.events.empty() && now - box.events.front().at > max_age_) drop_front(box);
}

void ControlHub::sweep(double now) {
    std::lock_guard lock(mutex_);
    for (auto& [key, box] : boxes_) expire(box, now);
}

ControlHub::Posted ControlHub::post(const std::string& key, const std::string& from, const ojson& events,
                                    const ControlPeer* sender, double now) {
    std::vector<std::shared_ptr<ControlPeer>> targets;
    std::string frame = "{\"events\":[";
    Posted result;
    {
        std::lock_guard lock(mutex_);
        Box& box = boxes_[key];
        expire(box, now);
        // The whole batch is kept or none of it: a half-relayed batch of input would leave a
        // key or button down on the other side.
        std::vector<std::string> stamped_events;
        std::uint64_t needed = 0;
        std::int64_t id = box.last_id;
        for (const auto& e : events) {
            ojson stamped = e;
            stamped["id"] = ++id;
            stamped["from"] = from;
            stamped_events.push_back(stamped.dump(-1, ' ', false, ojson::error_handler_t::replace));
            needed += cost(stamped_events.back());
        }
        if (!memory_.reserve(needed)) {
            result.refused = true;
            result.last_id = box.last_id;
            return result;
        }
        bool first = true;
        for (auto& json : stamped_events) {
            if (!first) frame += ',';
            frame += json;
            first = false;
            box.events.push_back({++box.last_id, now, std::move(json)});
            ++result.count;
        }
        while (box.events.size() > max_length_) drop_front(box);
        result.last_id = box.last_id;
        // Copy the listeners under the lock, send without it.
        for (auto it = box.peers.begin(); it != box.peers.end();) {
            if (auto p = it->lock()) {
                if (p.get() != sender) targets.push_back(std::move(p));
                ++it;
            } else {
                it = box.peers.erase(it);
            }
        }
    }
    frame += "]}";
    if (result.count == 0) return result;
    auto shared = std::make_shared<const std::string>(std::move(frame));
    for (auto& p : targets) p->deliver(shared);
    return result;
}

std::string ControlHub::read(const std::string& key, std::int64_t after, double now) {
    std::lock_guard lock(mutex_);
    auto it = boxes_.find(key);
    if (it == boxes_.end()) return "{\"ok\":true,\"last_id\":0,\"events\":[]}";
    Box& box = it->second;
    expire(box, now);
    std::string out = "{\"ok\":true,\"last_id\":" + std::to_string(box.last_id) + ",\"events\":[";
    bool first = true;
    for (const auto& e : box.events) {
        if (e.id <= after) continue;
        if (!first) out += ',';
        out += e.json;
        first = false;
    }
    out += "]}";
    return out;
}

void ControlHub::join(const std::string& key, const std::shared_ptr<ControlPeer>& peer) {
    std::lock_guard lock(mutex_);
    boxes_[key].peers.push_back(peer);
}

void ControlHub::leave(const std::string& key, const ControlPeer* peer) {
    std::lock_guard lock(mutex_);
    auto it = boxes_.find(key);
    if (it == boxes_.end()) return;
    auto& peers = it->second.peers;
    peers.erase(std::remove_if(peers.begin(), peers.end(),
                               [&](const std::weak_ptr<ControlPeer>& w) {
                                   auto p = w.lock();
                                   return !p || p.get() == peer;
                               }),
                peers.end());
}

}  // namespace brisel
