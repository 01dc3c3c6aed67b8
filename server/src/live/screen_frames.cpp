#include "live/screen_frames.hpp"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "text.hpp"

namespace brisel {

ScreenFrames::ScreenFrames(double max_age_seconds, LiveMemory& memory) : max_age_(max_age_seconds), memory_(memory) {
    auto t = static_cast<unsigned long long>(now_seconds() * 1000);
    char buf[32];
    std::snprintf(buf, sizeof buf, "%llx", t);
    run_prefix_ = buf;
}

namespace {

// A sealed memory file holding `bytes`, or nothing when the system refuses one.
std::shared_ptr<OpenFile> memory_file(const std::string& bytes) {
    int fd = ::memfd_create("brisel-frame", MFD_CLOEXEC | MFD_ALLOW_SEALING);
    if (fd < 0) return nullptr;
    auto file = std::make_shared<OpenFile>(fd);
    std::size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return nullptr;
        done += static_cast<std::size_t>(n);
    }
    // Answers in flight read from it while a newer frame replaces it: it must never change.
    if (::fcntl(fd, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE | F_SEAL_SEAL) != 0) return nullptr;
    return file;
}

}  // namespace

ScreenFrames::~ScreenFrames() {
    for (auto& [key, entry] : frames_) memory_.release(entry.cost);
}

std::optional<std::string> ScreenFrames::put(const std::string& key, std::string jpeg) {
    const std::uint64_t cost = jpeg.size() + key.size() + LiveMemory::entry_overhead;
    std::string tag = run_prefix_ + "-" + std::to_string(++counter_);
    Frame frame;
    frame.tag = tag;
    if (auto file = memory_file(jpeg))
        frame.file = FileSlice{std::move(file), 0, jpeg.size()};
    else
        frame.jpeg = std::make_shared<const std::string>(std::move(jpeg));
    std::lock_guard lock(mutex_);
    auto it = frames_.find(key);
    if (it != frames_.end()) {
        // The new frame replaces the old one: only the difference is new memory.
        memory_.release(it->second.cost);
        frames_.erase(it);
    }
    if (!memory_.reserve(cost)) return std::nullopt;
    frames_[key] = Entry{std::move(frame), Clock::now(), cost};
    return tag;
}

void ScreenFrames::sweep(Clock::time_point now) {
    std::lock_guard lock(mutex_);
    for (auto it = frames_.begin(); it != frames_.end();) {
        if (now - it->second.at > max_age_) {
            memory_.release(it->second.cost);
            it = frames_.erase(it);
        } else {
            ++it;
        }
    }
}

std::optional<Frame> ScreenFrames::get(const std::string& key) {
    std::lock_guard lock(mutex_);
    auto it = frames_.find(key);
    if (it == frames_.end()) return std::nullopt;
    if (std::chrono::steady_clock::now() - it->second.at > max_age_) {
        memory_.release(it->second.cost);
        frames_.erase(it);  // an old frame is released, not kept around
        return std::nullopt;
    }
    return it->second.frame;
}

}  // namespace brisel
