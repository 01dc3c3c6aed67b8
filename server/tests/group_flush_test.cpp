// Group commit: messages acknowledged while a disk flush runs are served by the next one flush,
// a failed flush is never reported as durable, and stopping serves whoever still waits.
#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <vector>

#include "store/group_flush.hpp"

namespace brisel {
namespace {

// A flush the test holds open until it says so, numbering the flushes as they start.
class HeldFlush {
public:
    void operator()() {
        std::unique_lock lock(mutex_);
        ++started_;
        changed_.notify_all();
        changed_.wait(lock, [this] { return released_ >= started_; });
        if (failing_) throw std::runtime_error("disk refused the flush");
    }
    void wait_started(int n) {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return started_ >= n; });
    }
    void release(int n, bool failing = false) {
        std::lock_guard lock(mutex_);
        released_ = n;
        failing_ = failing;
        changed_.notify_all();
    }
    int started() {
        std::lock_guard lock(mutex_);
        return started_;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    int started_ = 0, released_ = 0;
    bool failing_ = false;
};

// What each caller was told, in the order the answers came.
struct Answers {
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::pair<int, bool>> seen;  // (caller, durable)

    GroupFlush::Done for_caller(int caller) {
        return [this, caller](bool durable) {
            std::lock_guard lock(mutex);
            seen.emplace_back(caller, durable);
            changed.notify_all();
        };
    }
    void wait_count(std::size_t n) {
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return seen.size() >= n; });
    }
};

TEST(GroupFlush, CallersWaitingDuringAFlushShareTheNextOne) {
    HeldFlush disk;
    Answers answers;
    GroupFlush flush([&disk] { disk(); });
    flush.after_flush(answers.for_caller(0));
    disk.wait_started(1);
    // Fifty messages arrive while the first flush is on the disk.
    for (int caller = 1; caller <= 50; ++caller) flush.after_flush(answers.for_caller(caller));
    {
        std::lock_guard lock(answers.mutex);
        EXPECT_TRUE(answers.seen.empty()) << "nobody is answered before their flush ends";
    }
    disk.release(1);
    answers.wait_count(1);
    disk.wait_started(2);
    disk.release(2);
    answers.wait_count(51);
    EXPECT_EQ(disk.started(), 2);
    EXPECT_EQ(flush.flushes(), 2u);
    std::lock_guard lock(answers.mutex);
    EXPECT_EQ(answers.seen.front(), std::make_pair(0, true));
    for (const auto& [caller, durable] : answers.seen) EXPECT_TRUE(durable) << caller;
}

TEST(GroupFlush, AFailedFlushIsNeverReportedAsDurable) {
    HeldFlush disk;
    Answers answers;
    GroupFlush flush([&disk] { disk(); });
    flush.after_flush(answers.for_caller(1));
    disk.wait_started(1);
    flush.after_flush(answers.for_caller(2));  // waits for the second flush
    disk.release(1, /*failing=*/true);
    answers.wait_count(1);
    disk.wait_started(2);
    disk.release(2, /*failing=*/false);
    answers.wait_count(2);
    std::lock_guard lock(answers.mutex);
    EXPECT_EQ(answers.seen, (std::vector<std::pair<int, bool>>{{1, false}, {2, true}}));
}

TEST(GroupFlush, StoppingServesWhoeverWaitsAndLaterCallersFlushThemselves) {
    HeldFlush disk;
    Answers answers;
    GroupFlush flush([&disk] { disk(); });
    flush.after_flush(answers.for_caller(1));
    disk.wait_started(1);
    flush.after_flush(answers.for_caller(2));
    disk.release(10);  // every flush from here on ends at once
    flush.stop();
    EXPECT_EQ(answers.seen.size(), 2u) << "stop returns only once the waiting caller is answered";
    flush.after_flush(answers.for_caller(3));
    ASSERT_EQ(answers.seen.size(), 3u) << "after stop the caller's own thread flushes and answers";
    EXPECT_EQ(answers.seen.back(), std::make_pair(3, true));
    EXPECT_EQ(disk.started(), 3);
}

}  // namespace
}  // namespace brisel
