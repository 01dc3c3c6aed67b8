// Conversations: who may touch a room, ids, times, cursors, delete, clear, typing, reads.
#include <chrono>
#include <optional>
#include <regex>
#include <thread>

#include "fixture.hpp"

namespace brisel::test {
namespace {

TEST_F(ServerTest, OnlyTheTwoFriendsMayTouchTheirRoom) {
    std::string room = friends("alice", "bob");
    create_user("carl");
    create_user("dora");
    struct Case {
        std::string path;
        json body;
        long status;
        std::string error;
        std::string as = "";  // the signed-in user sending it; by default the one the body names
    } cases[] = {
        {"/chat/dm-bob-alice", {{"name", "alice"}, {"text", "hi"}}, 400, "Invalid room."},
        {"/chat/dm-alice", {{"name", "alice"}, {"text", "hi"}}, 400, "Invalid room."},
        {"/chat/dm-alice-carl", {{"name", "alice"}, {"text", "hi"}}, 403, "Only friends can use this conversation."},
        {"/chat/dm-carl-dora", {{"name", "carl"}, {"text", "hi"}}, 403, "Only friends can use this conversation."},
        {"/chat/" + room, {{"name", "carl"}, {"text", "hi"}}, 403, "That user is not part of this conversation.", "alice"},
        {"/chat/" + room + "/typing", {{"name", "carl"}, {"typing", true}}, 403,
         "That user is not part of this conversation.", "alice"},
        {"/chat/" + room + "/read", {{"name", "carl"}, {"last_id", 1}}, 403, "That user is not part of this conversation.",
         "alice"},
        {"/chat/" + room + "/clear", {{"name", "carl"}}, 403, "That user is not part of this conversation.", "alice"},
        // Signed in as himself, carl is refused the room as a whole.
        {"/chat/" + room, {{"name", "carl"}, {"text", "hi"}}, 403, "You are not part of this conversation."},
        {"/chat/" + room + "/clear", {{"name", "carl"}}, 403, "You are not part of this conversation."},
        {"/chat/" + room, {{"text", "hi"}}, 400, "Missing name."},
        {"/chat/" + room, {{"name", "alice"}, {"text", 5}}, 400, "Invalid text: expected text."},
        {"/chat/" + room, {{"name", "alice"}, {"text", "x"}, {"file", "nope"}}, 400, "Invalid file: expected an object."},
    };
    for (const auto& c : cases) {
        auto r = c.as.empty() ? post(c.path, c.body) : post_json(url(c.path), c.body, session_header(c.as));
        EXPECT_EQ(r.status, c.status) << c.path << " " << c.body.dump();
        EXPECT_EQ(refusal(r), c.error) << c.path << " " << c.body.dump();
    }
    EXPECT_EQ(fetch("/chat/dm-alice-carl?after=0").status, 403);
    EXPECT_EQ(fetch("/chat/" + room + "/presence?name=carl").status, 403);
    EXPECT_EQ(fetch("/chat/" + room + "?after=0").json_body()["messages"].size(), 0u);
}

TEST_F(ServerTest, MessagesGetIncreasingIdsClockTimesAndKeepTheirExtras) {
    std::string room = friends("alice", "bob");
    EXPECT_EQ(fetch("/chat/" + room + "?after=0").body, R"({"messages":[],"last_id":0})");
    post("/chat/" + room, {{"name", "alice"}, {"text", "hello"}});
    json file = {{"name", "a.zip"}, {"size", 3}, {"url", "/files/" + room + "/a.zip"}, {"owner", "bob"}};
    post("/chat/" + room, {{"name", "bob"}, {"text", "a.zip"}, {"file", file}});
    post("/chat/" + room, {{"name", "bob"}, {"text", "🎮 launch"}, {"launch", {{"game", "x"}}}});
    post("/chat/" + room, {{"name", "alice"}});  // missing text reads as empty

    auto all = fetch("/chat/" + room + "?after=0").json_body();
    ASSERT_EQ(all["messages"].size(), 4u);
    EXPECT_EQ(all["last_id"], 4);
    std::regex hhmm("^[0-2][0-9]:[0-5][0-9]$");
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(all["messages"][i]["id"], i + 1);
        EXPECT_TRUE(std::regex_match(all["messages"][i]["time"].get<std::string>(), hhmm));
    }
    auto first = all["messages"][0];
    std::vector<std::string> keys;
    for (auto& [k, v] : first.items()) keys.push_back(k);
    EXPECT_EQ(keys, (std::vector<std::string>{"id", "name", "text", "time"}));
    EXPECT_EQ(all["messages"][1]["file"], file);
    EXPECT_EQ(all["messages"][2]["launch"], json({{"game", "x"}}));
    EXPECT_EQ(all["messages"][3]["text"], "");

