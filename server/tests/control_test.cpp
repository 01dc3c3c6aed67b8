// Control events: HTTP mailbox, the WebSocket relay and its bounds.
#include <thread>

#include "fixture.hpp"
#include "ws_client.hpp"

namespace brisel::test {
namespace {

class ControlTest : public ServerTest {
protected:
    std::vector<std::string> server_args() override {
        return {"--max-ws-message", "8K", "--ws-queue-length", "64", "--control-mailbox-length", "100"};
    }
    void SetUp() override {
        ServerTest::SetUp();
        room = friends("alice", "bob");
    }
    std::string socket_path(const std::string& target, const std::string& name) {
        return "/controlws/" + room + "/" + target + "?name=" + name;
    }
    std::string room;
};

json move_event(double x) { return {{"kind", "move"}, {"x", x}, {"y", 0.5}}; }

TEST_F(ControlTest, PostedEventsAreStampedAndReadAfterACursor) {
    auto r = post("/control/" + room + "/alice", {{"from", "bob"}, {"events", {move_event(0.1), move_event(0.2)}}});
    EXPECT_EQ(r.json_body()["ok"], true) << r.body;
    EXPECT_EQ(r.json_body()["last_id"], 2);
    auto all = fetch("/control/" + room + "/alice?after=0").json_body();
    EXPECT_EQ(all["last_id"], 2);
    ASSERT_EQ(all["events"].size(), 2u);
    EXPECT_EQ(all["events"][0], json({{"kind", "move"}, {"x", 0.1}, {"y", 0.5}, {"id", 1}, {"from", "bob"}}));
    auto after = fetch("/control/" + room + "/alice?after=1").json_body();
    ASSERT_EQ(after["events"].size(), 1u);
    EXPECT_EQ(after["events"][0]["id"], 2);
    // A spoofed stamp is overwritten.
    post("/control/" + room + "/alice", {{"from", "bob"}, {"events", {{{"kind", "key"}, {"id", 99}, {"from", "alice"}}}}});
    auto last = fetch("/control/" + room + "/alice?after=2").json_body()["events"][0];
    EXPECT_EQ(last["id"], 3);
    EXPECT_EQ(last["from"], "bob");

    EXPECT_EQ(refusal(post("/control/" + room + "/alice", {{"from", "bob"}, {"events", "move"}})),
              "Invalid events: expected a list.");
    EXPECT_EQ(refusal(post("/control/" + room + "/alice", {{"from", "bob"}, {"events", {1, 2}}})),
              "Invalid events: each event must be an object.");
    EXPECT_EQ(refusal(post_json(url("/control/" + room + "/alice"), {{"from", "zed"}, {"events", json::array()}},
                                session_header("bob"))),
              "That user is not part of this conversation.");
}

// Injecting starts reading a mailbox from the start, so an ended session's events must not outlive
// the few seconds the polling lane needs: kept, they would be injected again on the next grant.
TEST_F(ControlTest, EventsAreGoneAfterAFewSecondsByDefault) {
    post("/control/" + room + "/alice", {{"from", "bob"}, {"events", {move_event(0.1)}}});
    auto posted = std::chrono::steady_clock::now();
    EXPECT_EQ(fetch("/control/" + room + "/alice?after=0").json_body()["events"].size(), 1u);
    while (!fetch("/control/" + room + "/alice?after=0").json_body()["events"].empty() &&
           std::chrono::steady_clock::now() - posted < std::chrono::seconds(10))
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    auto kept = std::chrono::steady_clock::now() - posted;
    EXPECT_GE(kept, std::chrono::milliseconds(2500));
    EXPECT_LE(kept, std::chrono::milliseconds(5000));
    EXPECT_EQ(fetch("/control/" + room + "/alice?after=0").json_body()["last_id"], 1);
}

TEST_F(ControlTest, SocketsRelayToTheOthersOnTheSameMailboxAndTheGetSeesIt) {
    WsClient sharer, watcher, elsewhere;
    ASSERT_FALSE(sharer.open(server->port(), socket_path("alice", "alice")));
    ASSERT_FALSE(watcher.open(server->port(), socket_path("alice", "bob")));
    ASSERT_FALSE(elsewhere.open(server->port(), socket_path("bob", "bob")));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));

    ASSERT_TRUE(watcher.send(json({{"events", {move_event(0.25)}}}).dump()));
    auto got = sharer.receive();
    ASSERT_TRUE(got);
    auto frame = json::parse(*got);
    ASSERT_EQ(frame["events"].size(), 1u);
    EXPECT_EQ(frame["events"][0]["from"], "bob");
    EXPECT_EQ(frame["events"][0]["id"], 1);
    EXPECT_EQ(frame["events"][0]["x"], 0.25);
    // A POST reaches the sockets too, and the socket's events are kept for GET.
    post("/control/" + room + "/alice", {{"from", "bob"}, {"events", {move_event(0.5)}}});
    auto posted = sharer.receive();
    ASSERT_TRUE(posted);
    EXPECT_EQ(json::parse(*posted)["events"][0]["id"], 2);
    auto posted_too = watcher.receive();  // a POST has no sending socket: every socket hears it
    ASSERT_TRUE(posted_too);
    EXPECT_EQ(json::parse(*posted_too)["events"][0]["id"], 2);
    auto kept = fetch("/control/" + room + "/alice?after=0").json_body();
    ASSERT_EQ(kept["events"].size(), 2u);
    EXPECT_EQ(kept["events"][0]["from"], "bob");

