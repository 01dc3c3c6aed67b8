#pragma once
// The newest screen frame per room and presenter, shared (never copied) by every answer.
#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

#include "live/live_memory.hpp"
#include "response.hpp"

namespace brisel {

// The picture lives in a sealed memory file when the system has them, so answers hand it to
// the socket with sendfile: no per-answer copy in the process nor a second one in the kernel.
// `jpeg` holds the bytes only where no memory file could be made.
struct Frame {
    FileSlice file;
    std::shared_ptr<const std::string> jpeg;
    std::string tag;
};

class ScreenFrames {
public:
    using Clock = std::chrono::steady_clock;
    ScreenFrames(double max_age_seconds, LiveMemory& memory);
    ~ScreenFrames();
    // Answers the new frame tag, or nothing when the live memory budget is spent.
    std::optional<std::string> put(const std::string& key, std::string jpeg);
    std::optional<Frame> get(const std::string& key);  // nothing when none or too old
    // Releases every frame older than the age limit, also those nobody asks for any more.
    void sweep(Clock::time_point now);

private:
    struct Entry {
        Frame frame;
        std::chrono::steady_clock::time_point at;
        std::uint64_t cost;
    };
    std::chrono::duration<double> max_age_;
    LiveMemory& memory_;
    std::string run_prefix_;  // differs per server run, so a restart never repeats a tag
    std::atomic<std::uint64_t> counter_{0};
    std::mutex mutex_;
    std::unordered_map<std::string, Entry> frames_;
};

}  // namespace brisel
