#pragma once
// Live connections, so a graceful shutdown can close the idle ones and wait for the rest.
#include <cstdint>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace brisel {

class Closable {
public:
    virtual ~Closable() = default;
    // Closes the connection when it is idle, or once its answer in flight is written.
    virtual void shutdown() = 0;
};

class SessionRegistry {
public:
    std::uint64_t add(std::weak_ptr<Closable> s) {
        std::lock_guard lock(mutex_);
        sessions_.emplace(++next_, std::move(s));
        return next_;
    }
    void remove(std::uint64_t id) {
        std::lock_guard lock(mutex_);
        sessions_.erase(id);
    }
    std::size_t size() {
        std::lock_guard lock(mutex_);
        return sessions_.size();
    }
    void shutdown_all() {
        std::vector<std::shared_ptr<Closable>> live;
        {
            std::lock_guard lock(mutex_);
            for (auto& [id, w] : sessions_)
                if (auto s = w.lock()) live.push_back(std::move(s));
        }
        for (auto& s : live) s->shutdown();
    }

private:
    std::mutex mutex_;
    std::uint64_t next_ = 0;
    std::unordered_map<std::uint64_t, std::weak_ptr<Closable>> sessions_;
};

}  // namespace brisel
