#include "live/screen_frames.hpp"

#include <cstdio>

#include "text.hpp"

namespace brisel {

ScreenFrames::ScreenFrames(double max_age_seconds) : max_age_(max_age_seconds) {
    auto t = static_cast<unsigned long long>(now_seconds() * 1000);
    char buf[32];
    std::snprintf(buf, sizeof buf, "%llx", t);
    run_prefix_ = buf;
}

std::string ScreenFrames::put(const std::string& key, std::string jpeg) {
    std::string tag = run_prefix_ + "-" + std::to_string(++counter_);
    auto shared = std::make_shared<const std::string>(std::move(jpeg));
    std::lock_guard lock(mutex_);
    frames_[key] = Entry{Frame{std::move(shared), tag}, std::chrono::steady_clock::now()};
    return tag;
}

std::optional<Frame> ScreenFrames::get(const std::string& key) {
    std::lock_guard lock(mutex_);
    auto it = frames_.find(key);
    if (it == frames_.end()) return std::nullopt;
    if (std::chrono::steady_clock::now() - it->second.at > max_age_) {
        frames_.erase(it);  // an old frame is released, not kept around
        return std::nullopt;
    }
    return it->second.frame;
}

}  // namespace brisel
