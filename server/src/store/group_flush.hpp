#pragma once
// Group commit for acknowledged writes: a caller whose commit is in the write-ahead log asks to
// be called back once it is on disk. One thread flushes; every caller that asked while a flush
// was running is served by the next one, so the disk is flushed once per batch of messages, not
// once per message, and no I/O or pool thread waits on the disk meanwhile.
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace brisel {

class GroupFlush {
public:
    // `flush` makes every commit made before it started durable (Db::flush_log).
    explicit GroupFlush(std::function<void()> flush);
    ~GroupFlush();  // serves whoever still waits, then stops
    GroupFlush(const GroupFlush&) = delete;
    GroupFlush& operator=(const GroupFlush&) = delete;

    // `done` runs on the flushing thread once a flush that started after this call has ended;
    // its argument is false when that flush failed (the disk refused it).
    using Done = std::function<void(bool durable)>;
    void after_flush(Done done);
    // Serves whoever waits and ends the thread; later calls flush and answer on the caller's
    // thread.
    void stop();

    std::uint64_t flushes() const;

private:
    void run();

    std::function<void()> flush_;
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::vector<Done> waiting_;
    bool stopping_ = false;
    std::uint64_t flushes_ = 0;
    std::thread thread_;
};

}  // namespace brisel
