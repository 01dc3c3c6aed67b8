// Failed sign-ins are limited per name and per address over a sliding window (injected clock).
#include <gtest/gtest.h>

#include "sign_in_limiter.hpp"

namespace brisel {
namespace {

using Outcome = SignInLimiter::Outcome;

SignInLimiter limiter() { return SignInLimiter({3, 5, 60}); }

void fail(SignInLimiter& l, const std::string& name, const std::string& address, double now) {
    ASSERT_FALSE(l.begin(name, address, now).has_value()) << name << " from " << address << " at " << now;
    l.finish(name, address, Outcome::failed, now);
}

TEST(SignInLimits, ANameIsLockedAfterItsFailuresUntilTheOldestAgesOut) {
    auto l = limiter();
    fail(l, "alice", "10.0.0.1", 100);
    fail(l, "alice", "10.0.0.2", 110);
    fail(l, "alice", "10.0.0.3", 120);
    EXPECT_EQ(l.begin("alice", "10.0.0.4", 125), 35);  // the failure at 100 lapses at 160
    EXPECT_EQ(l.begin("alice", "10.0.0.4", 159.5), 1);
    EXPECT_FALSE(l.begin("bob", "10.0.0.4", 125).has_value());  // other names are untouched
    l.finish("bob", "10.0.0.4", Outcome::succeeded, 125);
    ASSERT_FALSE(l.begin("alice", "10.0.0.4", 160).has_value());
    l.finish("alice", "10.0.0.4", Outcome::failed, 160);
    EXPECT_EQ(l.begin("alice", "10.0.0.4", 161), 9);
}

TEST(SignInLimits, AnAddressIsLockedAfterFailuresOnManyNames) {
    auto l = limiter();
    const char* names[] = {"aa", "bb", "cc", "dd", "ee"};
    for (int i = 0; i < 5; ++i) fail(l, names[i], "10.0.0.9", 100 + i);
    EXPECT_EQ(l.begin("ff", "10.0.0.9", 110), 50);
    EXPECT_FALSE(l.begin("ff", "10.0.0.8", 110).has_value());  // another address may go on
}

TEST(SignInLimits, TriesInFlightCountSoAParallelBurstIsCutAtTheLimit) {
    auto l = limiter();
    int admitted = 0, refused = 0;
    for (int i = 0; i < 80; ++i) {
        auto wait = l.begin("alice", "10.0.0.1", 100);
        if (wait) {
            EXPECT_EQ(*wait, 60);  // nothing has failed yet: the whole window lies ahead
            ++refused;
        } else {
            ++admitted;
        }
    }
    EXPECT_EQ(admitted, 3);
    EXPECT_EQ(refused, 77);
    // Abandoned tries (the hashing queue was full) do not count as failures.
    for (int i = 0; i < 3; ++i) l.finish("alice", "10.0.0.1", Outcome::abandoned, 101);
    EXPECT_FALSE(l.begin("alice", "10.0.0.1", 101).has_value());
}

TEST(SignInLimits, TheRightPasswordClearsTheNameButNotTheAddress) {
    auto l = limiter();
    fail(l, "alice", "10.0.0.1", 100);
    fail(l, "alice", "10.0.0.1", 101);
    ASSERT_FALSE(l.begin("alice", "10.0.0.1", 102).has_value());
    l.finish("alice", "10.0.0.1", Outcome::succeeded, 102);
    fail(l, "alice", "10.0.0.1", 103);
    fail(l, "alice", "10.0.0.1", 104);
    ASSERT_FALSE(l.begin("alice", "10.0.0.1", 105).has_value());  // 2 failures of the name, 4 of the address
    l.finish("alice", "10.0.0.1", Outcome::failed, 105);
    EXPECT_EQ(l.begin("zed", "10.0.0.1", 106), 54);  // 5 failures from the address, oldest at 100
}

TEST(SignInLimits, ForgottenGuessesCostNoMemory) {
    auto l = limiter();
    for (int i = 0; i < 1000; ++i) fail(l, "user" + std::to_string(i), "10.1." + std::to_string(i) + ".1", 100);
    EXPECT_EQ(l.remembered(), 2000u);
    // Nobody comes back to these names; the next sign-in after the window sweeps them.
    ASSERT_FALSE(l.begin("alice", "10.0.0.1", 200).has_value());
    l.finish("alice", "10.0.0.1", Outcome::succeeded, 200);
    EXPECT_EQ(l.remembered(), 0u);
}

TEST(SignInLimits, TheWaitTextSaysWhenToRetry) {
    EXPECT_EQ(sign_in_wait_text(30), "Too many failed sign-ins. Try again in 30 seconds.");
    EXPECT_EQ(sign_in_wait_text(1), "Too many failed sign-ins. Try again in 1 second.");
}

}  // namespace
}  // namespace brisel
