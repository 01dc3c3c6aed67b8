#pragma once
// The newest screen frame per room and presenter, shared (never copied) by every answer.
#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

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
