// Invite admission, CORS and refusals of malformed requests.
#include "fixture.hpp"
#include "ws_client.hpp"

namespace brisel::test {
namespace {

const std::string kToken = "Lq7mWz2Rt9PaVx4Nc8DkHs3Jf6GbYe5T";

class InviteTest : public ServerTest {
protected:
    std::vector<std::string> server_args() override { return {"--invite", kToken}; }
};

TEST_F(InviteTest, HealthNeedsNoInvite) {
    auto r = fetch("/health");
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(r.json_body().value("ok", false), true);
}

TEST_F(InviteTest, EveryOtherEndpointRefusesAMissingOrWrongToken) {
    const std::vector<std::pair<std::string, std::string>> endpoints = {
        {"GET", "/friends/list/alice"}, {"GET", "/friends/requests/alice?direction=incoming"},
        {"GET", "/chat/dm-alice-bob?after=0"}, {"GET", "/files/dm-alice-bob"},
        {"GET", "/signal/dm-alice-bob/alice?after=0"}, {"GET", "/screen/dm-alice-bob/alice"},
        {"GET", "/control/dm-alice-bob/alice?after=0"}, {"GET", "/games/list"},
        {"GET", "/games/manifest/x.json"}, {"GET", "/update/history"}, {"POST", "/friends/register"},
        {"POST", "/friends/heartbeat"}, {"POST", "/chat/dm-alice-bob"}, {"POST", "/files/dm-alice-bob?name=a&from=alice"},
        {"POST", "/games/publish?game_id=x"}, {"GET", "/nothing/here"}};
    for (const auto& [method, path] : endpoints) {
        for (const Headers& h : {Headers{}, Headers{"X-Brisel-Invite: wrong"}, Headers{"X-Brisel-Invite: " + kToken + "x"}}) {
            auto r = http(method, url(path), method == "POST" ? "{}" : "", h);
            if (path == "/nothing/here") {
                // Not an API path: web content, which needs no invite (none is served here).
                EXPECT_EQ(r.status, 404) << method << " " << path;
                EXPECT_EQ(refusal(r), "Not found.") << method << " " << path;
                continue;
            }
            EXPECT_EQ(r.status, 403) << method << " " << path;
            EXPECT_EQ(refusal(r), "Invite required.") << method << " " << path;
        }
    }
}

TEST_F(InviteTest, TheTokenIsAcceptedInTheHeaderOrTheQuery) {
    EXPECT_EQ(get(url("/update/history"), {"X-Brisel-Invite: " + kToken}).status, 200);
    EXPECT_EQ(get(url("/update/history?invite=" + kToken)).status, 200);
    EXPECT_EQ(get(url("/update/history?x=1&invite=" + kToken)).status, 200);
    auto r = post_json(url("/friends/register?invite=" + kToken),
                       {{"name", "alice"}, {"password", "pass"}, {"mode", "create"}});
    EXPECT_EQ(r.json_body().value("ok", false), true) << r.body;
}

TEST_F(InviteTest, TheControlSocketNeedsTheInviteQuery) {
    const std::string upgrade =
        " HTTP/1.1\r\nHost: x\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
        "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n";
    RawConnection c(server->port());
    c.send("GET /controlws/dm-alice-bob/alice?name=bob" + upgrade);
    std::string answer = c.read_response();
    EXPECT_EQ(answer.substr(0, 13), "HTTP/1.1 403 ") << answer;
    auto body_at = answer.find("\r\n\r\n");
    EXPECT_EQ(body_at == std::string::npos ? "" : answer.substr(body_at + 4), R"({"ok":false,"error":"Invite required."})");
    // With the token (and a session) the refusal is about the room instead (no such friends here).
    auto bob = post_json(url("/friends/register?invite=" + kToken), {{"name", "bob"}, {"password", "pass"}, {"mode", "create"}});
    ASSERT_EQ(bob.json_body().value("ok", false), true) << bob.body;
    RawConnection c2(server->port());
    c2.send("GET /controlws/dm-alice-bob/alice?name=bob&invite=" + kToken + "&session=" +
            bob.json_body()["session"].get<std::string>() + upgrade);
    std::string second = c2.read_response();
    EXPECT_EQ(second.substr(0, 13), "HTTP/1.1 403 ") << second;
    auto second_body_at = second.find("\r\n\r\n");
    EXPECT_EQ(second_body_at == std::string::npos ? "" : second.substr(second_body_at + 4),
              R"({"ok":false,"error":"Only friends can use this conversation."})");
    WsClient ws;
    EXPECT_TRUE(ws.open(server->port(), "/controlws/dm-alice-bob/alice?name=bob")) << "opened without the invite";
    EXPECT_FALSE(ws.is_open());
    EXPECT_EQ(fetch("/health").status, 200) << "the server still serves after the refusals";
}

TEST_F(ServerTest, WithoutATokenNothingIsRequired) {
    create_user("alice");  // games are for signed-in users
    EXPECT_EQ(fetch("/update/history").status, 200);
    EXPECT_EQ(fetch("/games/list").status, 200);
}

TEST_F(ServerTest, PreflightAllowsTheAppOriginAndTheInviteHeader) {
    auto r = http("OPTIONS", url("/friends/register"), "",
                  {"Origin: http://localhost:5173", "Access-Control-Request-Method: POST",
                   "Access-Control-Request-Headers: content-type, x-brisel-invite"});
    EXPECT_EQ(r.status, 204);
    EXPECT_EQ(r.header("access-control-allow-origin"), "http://localhost:5173");
    EXPECT_NE(r.header("access-control-allow-headers").find("X-Brisel-Invite"), std::string::npos);
    EXPECT_NE(r.header("access-control-allow-methods").find("POST"), std::string::npos);

    auto plain = get(url("/health"), {"Origin: brisel://app"});
    EXPECT_EQ(plain.header("access-control-allow-origin"), "brisel://app");
    EXPECT_NE(plain.header("access-control-expose-headers").find("X-Brisel-Frame"), std::string::npos);

    auto foreign = http("OPTIONS", url("/friends/register"), "", {"Origin: https://evil.test"});
    EXPECT_EQ(foreign.status, 204);
    EXPECT_EQ(foreign.header("access-control-allow-origin"), "");
}

class InvitePreflightTest : public InviteTest {};
TEST_F(InvitePreflightTest, PreflightNeedsNoInvite) {
    auto r = http("OPTIONS", url("/chat/dm-alice-bob"), "", {"Origin: http://127.0.0.1:8766"});
    EXPECT_EQ(r.status, 204);
    EXPECT_EQ(r.header("access-control-allow-origin"), "http://127.0.0.1:8766");
}

TEST_F(ServerTest, UnknownEndpointsAndWrongMethodsAnswerJson) {
    create_user("alice");  // signed in, so the answer is about the address, not the session
    auto r = fetch("/chat/dm-alice-bob/nothing");
    EXPECT_EQ(r.status, 404);
    EXPECT_EQ(refusal(r), "Not found.");
    auto m = http("DELETE", url("/chat/dm-alice-bob"));
    EXPECT_EQ(m.status, 405);
    EXPECT_EQ(refusal(m), "Method not allowed.");
    auto g = fetch("/friends/register");
    EXPECT_EQ(g.status, 405);
}

TEST_F(ServerTest, MalformedRequestsAreRefusedAndTheServerKeepsServing) {
    {
        RawConnection c(server->port());
        c.send("THIS IS NOT HTTP\r\n\r\n");
        std::string answer = c.read_all(2000);
        EXPECT_NE(answer.find(" 400 "), std::string::npos) << answer;
    }
    {
        RawConnection c(server->port());
        c.send("GET /health HTTP/1.1\r\nHost: x\r\nX-Big: " + std::string(32 * 1024, 'a') + "\r\n\r\n");
        std::string answer = c.read_all(2000);
        EXPECT_NE(answer.find(" 431 "), std::string::npos) << answer.substr(0, 200);
    }
    {
        RawConnection c(server->port());
        c.send("GET /chat/%zz HTTP/1.1\r\nHost: x\r\n\r\n");
        std::string answer = c.read_response(2000);
        EXPECT_NE(answer.find(" 400 "), std::string::npos) << answer;
    }
    for (std::string body : {"not json", "[1,2]", "\"text\"", "{\"name\": 5, \"password\": \"abcd\"}",
                                    "{\"name\": \"alice\", \"password\": [], \"mode\": \"create\"}", "{"}) {
        auto r = http("POST", url("/friends/register"), body, {"Content-Type: application/json"});
        EXPECT_EQ(r.status, 400) << body;
        EXPECT_NE(refusal(r).find("Invalid"), std::string::npos) << body << " -> " << r.body;
    }
    EXPECT_EQ(fetch("/health").status, 200);
}

TEST_F(ServerTest, BadChunkedBodiesAreAnswered400AndStoreNothing) {
    std::string room = friends("alice", "bob");
    std::string session;
    for (const auto& h : session_headers("alice")) session += h + "\r\n";
    const std::string targets[] = {"/chat/" + room, "/files/" + room + "?name=a.bin&from=alice"};
    const std::string bodies[] = {
        "zz\r\n{}\r\n0\r\n\r\n",                     // not a hexadecimal size
        "-2\r\n{}\r\n0\r\n\r\n",                     // a sign
        "fffffffffffffffffffff\r\n{}\r\n0\r\n\r\n",  // more than 64 bits
        "2\r\n{}XX0\r\n\r\n",                          // no line end after the data
    };
    for (const auto& target : targets) {
        for (const auto& body : bodies) {
            RawConnection c(server->port());
            c.send("POST " + target + " HTTP/1.1\r\nHost: x\r\nContent-Type: application/json\r\n" + session +
                   "Transfer-Encoding: chunked\r\n\r\n" + body);
            std::string answer = c.read_all(3000);
            EXPECT_EQ(answer.rfind("HTTP/1.1 400 ", 0), 0u) << target << " " << body << " -> " << answer;
            EXPECT_NE(answer.find(R"({"ok":false,"error":"Malformed request."})"), std::string::npos) << answer;
        }
    }
    EXPECT_EQ(fetch("/chat/" + room + "?after=0").json_body()["messages"].size(), 0u);
    EXPECT_EQ(fetch("/files/" + room).json_body()["files"].size(), 0u);
    EXPECT_EQ(fetch("/health").status, 200);
}

class SmallBodyTest : public ServerTest {
protected:
    std::vector<std::string> server_args() override { return {"--max-json-body", "1K"}; }
};

TEST_F(SmallBodyTest, OversizeJsonBodiesAre413WithNothingStored) {
    friends("alice", "bob");
    std::string text(2000, 'x');
    auto r = post("/chat/dm-alice-bob", {{"name", "alice"}, {"text", text}});
    EXPECT_EQ(r.status, 413);
    EXPECT_EQ(refusal(r), "Request body too large.");
    // Chunked bodies have no length up front; the limit still holds.
    auto chunked = http("POST", url("/chat/dm-alice-bob"), json({{"name", "alice"}, {"text", text}}).dump(),
                        {"Content-Type: application/json", "Transfer-Encoding: chunked"});
    EXPECT_EQ(chunked.status, 413) << chunked.body;
    auto list = fetch("/chat/dm-alice-bob?after=0").json_body();
    EXPECT_EQ(list["messages"].size(), 0u);
    EXPECT_EQ(post("/chat/dm-alice-bob", {{"name", "alice"}, {"text", "short"}}).status, 200);
}

}  // namespace
}  // namespace brisel::test