    auto after = fetch("/chat/" + room + "?after=2").json_body();
    ASSERT_EQ(after["messages"].size(), 2u);
    EXPECT_EQ(after["messages"][0]["id"], 3);
    EXPECT_EQ(after["last_id"], 4);
    EXPECT_EQ(fetch("/chat/" + room + "?after=abc").status, 400);
}

TEST_F(ServerTest, DeleteOnlyYourOwnAndClearAnswersTheCount) {
    std::string room = friends("alice", "bob");
    for (int i = 0; i < 3; ++i) post("/chat/" + room, {{"name", "alice"}, {"text", "a" + std::to_string(i)}});
    post("/chat/" + room, {{"name", "bob"}, {"text", "b"}});
    EXPECT_EQ(refusal(post("/chat/" + room + "/delete", {{"id", 4}, {"name", "alice"}})),
              "You can only delete your own messages.");
    EXPECT_EQ(refusal(post("/chat/" + room + "/delete", {{"id", 99}, {"name", "alice"}})), "Message not found.");
    EXPECT_EQ(post("/chat/" + room + "/delete", {{"id", 3}, {"name", "alice"}}).json_body()["ok"], true);
    // Deleting the newest never gives its id away again.
    post("/chat/" + room, {{"name", "bob"}, {"text", "c"}});
    auto list = fetch("/chat/" + room + "?after=0").json_body();
    EXPECT_EQ(list["messages"].back()["id"], 5);
    EXPECT_EQ(list["last_id"], 5);

    auto cleared = post("/chat/" + room + "/clear", {{"name", "alice"}}).json_body();
    EXPECT_EQ(cleared["ok"], true);
    EXPECT_EQ(cleared["deleted"], 2);
    auto rest = fetch("/chat/" + room + "?after=0").json_body()["messages"];
    ASSERT_EQ(rest.size(), 2u);
    for (auto& m : rest) EXPECT_EQ(m["name"], "bob");
}

// The lapse itself is checked to the millisecond with a stand-in clock in units_test.cpp; here the
// real server runs with a short lapse and the test waits on what it answers.
class ShortTypingLapseTest : public ServerTest {
protected:
    std::vector<std::string> server_args() override { return {"--typing-lapse", "2"}; }
};

TEST_F(ShortTypingLapseTest, ReadsKeepTheLargestIdAndTypingLapsesUnlessRenewed) {
    using namespace std::chrono_literals;
    using Clock = std::chrono::steady_clock;
    std::string room = friends("alice", "bob");
    post("/chat/" + room + "/read", {{"name", "alice"}, {"last_id", 7}});
    post("/chat/" + room + "/read", {{"name", "alice"}, {"last_id", 3}});
    post("/chat/" + room + "/read", {{"name", "bob"}, {"last_id", 2}});
    auto p = fetch("/chat/" + room + "/presence?name=alice").json_body();
    EXPECT_EQ(p["reads"], json({{"alice", 7}, {"bob", 2}}));
    EXPECT_EQ(p["typing"], json::array());

    auto typing_seen_by_alice = [&] { return fetch("/chat/" + room + "/presence?name=alice").json_body()["typing"]; };
    post("/chat/" + room + "/typing", {{"name", "bob"}, {"typing", true}});
    EXPECT_EQ(typing_seen_by_alice(), json({"bob"}));
    post("/chat/" + room + "/typing", {{"name", "bob"}, {"typing", false}});
    EXPECT_EQ(typing_seen_by_alice(), json::array());

    post("/chat/" + room + "/typing", {{"name", "bob"}, {"typing", true}});
    const auto first_mark_set = Clock::now();  // the first mark ends by this + 2 s
    std::this_thread::sleep_until(first_mark_set + 1s);  // only places the renewal; decides nothing
    const auto before_renewal = Clock::now();
    post("/chat/" + room + "/typing", {{"name", "bob"}, {"typing", true}});
    // Poll until the mark lapses, noting whether it was still shown after the first mark's end.
    bool shown_after_first_end = false;
    std::optional<Clock::time_point> lapse_seen;
    while (!lapse_seen && Clock::now() < before_renewal + 20s) {
        const auto asked = Clock::now();
        json typing = typing_seen_by_alice();
        if (typing == json::array()) lapse_seen = Clock::now();
        else if (typing == json({"bob"}) && asked >= first_mark_set + 2s) shown_after_first_end = true;
        else if (typing != json({"bob"})) ADD_FAILURE() << typing;
        std::this_thread::sleep_for(20ms);
    }
    ASSERT_TRUE(lapse_seen) << "the typing mark never lapsed";
    EXPECT_TRUE(shown_after_first_end) << "the renewal did not extend the mark";
    EXPECT_GE(*lapse_seen - before_renewal, 2s) << "the renewed mark lapsed early";

    // Sending a message ends the sender's typing at once.
    post("/chat/" + room + "/typing", {{"name", "alice"}, {"typing", true}});
    post("/chat/" + room, {{"name", "alice"}, {"text", "done"}});
    EXPECT_EQ(fetch("/chat/" + room + "/presence?name=bob").json_body()["typing"], json::array());
}

TEST_F(ServerTest, MessageTextIsCappedAt8000Characters) {
    std::string room = friends("alice", "bob");
    std::string accents;
    for (int i = 0; i < 8000; ++i) accents += "\u00e9";  // 8000 characters in 16000 bytes
    auto ok = post("/chat/" + room, {{"name", "alice"}, {"text", accents}});
    EXPECT_EQ(ok.json_body()["ok"], true) << ok.body.substr(0, 200);
    for (const std::string& text : {std::string(8001, 'a'), accents + "!", std::string(900000, 'x')}) {
        auto r = post("/chat/" + room, {{"name", "alice"}, {"text", text}});
        EXPECT_EQ(r.status, 400);
        EXPECT_EQ(refusal(r), "Message is too long: at most 8000 characters.");
    }
    auto all = fetch("/chat/" + room + "?after=0").json_body();
    ASSERT_EQ(all["messages"].size(), 1u);
    EXPECT_EQ(all["messages"][0]["text"].get<std::string>().size(), 16000u);
}

class ShortMessagesTest : public ServerTest {
protected:
    std::vector<std::string> server_args() override { return {"--max-message-length", "5"}; }
};

TEST_F(ShortMessagesTest, TheCapIsASetting) {
    std::string room = friends("alice", "bob");
    EXPECT_EQ(post("/chat/" + room, {{"name", "alice"}, {"text", "hello"}}).json_body()["ok"], true);
    EXPECT_EQ(refusal(post("/chat/" + room, {{"name", "alice"}, {"text", "hello!"}})),
              "Message is too long: at most 5 characters.");
}

}  // namespace
}  // namespace brisel::test
