// The live relays draw on one server-wide memory budget: what they keep is accounted, a post
// that does not fit is refused, and expired entries give their memory back through the
// periodic sweep even when nobody touches their mailbox again. Clocks are injected.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "live/control_hub.hpp"
#include "live/live_memory.hpp"
#include "live/screen_frames.hpp"
#include "live/signal_mailboxes.hpp"
#include "live/typing_board.hpp"

namespace brisel {
namespace {

TEST(LiveMemoryBudget, ReservesUpToTheLimitAndNoFurther) {
    LiveMemory m(1000);
    EXPECT_TRUE(m.reserve(600));
    EXPECT_FALSE(m.reserve(401));
    EXPECT_EQ(m.used(), 600u);
    EXPECT_TRUE(m.reserve(400));
    EXPECT_FALSE(m.reserve(1));
    m.release(1000);
    EXPECT_EQ(m.used(), 0u);
    EXPECT_FALSE(m.reserve(1001));
    EXPECT_FALSE(m.reserve(~0ull));  // no wrap-around
}

TEST(SignalMailboxesMemory, ExpiredMessagesAreReleasedBySweepWithoutAnyRead) {
    LiveMemory m(1 << 20);
    {
        SignalMailboxes boxes(256, 30, m);
        // {"id":1,"from":"alice","payload":{"t":1},"created_at":100.0} is 60 bytes, plus 96.
        ASSERT_EQ(boxes.post("dm-alice-bob/bob", "alice", R"({"t":1})", 100.0), 1);
        EXPECT_EQ(m.used(), 156u);
        ASSERT_EQ(boxes.post("dm-alice-bob/bob", "alice", R"({"t":1})", 110.0), 2);
        ASSERT_EQ(boxes.post("dm-alice-carol/carol", "alice", R"({"t":1})", 120.0), 1);
        EXPECT_EQ(m.used(), 468u);
        boxes.sweep(129.0);  // nothing is 30 s old yet
        EXPECT_EQ(m.used(), 468u);
        boxes.sweep(135.0);  // the first message has lapsed
        EXPECT_EQ(m.used(), 312u);
        boxes.sweep(151.0);
        EXPECT_EQ(m.used(), 0u);
        // Ids go on from where they were: a reader's cursor stays valid after the sweep.
        EXPECT_EQ(boxes.post("dm-alice-bob/bob", "alice", R"({"t":1})", 152.0), 3);
        EXPECT_EQ(boxes.read("dm-alice-bob/bob", 2, 152.0).substr(0, 14), R"({"last_id":3,")");
    }
    EXPECT_EQ(m.used(), 0u);  // a closed hub gives everything back
}

TEST(SignalMailboxesMemory, APostThatDoesNotFitIsRefusedAndTheMailboxKeepsItsContents) {
    LiveMemory m(400);
    SignalMailboxes boxes(256, 30, m);
    ASSERT_EQ(boxes.post("dm-alice-bob/bob", "alice", R"({"t":1})", 100.0), 1);
    ASSERT_EQ(boxes.post("dm-alice-bob/bob", "alice", R"({"t":1})", 100.0), 2);
    EXPECT_EQ(boxes.post("dm-alice-bob/bob", "alice", R"({"t":1})", 100.0), std::nullopt);
    EXPECT_EQ(m.used(), 312u);
    // The refused post took no id.
    boxes.sweep(200.0);
    EXPECT_EQ(boxes.post("dm-alice-bob/bob", "alice", R"({"t":1})", 200.0), 3);
}

TEST(SignalMailboxesMemory, MessagesPushedOutByTheLengthBoundAreReleased) {
    LiveMemory m(1 << 20);
    SignalMailboxes boxes(2, 30, m);
    for (int i = 0; i < 5; ++i) boxes.post("dm-alice-bob/bob", "alice", R"({"t":1})", 100.0);
    EXPECT_EQ(m.used(), 312u);
}

TEST(ControlHubMemory, BatchesAreKeptWholeOrRefusedWholeAndSweptWhenOld) {
    LiveMemory m(1000);
    ControlHub hub(1024, 30, m);
    ojson two = ojson::parse(R"([{"kind":"move","x":0.5,"y":0.5},{"kind":"down","button":0}])");
    auto first = hub.post("dm-alice-bob/bob", "alice", two, nullptr, 100.0);
    ASSERT_FALSE(first.refused);
    EXPECT_EQ(first.count, 2u);
    // {"kind":"move","x":0.5,"y":0.5,"id":1,"from":"alice"} is 53 bytes,
    // {"kind":"down","button":0,"id":2,"from":"alice"} is 48; each plus 96.
    EXPECT_EQ(m.used(), 293u);
    ojson many = ojson::array();
    for (int i = 0; i < 6; ++i) many.push_back(two[0]);
    auto refused = hub.post("dm-alice-bob/bob", "alice", many, nullptr, 101.0);
    EXPECT_TRUE(refused.refused);
    EXPECT_EQ(refused.count, 0u);
    EXPECT_EQ(refused.last_id, 2);
    EXPECT_EQ(m.used(), 293u);
    EXPECT_EQ(hub.read("dm-alice-bob/bob", 0, 101.0).find("\"id\":3"), std::string::npos);
    hub.sweep(131.0);
    EXPECT_EQ(m.used(), 0u);
}

TEST(ScreenFramesMemory, ANewFrameReplacesTheOldOnesShareAndOldFramesAreSwept) {
    LiveMemory m(10000);
    ScreenFrames frames(30, m);
    // Picture bytes + key (16 bytes) + 96.
    ASSERT_TRUE(frames.put("dm-alice-bob/bob", std::string(1000, 'j')));
    EXPECT_EQ(m.used(), 1112u);
    ASSERT_TRUE(frames.put("dm-alice-bob/bob", std::string(3000, 'j')));
    EXPECT_EQ(m.used(), 3112u);
    EXPECT_FALSE(frames.put("dm-alice-cat/cat", std::string(8000, 'j')));
    EXPECT_EQ(m.used(), 3112u);
    frames.sweep(ScreenFrames::Clock::now() + std::chrono::seconds(10));
    EXPECT_EQ(m.used(), 3112u);
    frames.sweep(ScreenFrames::Clock::now() + std::chrono::seconds(31));
    EXPECT_EQ(m.used(), 0u);
    EXPECT_FALSE(frames.get("dm-alice-bob/bob").has_value());
}

TEST(TypingBoardMemory, MarksAreAccountedOnceAndLapsedMarksSwept) {
    LiveMemory m(10000);
    TypingBoard board(m, std::chrono::seconds(6));
    // Room (12 bytes) + name + 96.
    ASSERT_TRUE(board.set("dm-alice-bob", "alice", true));
    ASSERT_TRUE(board.set("dm-alice-bob", "alice", true));  // a renewal costs nothing more
    EXPECT_EQ(m.used(), 113u);
    ASSERT_TRUE(board.set("dm-alice-bob", "bob", true));
    EXPECT_EQ(m.used(), 224u);
    ASSERT_TRUE(board.set("dm-alice-bob", "bob", false));
    EXPECT_EQ(m.used(), 113u);
    board.sweep(TypingBoard::Clock::now() + std::chrono::seconds(7));
    EXPECT_EQ(m.used(), 0u);
    EXPECT_TRUE(board.typing("dm-alice-bob").empty());
}

TEST(TypingBoardMemory, AMarkThatDoesNotFitIsRefused) {
    LiveMemory m(150);
    TypingBoard board(m);
    ASSERT_TRUE(board.set("dm-alice-bob", "alice", true));
    EXPECT_FALSE(board.set("dm-alice-bob", "bob", true));
    EXPECT_EQ(board.typing("dm-alice-bob"), std::vector<std::string>{"alice"});
}

}  // namespace
}  // namespace brisel
