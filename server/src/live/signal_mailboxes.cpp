#include "live/signal_mailboxes.hpp"

#include "response.hpp"

namespace brisel {

namespace {
std::uint64_t cost(const std::string& json) { return json.size() + LiveMemory::entry_overhead; }
}  // namespace

SignalMailboxes::~SignalMailboxes() {
    for (auto& [key, box] : boxes_)
        while (!box.messages.empty()) drop_front(box);
}

void SignalMailboxes::drop_front(Box& box) {
    memory_.release(cost(box.messages.front().json));
    box.messages.pop_front();
}

void SignalMailboxes::expire(Box& box, double now) {
    while (!box.messages.empty() && now - box.messages.front().at > max_age_) drop_front(box);
}

std::optional<std::int64_t> SignalMailboxes::post(const std::string& key, const std::string& from,
                                                  const std::string& payload_json, double now) {
    std::lock_guard lock(mutex_);
    Box& box = boxes_[key];
    expire(box, now);
    const std::int64_t id = box.last_id + 1;
    std::string json = "{\"id\":" + std::to_string(id) + ",\"from\":" + ojson(from).dump() +
                       ",\"payload\":" + payload_json + ",\"created_at\":" + ojson(now).dump() + "}";
    if (!memory_.reserve(cost(json))) return std::nullopt;
    box.last_id = id;
    box.messages.push_back({id, now, std::move(json)});
    while (box.messages.size() > max_length_) drop_front(box);
    return id;
}

std::string SignalMailboxes::read(const std::string& key, std::int64_t after, double now) {
    std::lock_guard lock(mutex_);
    auto it = boxes_.find(key);
    if (it == boxes_.end()) return "{\"last_id\":0,\"messages\":[]}";
    Box& box = it->second;
    expire(box, now);
    std::string out = "{\"last_id\":" + std::to_string(box.last_id) + ",\"messages\":[";
    bool first = true;
    for (const auto& m : box.messages) {
        if (m.id <= after) continue;
        if (!first) out += ',';
        out += m.json;
        first = false;
    }
    out += "]}";
    return out;
}

void SignalMailboxes::sweep(double now) {
    std::lock_guard lock(mutex_);
    for (auto& [key, box] : boxes_) expire(box, now);
}

}  // namespace brisel
