// Signaling mailboxes and screen frames.
#include <thread>

#include "fixture.hpp"

namespace brisel::test {
namespace {

class RealtimeTest : public ServerTest {
protected:
    std::vector<std::string> server_args() override {
        return {"--signal-mailbox-length", "5", "--max-frame", "64K", "--max-signal-message", "2K"};
    }
    void SetUp() override {
        ServerTest::SetUp();
        room = friends("alice", "bob");
    }
    HttpResult signal(const std::string& to, const std::string& from, const json& payload) {
        return post("/signal/" + room + "/" + to, {{"from", from}, {"payload", payload}});
    }
    std::string room;
};

TEST_F(RealtimeTest, SignalingMailboxesArePerRecipientWithCursors) {
    EXPECT_EQ(fetch("/signal/" + room + "/bob?after=0").body, R"({"last_id":0,"messages":[]})");
    double before = static_cast<double>(time(nullptr));
    EXPECT_EQ(signal("bob", "alice", {{"t", "ring"}, {"kind", "voice"}}).json_body()["id"], 1);
    EXPECT_EQ(signal("bob", "alice", {{"t", "cancel"}, {"kind", "voice"}}).json_body()["id"], 2);
    EXPECT_EQ(signal("alice", "bob", {{"t", "ring"}, {"kind", "screen"}}).json_body()["id"], 1);

    auto box = fetch("/signal/" + room + "/bob?after=0").json_body();
    EXPECT_EQ(box["last_id"], 2);
    ASSERT_EQ(box["messages"].size(), 2u);
    auto m = box["messages"][0];
    std::vector<std::string> keys;
    for (auto& [k, v] : m.items()) keys.push_back(k);
    EXPECT_EQ(keys, (std::vector<std::string>{"id", "from", "payload", "created_at"}));
    EXPECT_EQ(m["from"], "alice");
    EXPECT_EQ(m["payload"], json({{"t", "ring"}, {"kind", "voice"}}));
    EXPECT_TRUE(m["created_at"].is_number_float());
    EXPECT_NEAR(m["created_at"].get<double>(), before, 5);

    auto later = fetch("/signal/" + room + "/bob?after=1").json_body();
    ASSERT_EQ(later["messages"].size(), 1u);
    EXPECT_EQ(later["messages"][0]["id"], 2);
    EXPECT_EQ(fetch("/signal/" + room + "/bob?after=2").json_body()["messages"].size(), 0u);
    EXPECT_EQ(fetch("/signal/" + room + "/alice?after=0").json_body()["last_id"], 1);
}

TEST_F(RealtimeTest, MailboxesKeepTheNewestMessagesOnly) {
    for (int i = 1; i <= 8; ++i) signal("bob", "alice", {{"t", "ice"}, {"n", i}});
    auto box = fetch("/signal/" + room + "/bob?after=0").json_body();
    EXPECT_EQ(box["last_id"], 8);
    ASSERT_EQ(box["messages"].size(), 5u);
    EXPECT_EQ(box["messages"][0]["id"], 4);
    EXPECT_EQ(box["messages"][4]["payload"]["n"], 8);
}

TEST_F(RealtimeTest, SignalingRefusesStrangersAndBadMessages) {
    create_user("carl");
    EXPECT_EQ(refusal(signal("carl", "alice", {{"t", "ring"}})), "That user is not part of this conversation.");
    EXPECT_EQ(refusal(post_json(url("/signal/" + room + "/bob"), {{"from", "carl"}, {"payload", {{"t", "ring"}}}},
                                session_header("alice"))),
              "That user is not part of this conversation.");
    EXPECT_EQ(refusal(signal("bob", "carl", {{"t", "ring"}})), "You are not part of this conversation.");
    EXPECT_EQ(refusal(post("/signal/" + room + "/bob", {{"from", "alice"}, {"payload", "ring"}})),
              "Invalid payload: expected an object.");
    auto big = signal("bob", "alice", {{"t", "offer"}, {"sdp", std::string(4000, 'x')}});
    EXPECT_EQ(big.status, 413);
    EXPECT_EQ(fetch("/signal/dm-alice-carl/alice?after=0").status, 403);
    EXPECT_EQ(fetch("/signal/" + room + "/carl?after=0").status, 403);
    EXPECT_EQ(fetch("/signal/" + room + "/bob?after=0").json_body()["last_id"], 0);
}

TEST_F(RealtimeTest, ScreenFramesAreTheNewestPictureWithAChangingTag) {
    std::string u = url("/screen/" + room + "/alice");
    auto none = get(u + "?t=1");
    EXPECT_EQ(none.status, 204);
    EXPECT_EQ(none.body, "");

    std::string jpeg1 = "\xff\xd8\xff" + std::string(1000, '1');
    std::string jpeg2 = "\xff\xd8\xff" + std::string(2000, '2');
    EXPECT_EQ(http("POST", u, jpeg1, {"Content-Type: image/jpeg"}).status, 200);
    auto f1 = get(u + "?t=2");
    EXPECT_EQ(f1.status, 200);
    EXPECT_EQ(f1.body, jpeg1);
    EXPECT_EQ(f1.header("content-type"), "image/jpeg");
    std::string tag1 = f1.header("x-brisel-frame");
    EXPECT_FALSE(tag1.empty());
    EXPECT_EQ(get(u + "?t=3").header("x-brisel-frame"), tag1);

    http("POST", u, jpeg2, {"Content-Type: image/jpeg"});
    auto f2 = get(u + "?t=4");
    EXPECT_EQ(f2.body, jpeg2);
    EXPECT_NE(f2.header("x-brisel-frame"), tag1);
    // The same bytes again are a new picture, with a new tag.
    http("POST", u, jpeg2, {"Content-Type: image/jpeg"});
    EXPECT_NE(get(u).header("x-brisel-frame"), f2.header("x-brisel-frame"));
    // Each presenter has their own frame.
    EXPECT_EQ(get(url("/screen/" + room + "/bob")).status, 204);
}

TEST_F(RealtimeTest, OversizeFramesAre413AndKeepThePreviousFrame) {
    std::string u = url("/screen/" + room + "/alice");
    http("POST", u, "small", {"Content-Type: image/jpeg"});
    auto r = http("POST", u, std::string(100 * 1024, 'x'), {"Content-Type: image/jpeg"});
    EXPECT_EQ(r.status, 413);
    EXPECT_EQ(refusal(r), "Frame too large.");
    EXPECT_EQ(get(u).body, "small");
    EXPECT_EQ(http("POST", url("/screen/" + room + "/carl"), "x", {"Content-Type: image/jpeg", session_header("alice")[0]}).status,
              403);
    EXPECT_EQ(http("POST", u, "", {"Content-Type: image/jpeg"}).status, 400);
}

class ShortLivedTest : public RealtimeTest {
protected:
    std::vector<std::string> server_args() override { return {"--signal-max-age", "1", "--frame-max-age", "1"}; }
};

TEST_F(ShortLivedTest, OldMessagesAndFramesLapse) {
    signal("bob", "alice", {{"t", "ring"}});
    http("POST", url("/screen/" + room + "/alice"), "jpeg", {"Content-Type: image/jpeg"});
    EXPECT_EQ(fetch("/signal/" + room + "/bob?after=0").json_body()["messages"].size(), 1u);
    EXPECT_EQ(fetch("/screen/" + room + "/alice").status, 200);
    std::this_thread::sleep_for(std::chrono::milliseconds(1300));
    auto box = fetch("/signal/" + room + "/bob?after=0").json_body();
    EXPECT_EQ(box["messages"].size(), 0u);
    EXPECT_EQ(box["last_id"], 1);  // the cursor never goes back while the server runs
    EXPECT_EQ(fetch("/screen/" + room + "/alice").status, 204);
}

}  // namespace
}  // namespace brisel::test
