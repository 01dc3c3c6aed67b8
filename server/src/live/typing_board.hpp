#pragma once
// Who is typing in which room; a mark lapses when it is not renewed in time.
#include <chrono>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace brisel {

class TypingBoard {
public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;
    // The clock is a parameter so that lapses can be checked to the millisecond without waiting.
    explicit TypingBoard(std::chrono::milliseconds lifetime = std::chrono::seconds(6),
                         Clock now = [] { return std::chrono::steady_clock::now(); })
        : lifetime_(lifetime), now_(std::move(now)) {}
    void set(const std::string& room, const std::string& name, bool typing);
    std::vector<std::string> typing(const std::string& room);

private:
    std::chrono::milliseconds lifetime_;
    Clock now_;
    std::mutex mutex_;
    std::unordered_map<std::string, std::map<std::string, std::chrono::steady_clock::time_point>> rooms_;
};

}  // namespace brisel
