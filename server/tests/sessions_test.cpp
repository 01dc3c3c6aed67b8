// Sign-in sessions: who may call what, as whom, and for how long.
#include <sodium.h>

#include <chrono>
#include <cstdio>
#include <thread>

#include "fixture.hpp"

namespace brisel::test {
namespace {

const std::string kEnded = "Your session has ended. Sign in again.";

Headers as(const std::string& token) { return {"X-Brisel-Session: " + token}; }

json reg(const std::string& name, const std::string& mode) {
    return {{"name", name}, {"display", name}, {"password", "secret"}, {"role", "user"}, {"mode", mode}};
}

// The status line of the answer to a control socket upgrade (refusals come before the upgrade).
std::string upgrade_status(int port, const std::string& target) {
    RawConnection c(port);
    c.send("GET " + target +
           " HTTP/1.1\r\nHost: x\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
           "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n");
    std::string answer = c.read_response();
    return answer.substr(0, answer.find("\r\n"));
}

bool is_token(const std::string& t) {
    if (t.size() != 64) return false;
    for (char c : t)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    return true;
}

struct Call {
    std::string method, path;
    json body;
};

HttpResult send(const std::string& base, const Call& c, const Headers& h) {
    return c.method == "GET" ? get(base + c.path, h) : http(c.method, base + c.path, c.body.dump(), h);
}

class SessionTest : public ServerTest {
protected:
    void SetUp() override {
        ServerTest::SetUp();
        room = friends("alice", "bob");
        alice = *session_of("alice");
    }
    std::string room, alice;
};

TEST_F(SessionTest, SignInAndRegistrationAnswerANewSessionKeptOnlyAsItsHash) {
    auto created = post("/friends/register", reg("carl", "create")).json_body();
    auto signed_in = post("/friends/register", reg("carl", "signin")).json_body();
    ASSERT_TRUE(is_token(created.value("session", ""))) << created;
    ASSERT_TRUE(is_token(signed_in.value("session", ""))) << signed_in;
    EXPECT_NE(created["session"], signed_in["session"]);
    EXPECT_EQ(created["name"], "carl");
    // Both sessions of the same user are live side by side.
    for (const auto& t : {created["session"].get<std::string>(), signed_in["session"].get<std::string>()})
        EXPECT_EQ(get(url("/friends/list/carl"), as(t)).status, 200);
    // A wrong password opens nothing.
    auto wrong = post("/friends/register", {{"name", "carl"}, {"password", "nope!"}, {"mode", "signin"}}).json_body();
    EXPECT_FALSE(wrong.contains("session"));

    const std::string token = created["session"];
    unsigned char digest[crypto_hash_sha256_BYTES];
    crypto_hash_sha256(digest, reinterpret_cast<const unsigned char*>(token.data()), token.size());
    char hash[crypto_hash_sha256_BYTES * 2 + 1];
    sodium_bin2hex(hash, sizeof hash, digest, sizeof digest);
    server->terminate();
    std::string db = read_file(server->data_dir() + "/brisel.db") + read_file(server->data_dir() + "/brisel.db-wal");
    EXPECT_EQ(db.find(token), std::string::npos);
    EXPECT_NE(db.find(hash), std::string::npos);
    EXPECT_EQ(server->log().find(token), std::string::npos);
}

TEST_F(SessionTest, RequestsWithoutALiveSessionGet401AndPublicOnesStayOpen) {
    const std::vector<Call> guarded = {
        {"POST", "/friends/heartbeat", {{"name", "alice"}}},
        {"GET", "/friends/list/alice", {}},
        {"GET", "/friends/requests/alice?direction=incoming", {}},
        {"POST", "/friends/request", {{"from", "alice"}, {"to", "bob"}}},
        {"POST", "/friends/respond", {{"from", "bob"}, {"to", "alice"}, {"accept", true}}},
        {"POST", "/friends/signout", json::object()},
        {"GET", "/chat/" + room + "?after=0", {}},
        {"POST", "/chat/" + room, {{"name", "alice"}, {"text", "hi"}}},
        {"GET", "/chat/" + room + "/presence?name=alice", {}},
        {"POST", "/chat/" + room + "/typing", {{"name", "alice"}, {"typing", true}}},
        {"POST", "/chat/" + room + "/read", {{"name", "alice"}, {"last_id", 0}}},
        {"POST", "/chat/" + room + "/delete", {{"name", "alice"}, {"id", 1}}},
        {"POST", "/chat/" + room + "/clear", {{"name", "alice"}}},
        {"GET", "/files/" + room, {}},
        {"POST", "/files/" + room + "?name=a.txt&from=alice", {}},
        {"POST", "/files/" + room + "/leader", {{"name", "alice"}, {"on", true}}},
        {"POST", "/files/" + room + "/grant", {{"name", "alice"}, {"allow", true}}},
        {"POST", "/files/" + room + "/delete", {{"requester", "alice"}, {"file", "a.txt"}}},
        {"POST", "/files/" + room + "/clear", {{"requester", "alice"}}},
        {"GET", "/files/" + room + "/a.txt", {}},
        {"POST", "/signal/" + room + "/bob", {{"from", "alice"}, {"payload", {{"t", "ring"}}}}},
        {"GET", "/signal/" + room + "/alice?after=0", {}},
        {"POST", "/screen/" + room + "/alice", {}},
        {"GET", "/screen/" + room + "/bob?t=1", {}},
        {"POST", "/control/" + room + "/bob", {{"from", "alice"}, {"events", json::array()}}},
        {"GET", "/control/" + room + "/alice?after=0", {}},
        {"GET", "/games/list", {}},
        {"GET", "/games/manifest/g.json", {}},
        {"POST", "/games/publish?game_id=g&platform=linux-x86_64&version=1&launch=a", {}},
        {"GET", "/games/package/g/linux-x86_64/1.zip", {}},
    };
    const std::vector<std::pair<std::string, Headers>> missing = {
        {"none", {kNoSession}},
        {"empty header", {"X-Brisel-Session: "}},
        {"malformed", as("not-a-session")},
        {"upper case", as(std::string(64, 'A'))},
        {"unknown", as(std::string(64, 'a'))},
    };
    for (const auto& c : guarded) {
        for (const auto& [what, headers] : missing) {
            auto r = send(server->base(), c, headers);
            EXPECT_EQ(r.status, 401) << c.method << " " << c.path << " with " << what;
            EXPECT_EQ(refusal(r), kEnded) << c.method << " " << c.path << " with " << what;
        }
    }
    // The query form is checked the same way.
    EXPECT_EQ(get(url("/chat/" + room + "?after=0&session=" + std::string(64, 'b')), {kNoSession}).status, 401);
    EXPECT_EQ(get(url("/chat/" + room + "?after=0&session=" + alice), {kNoSession}).status, 200);
    // Nothing was changed by the refused calls.
    EXPECT_EQ(get(url("/chat/" + room + "?after=0"), as(alice)).json_body()["messages"], json::array());

    EXPECT_EQ(get(url("/health"), {kNoSession}).status, 200);
    EXPECT_EQ(get(url("/update/history"), {kNoSession}).status, 200);
    EXPECT_EQ(post_json(url("/friends/register"), reg("alice", "signin"), {kNoSession}).status, 200);
    // A control socket without a live session is refused before the upgrade; with one it opens.
    EXPECT_EQ(upgrade_status(server->port(), "/controlws/" + room + "/alice?name=alice"), "HTTP/1.1 401 Unauthorized");
    EXPECT_EQ(upgrade_status(server->port(), "/controlws/" + room + "/alice?name=alice&session=" + std::string(64, 'c')),
              "HTTP/1.1 401 Unauthorized");
    EXPECT_EQ(upgrade_status(server->port(), "/controlws/" + room + "/alice?name=alice&session=" + alice),
              "HTTP/1.1 101 Switching Protocols");
}

TEST_F(SessionTest, EveryActingNameMustBeTheSessionsUser) {
    create_user("carl");
    // carl asks bob, so that answering it "as bob" has something to answer.
    ASSERT_EQ(post("/friends/request", {{"from", "carl"}, {"to", "bob"}}).json_body()["ok"], true);
    ASSERT_EQ(post("/chat/" + room, {{"name", "bob"}, {"text", "from bob"}}).json_body()["id"], 1);
    ASSERT_EQ(http("POST", url("/files/" + room + "?name=b.txt&from=bob"), "b").json_body()["ok"], true);
    const std::vector<Call> as_bob = {
        {"POST", "/friends/heartbeat", {{"name", "bob"}}},
        {"GET", "/friends/list/bob", {}},
        {"GET", "/friends/requests/bob?direction=incoming", {}},
        {"POST", "/friends/request", {{"from", "bob"}, {"to", "carl"}}},
        {"POST", "/friends/respond", {{"from", "carl"}, {"to", "bob"}, {"accept", true}}},
        {"POST", "/chat/" + room, {{"name", "bob"}, {"text", "forged"}}},
        {"GET", "/chat/" + room + "/presence?name=bob", {}},
        {"POST", "/chat/" + room + "/typing", {{"name", "bob"}, {"typing", true}}},
        {"POST", "/chat/" + room + "/read", {{"name", "bob"}, {"last_id", 1}}},
        {"POST", "/chat/" + room + "/delete", {{"name", "bob"}, {"id", 1}}},
        {"POST", "/chat/" + room + "/clear", {{"name", "Bob "}}},
        {"POST", "/files/" + room + "?name=forged.txt&from=bob", {}},
        {"POST", "/files/" + room + "/leader", {{"name", "bob"}, {"on", true}}},
        {"POST", "/files/" + room + "/grant", {{"name", "bob"}, {"allow", true}}},
        {"POST", "/files/" + room + "/delete", {{"requester", "bob"}, {"file", "b.txt"}}},
        {"POST", "/files/" + room + "/clear", {{"requester", "bob"}}},
        {"POST", "/signal/" + room + "/alice", {{"from", "bob"}, {"payload", {{"t", "ring"}}}}},
        {"GET", "/signal/" + room + "/bob?after=0", {}},
        {"POST", "/screen/" + room + "/bob", {}},
        {"POST", "/control/" + room + "/alice", {{"from", "bob"}, {"events", json::array({{{"t", "m"}}})}}},
        {"GET", "/control/" + room + "/bob?after=0", {}},
    };
    for (const auto& c : as_bob) {
        auto r = send(server->base(), c, as(alice));
        EXPECT_EQ(r.status, 403) << c.method << " " << c.path;
        EXPECT_EQ(refusal(r), "You are signed in as @alice, not @bob.") << c.method << " " << c.path;
    }
    EXPECT_EQ(upgrade_status(server->port(), "/controlws/" + room + "/alice?name=bob&session=" + alice),
              "HTTP/1.1 403 Forbidden");

    // Nothing the forged calls tried took effect.
    auto chat = fetch("/chat/" + room + "?after=0").json_body()["messages"];
    ASSERT_EQ(chat.size(), 1u);
    EXPECT_EQ(chat[0]["text"], "from bob");
    auto files = fetch("/files/" + room).json_body();
    ASSERT_EQ(files["files"].size(), 1u);
    EXPECT_EQ(files["files"][0]["name"], "b.txt");
    EXPECT_EQ(files["call_leader"], "");
    EXPECT_EQ(fetch("/friends/requests/bob?direction=incoming").json_body()["requests"].size(), 1u);
    EXPECT_EQ(fetch("/friends/requests/bob?direction=outgoing").json_body()["requests"].size(), 0u);

    // The same calls as alice herself go through: the refusal was about the name alone.
    EXPECT_EQ(post("/chat/" + room, {{"name", "alice"}, {"text", "mine"}}).json_body()["ok"], true);
    EXPECT_EQ(post("/files/" + room + "/leader", {{"name", "alice"}, {"on", true}}).json_body()["call_leader"], "alice");
    EXPECT_EQ(post("/control/" + room + "/bob", {{"from", "alice"}, {"events", json::array({{{"t", "m"}}})}}).status, 200);
    EXPECT_EQ(fetch("/signal/" + room + "/alice?after=0").status, 200);
}

TEST_F(SessionTest, AnotherPairsRoomIsRefused) {
    std::string theirs = friends("carl", "dave");
    ASSERT_EQ(post("/chat/" + theirs, {{"name", "carl"}, {"text", "private"}}).json_body()["ok"], true);
    const std::vector<Call> calls = {
        {"GET", "/chat/" + theirs + "?after=0", {}},
        {"GET", "/chat/" + theirs + "/presence", {}},
        {"GET", "/files/" + theirs, {}},
        {"GET", "/screen/" + theirs + "/carl?t=1", {}},
        {"GET", "/signal/" + theirs + "/carl?after=0", {}},
        {"POST", "/signal/" + theirs + "/carl", {{"from", "dave"}, {"payload", {{"t", "ring"}}}}},
        {"POST", "/chat/" + theirs, {{"name", "carl"}, {"text", "forged"}}},
    };
    for (const auto& c : calls) {
        auto r = send(server->base(), c, as(alice));
        EXPECT_EQ(r.status, 403) << c.method << " " << c.path;
        EXPECT_EQ(refusal(r), "You are not part of this conversation.") << c.method << " " << c.path;
        EXPECT_EQ(r.body.find("private"), std::string::npos);
    }
    EXPECT_EQ(upgrade_status(server->port(), "/controlws/" + theirs + "/carl?name=carl&session=" + alice),
              "HTTP/1.1 403 Forbidden");
    EXPECT_EQ(fetch("/chat/" + theirs + "?after=0").json_body()["messages"].size(), 1u);
}

TEST_F(SessionTest, SigningOutEndsThatSessionOnly) {
    auto other = post_json(url("/friends/register"), reg("alice", "signin"), {kNoSession}).json_body()["session"];
    auto out = http("POST", url("/friends/signout"), "{}", as(alice));
    EXPECT_EQ(out.status, 200);
    EXPECT_EQ(out.body, R"({"ok":true})");
    auto after = get(url("/friends/list/alice"), as(alice));
    EXPECT_EQ(after.status, 401);
    EXPECT_EQ(refusal(after), kEnded);
    EXPECT_EQ(http("POST", url("/friends/signout"), "{}", as(alice)).status, 401);
    EXPECT_EQ(get(url("/friends/list/alice"), as(other.get<std::string>())).status, 200);
    // Ended for good: a restart does not bring it back, while the live one survives it.
    server->terminate();
    ServerProcess again({}, server->data_dir());
    EXPECT_EQ(get(again.base() + "/friends/list/alice", as(alice)).status, 401);
    EXPECT_EQ(get(again.base() + "/friends/list/alice", as(other.get<std::string>())).status, 200);
}

class ShortSessionTest : public SessionTest {
protected:
    std::vector<std::string> server_args() override { return {"--session-max-idle", "3"}; }
};

TEST_F(ShortSessionTest, SessionsExpireAfterTheIdleLimitButUseKeepsThemAlive) {
    // Used every 200 ms for well over the limit, the session stays valid (sliding expiry).
    auto start = std::chrono::steady_clock::now();
    while (std::chrono::steady_clock::now() - start < std::chrono::milliseconds(4500)) {
        ASSERT_EQ(get(url("/friends/list/alice"), as(alice)).status, 200);
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    // Left alone past the limit it ends. The wait is for the server's clock to pass the
    // limit, measured from the last answered use (which happened no later than `used`).
    ASSERT_EQ(get(url("/friends/list/alice"), as(alice)).status, 200);
    const auto used = std::chrono::steady_clock::now();
    while (std::chrono::steady_clock::now() - used < std::chrono::milliseconds(3300))
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    auto r = get(url("/friends/list/alice"), as(alice));
    EXPECT_EQ(r.status, 401);
    EXPECT_EQ(refusal(r), kEnded);
    // Bob, who signed in at the same time and never used his session since, is out too.
    EXPECT_EQ(get(url("/friends/list/bob"), as(*session_of("bob"))).status, 401);
}

class OpenProtocolTest : public ServerTest {
protected:
    std::vector<std::string> server_args() override { return {"--open-protocol"}; }
};

TEST_F(OpenProtocolTest, ClientsWithoutASessionAreLetInWithNamesUnchecked) {
    std::string room = friends("alice", "bob");
    // Names are taken on trust, as before sessions existed.
    for (std::string who : {"alice", "bob"}) {
        auto sent = post_json(url("/chat/" + room), {{"name", who}, {"text", "hi from " + who}}, {kNoSession});
        EXPECT_EQ(sent.json_body()["ok"], true) << sent.body;
    }
    EXPECT_EQ(get(url("/chat/" + room + "?after=0"), {kNoSession}).json_body()["messages"].size(), 2u);
    EXPECT_EQ(get(url("/games/list"), {kNoSession}).status, 200);
    // A session that is sent is still checked: unknown ones end, a wrong name is refused.
    auto unknown = get(url("/friends/list/alice"), as(std::string(64, 'd')));
    EXPECT_EQ(unknown.status, 401);
    EXPECT_EQ(refusal(unknown), kEnded);
    auto forged = post_json(url("/chat/" + room), {{"name", "bob"}, {"text", "x"}}, as(*session_of("alice")));
    EXPECT_EQ(forged.status, 403);
    EXPECT_EQ(refusal(forged), "You are signed in as @alice, not @bob.");
    EXPECT_EQ(post_json(url("/friends/signout"), json::object(), {kNoSession}).status, 400);
}

// Requests that only a client without a session can make: names of no account.
TEST_F(OpenProtocolTest, UnknownNamesAreAnsweredAsBefore) {
    create_user("alice");
    EXPECT_EQ(refusal(post_json(url("/friends/request"), {{"from", "zed"}, {"to", "alice"}}, {kNoSession})), "Unknown user.");
    EXPECT_EQ(refusal(post_json(url("/friends/heartbeat"), {{"name", "zed"}}, {kNoSession})), "Unknown user.");
    EXPECT_EQ(get(url("/friends/list/nobody"), {kNoSession}).json_body()["friends"], json::array());
    EXPECT_EQ(get(url("/friends/requests/nobody?direction=outgoing"), {kNoSession}).json_body()["requests"], json::array());
    EXPECT_EQ(get(url("/friends/list/no1"), {kNoSession}).status, 400);
}

TEST(ServerHelp, NamesTheOpenProtocolSwitch) {
    std::string out;
    FILE* p = ::popen((std::string(BRISEL_SERVER_BINARY) + " --help").c_str(), "r");
    ASSERT_NE(p, nullptr);
    char buf[4096];
    while (std::size_t n = std::fread(buf, 1, sizeof buf, p)) out.append(buf, n);
    EXPECT_EQ(::pclose(p), 0);
    EXPECT_NE(out.find("--open-protocol"), std::string::npos) << out;
    EXPECT_NE(out.find("--session-max-idle"), std::string::npos) << out;
}

}  // namespace
}  // namespace brisel::test