    // Frames that are not event lists are ignored; the socket stays usable.
    watcher.send("not json");
    watcher.send(R"({"events":"nope"})");
    watcher.send(json({{"events", {move_event(0.75)}}}).dump());
    auto next = sharer.receive();
    ASSERT_TRUE(next);
    EXPECT_EQ(json::parse(*next)["events"][0]["x"], 0.75);
    // Checked last: a receive that times out ends the test client's socket.
    EXPECT_FALSE(watcher.receive(200)) << "the sender gets no echo";
    EXPECT_FALSE(elsewhere.receive(200)) << "another mailbox hears nothing";

}

TEST_F(ControlTest, SocketsAreRefusedToStrangers) {
    create_user("carl");
    // The refusal itself, status and text, read off the wire: a crashed server or a dropped
    // socket fails too.
    struct Case {
        std::string path;
        std::string status;
        std::string body;
    };
    const std::vector<Case> cases = {
        {"/controlws/dm-alice-bob/carl?name=alice", "HTTP/1.1 403 ", R"({"ok":false,"error":"That user is not part of this conversation."})"},
        {"/controlws/dm-alice-bob/alice?name=carl", "HTTP/1.1 403 ", R"({"ok":false,"error":"That user is not part of this conversation."})"},
        {"/controlws/dm-alice-bob/alice", "HTTP/1.1 400 ", R"({"ok":false,"error":"Missing name."})"},
        {"/controlws/dm-alice-carl/alice?name=alice", "HTTP/1.1 403 ", R"({"ok":false,"error":"Only friends can use this conversation."})"},
        {"/controlws/dm-bob-alice/alice?name=alice", "HTTP/1.1 400 ", R"({"ok":false,"error":"Invalid room."})"},
    };
    const std::string upgrade =
        " HTTP/1.1\r\nHost: x\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
        "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n";
    for (const Case& c : cases) {
        RawConnection raw(server->port());
        // Signed in as alice: the refusals are about the room and the names, not the session.
        raw.send("GET " + c.path + upgrade.substr(0, upgrade.size() - 2) + session_line("alice") + "\r\n");
        std::string answer = raw.read_response();
        EXPECT_EQ(answer.substr(0, c.status.size()), c.status) << c.path << ": " << answer;
        auto body_at = answer.find("\r\n\r\n");
        EXPECT_EQ(body_at == std::string::npos ? "" : answer.substr(body_at + 4), c.body) << c.path;
        WsClient ws;
        EXPECT_TRUE(ws.open(server->port(), c.path)) << c.path << " opened";
        EXPECT_FALSE(ws.is_open()) << c.path;
    }
    EXPECT_EQ(fetch("/health").status, 200) << "the server still serves after the refusals";
    auto plain = fetch("/controlws/" + room + "/alice?name=alice");
    EXPECT_EQ(plain.status, 400);
    EXPECT_EQ(refusal(plain), "Expected a WebSocket upgrade.");
}

TEST_F(ControlTest, OversizeMessagesCloseTheSocket) {
    WsClient sharer, watcher;
    ASSERT_FALSE(sharer.open(server->port(), socket_path("alice", "alice")));
    ASSERT_FALSE(watcher.open(server->port(), socket_path("alice", "bob")));
    json big = {{"events", {{{"kind", "key"}, {"code", std::string(10000, 'k')}}}}};
    watcher.send(big.dump());
    EXPECT_FALSE(watcher.receive(1000));
    EXPECT_FALSE(watcher.is_open());
    EXPECT_FALSE(sharer.receive(200));
    EXPECT_EQ(fetch("/control/" + room + "/alice?after=0").json_body()["events"].size(), 0u);
}

TEST_F(ControlTest, ASocketThatFallsBehindIsClosedAndOthersKeepReceiving) {
    WsClient stuck, fast, watcher;
    ASSERT_FALSE(stuck.open(server->port(), socket_path("alice", "alice")));
    ASSERT_FALSE(fast.open(server->port(), socket_path("alice", "alice")));
    ASSERT_FALSE(watcher.open(server->port(), socket_path("alice", "bob")));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    // `stuck` never reads: once the socket buffers are full its queue overflows.
    std::string pad(7000, 'p');
    const int total = 3000;
    std::thread reader([&] {
        int got = 0;
        while (got < total) {
            auto m = fast.receive(3000);
            if (!m) break;
            ++got;  // one event per frame; no parsing, so this reader stays quick on a busy machine
        }
        EXPECT_EQ(got, total);
    });
    for (int i = 0; i < total; ++i) {
        if (i % 10 == 0) std::this_thread::sleep_for(std::chrono::milliseconds(2));  // a pace `fast` keeps up with
        ASSERT_TRUE(watcher.send(json({{"events", {{{"kind", "move"}, {"x", 0.1}, {"y", 0.1}, {"pad", pad}}}}}).dump()));
    }
    reader.join();
    EXPECT_NE(server->log().find("fell behind"), std::string::npos);
    // Drain what the stuck socket had buffered; then it is closed.
    int drained = 0;
    while (stuck.receive(1000)) ++drained;
    EXPECT_LT(drained, total);
    EXPECT_FALSE(stuck.is_open());
}

}  // namespace
}  // namespace brisel::test
