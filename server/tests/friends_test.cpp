// Friend requests, answers, lists and presence.
#include "fixture.hpp"

namespace brisel::test {
namespace {

TEST_F(ServerTest, RequestAcceptMakesAMutualFriendship) {
    create_user("alice");
    create_user("bob");
    auto sent = post("/friends/request", {{"from", "alice"}, {"to", " Bob "}});
    EXPECT_EQ(sent.json_body()["request"]["to"], "bob") << sent.body;
    EXPECT_EQ(fetch("/friends/requests/bob?direction=incoming").json_body()["requests"],
              json::parse(R"([{"from":"alice","to":"bob"}])"));
    EXPECT_EQ(fetch("/friends/requests/alice?direction=outgoing").json_body()["requests"],
              json::parse(R"([{"from":"alice","to":"bob"}])"));
    EXPECT_EQ(fetch("/friends/requests/alice?direction=incoming").json_body()["requests"].size(), 0u);

    EXPECT_EQ(post("/friends/respond", {{"from", "alice"}, {"to", "bob"}, {"accept", true}}).json_body()["ok"], true);
    auto alice = fetch("/friends/list/alice").json_body()["friends"];
    auto bob = fetch("/friends/list/bob").json_body()["friends"];
    ASSERT_EQ(alice.size(), 1u);
    ASSERT_EQ(bob.size(), 1u);
    EXPECT_EQ(alice[0]["name"], "bob");
    EXPECT_EQ(alice[0]["display"], "bob");
    EXPECT_EQ(bob[0]["name"], "alice");
    EXPECT_EQ(fetch("/friends/requests/bob?direction=incoming").json_body()["requests"].size(), 0u);
}

TEST_F(ServerTest, DeclineRemovesTheRequestAndAskingBackBefriends) {
    create_user("alice");
    create_user("bob");
    create_user("carl");
    post("/friends/request", {{"from", "alice"}, {"to", "bob"}});
    EXPECT_EQ(post("/friends/respond", {{"from", "alice"}, {"to", "bob"}, {"accept", false}}).json_body()["ok"], true);
    EXPECT_EQ(fetch("/friends/requests/bob?direction=incoming").json_body()["requests"].size(), 0u);
    EXPECT_EQ(fetch("/friends/list/bob").json_body()["friends"].size(), 0u);
    EXPECT_EQ(refusal(post("/friends/respond", {{"from", "alice"}, {"to", "bob"}, {"accept", true}})),
              "No friend request from @alice.");

    post("/friends/request", {{"from", "carl"}, {"to", "alice"}});
    auto back = post("/friends/request", {{"from", "alice"}, {"to", "carl"}});
    EXPECT_EQ(back.json_body()["ok"], true);
    EXPECT_EQ(back.json_body()["friends"], true);
    EXPECT_EQ(fetch("/friends/list/carl").json_body()["friends"][0]["name"], "alice");
    EXPECT_EQ(fetch("/friends/requests/alice?direction=incoming").json_body()["requests"].size(), 0u);
}

TEST_F(ServerTest, RequestsThatMakeNoSenseAreRefused) {
    friends("alice", "bob");
    create_user("carl");
    post("/friends/request", {{"from", "alice"}, {"to", "carl"}});
    struct Case {
        std::string from, to, error;
    } cases[] = {
        {"alice", "alice", "You can't add yourself."},
        {"alice", "zed", "No user named @zed."},
        {"alice", "bob", "You are already friends with @bob."},
        {"alice", "carl", "You already sent @carl a request."},
        // zed has no account, so no session either (see OpenProtocolTest for the name rule).
        {"zed", "alice", "Your session has ended. Sign in again."},
        {"alice", "b0b", "Use only letters a-z, 2-32 characters."},
    };
    for (const auto& c : cases) EXPECT_EQ(refusal(post("/friends/request", {{"from", c.from}, {"to", c.to}})), c.error);
    EXPECT_EQ(fetch("/friends/requests/carl?direction=incoming").json_body()["requests"].size(), 1u);
}

TEST_F(ServerTest, HeartbeatsFeedLastSeenAvatarAndIp) {
    friends("alice", "bob");
    auto before = fetch("/friends/list/alice").json_body()["friends"][0];
    EXPECT_FALSE(before.contains("last_seen"));
    auto hb = post("/friends/heartbeat",
                   {{"name", "bob"}, {"avatar", "chip"}, {"tailscale_ip", "100.64.1.2"}, {"os_user", "bobby"}});
    EXPECT_EQ(hb.json_body()["ok"], true);
    auto f = fetch("/friends/list/alice").json_body()["friends"][0];
    EXPECT_EQ(f["name"], "bob");
    EXPECT_EQ(f["avatar"], "chip");
    EXPECT_EQ(f["ip"], "100.64.1.2");
    EXPECT_NEAR(f["last_seen"].get<double>(), static_cast<double>(time(nullptr)), 5);
    EXPECT_FALSE(f.contains("os_user"));
    EXPECT_EQ(refusal(post("/friends/heartbeat", {{"name", "zed"}})), "Your session has ended. Sign in again.");
    // The name-less heartbeat is a bad request, not a crash.
    EXPECT_EQ(post_json(url("/friends/heartbeat"), json::object(), session_header("bob")).status, 400);
}

TEST_F(ServerTest, ListsOfUnknownUsersNeedASessionAndBadQueriesAreRefused) {
    // Lists of names without an account are covered where no session is needed (OpenProtocolTest).
    EXPECT_EQ(fetch("/friends/list/nobody").status, 401);
    create_user("alice");
    EXPECT_EQ(fetch("/friends/requests/alice?direction=sideways").status, 400);
}

}  // namespace
}  // namespace brisel::test