namespace brisel::test {
namespace {

class IdleTimeoutTest : public ServerTest {
protected:
    std::vector<std::string> server_args() override { return {"--idle-timeout", "0.5"}; }
};

TEST_F(IdleTimeoutTest, SilentAndStalledConnectionsAreClosed) {
    std::string room = friends("alice", "bob");
    RawConnection upload(server->port());  // stops sending halfway through its body
    upload.send("POST /files/" + room + "?name=slow.bin&from=alice HTTP/1.1\r\nHost: x\r\n" + session_line("alice") +
                "Content-Length: 1000000\r\n\r\n" +
                std::string(200000, 's'));
    RawConnection silent(server->port());
    RawConnection stalled(server->port());
    stalled.send("GET /health HTTP/1.1\r\nHost: x\r\n");  // never finishes its header
    RawConnection kept(server->port());
    kept.send("GET /health HTTP/1.1\r\nHost: x\r\n\r\n");
    EXPECT_NE(kept.read_response().find(" 200 "), std::string::npos);
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(silent.read_all(5000), "");
    EXPECT_EQ(stalled.read_all(5000), "");
    EXPECT_EQ(kept.read_all(5000), "");
    EXPECT_EQ(upload.read_all(5000), "");
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
    EXPECT_EQ(fetch("/health").status, 200);
    EXPECT_EQ(fetch("/files/" + room).json_body()["files"].size(), 0u);
}

}  // namespace
}  // namespace brisel::test
