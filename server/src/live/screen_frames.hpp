#pragma once
// The newest screen frame per room and presenter, shared (never copied) by every answer.
#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

namespace brisel {

struct Frame {
    std::shared_ptr<const std::string> jpeg;
    std::string tag;
};

class ScreenFrames {
public:
    explicit ScreenFrames(double max_age_seconds);
    std::string put(const std::string& key, std::string jpeg);  // answers the new frame tag
    std::optional<Frame> get(const std::string& key);            // nothing when none or too old

private:
    struct Entry {
        Frame frame;
        std::chrono::steady_clock::time_point at;
    };
    std::chrono::duration<double> max_age_;
    std::string run_prefix_;  // differs per server run, so a restart never repeats a tag
    std::atomic<std::uint64_t> counter_{0};
    std::mutex mutex_;
    std::unordered_map<std::string, Entry> frames_;
};

}  // namespace brisel
