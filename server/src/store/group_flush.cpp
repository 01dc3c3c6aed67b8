#include "store/group_flush.hpp"

#include <exception>

namespace brisel {

GroupFlush::GroupFlush(std::function<void()> flush) : flush_(std::move(flush)), thread_([this] { run(); }) {}

GroupFlush::~GroupFlush() { stop(); }

void GroupFlush::stop() {
    {
        std::lock_guard lock(mutex_);
        if (stopping_) return;
        stopping_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable()) thread_.join();
}

namespace {
bool flushed(const std::function<void()>& flush) {
    try {
        flush();
        return true;
    } catch (const std::exception&) {
        return false;
    }
}
}  // namespace

void GroupFlush::after_flush(Done done) {
    {
        std::lock_guard lock(mutex_);
        if (!stopping_) {
            waiting_.push_back(std::move(done));
            wake_.notify_one();
            return;
        }
        ++flushes_;
    }
    done(flushed(flush_));
}

std::uint64_t GroupFlush::flushes() const {
    std::lock_guard lock(mutex_);
    return flushes_;
}

void GroupFlush::run() {
    std::vector<Done> batch;
    for (;;) {
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return stopping_ || !waiting_.empty(); });
            if (waiting_.empty()) return;  // stopping, and nobody waits
            // Everyone in the batch committed before this flush starts: it covers them all.
            batch.swap(waiting_);
            ++flushes_;
        }
        const bool durable = flushed(flush_);
        for (auto& done : batch) done(durable);
        batch.clear();
    }
}

}  // namespace brisel
