// Hostile JSON against the real server: deep nesting, objects with very many members and
// members given twice are refused with a clear text, before anything is stored or relayed,
// and the server keeps serving everyone else.
#include <algorithm>
#include <chrono>
#include <future>
#include <thread>

#include "fixture.hpp"
#include "ws_client.hpp"

namespace brisel::test {
namespace {

std::string nested_arrays(std::size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); }
// A distinct short key per number (letters only), so that 1 MiB holds about 130 thousand members.
std::string short_key(int i) {
    static const char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
    std::string k;
    do {
        k += letters[i % 52];
        i /= 52;
    } while (i > 0);
    return k;
}
std::string nested_objects(std::size_t depth) {
    std::string out;
    for (std::size_t i = 0; i < depth; ++i) out += "{\"a\":";
    out += "1";
    out += std::string(depth, '}');
    return out;
}

class JsonBodiesTest : public ServerTest {
protected:
    void SetUp() override {
        ServerTest::SetUp();
        room = friends("alice", "bob");
    }
    // Sends a hand-written body as `who` (for texts the JSON library could not produce).
    HttpResult send_raw(const std::string& path, const std::string& body, const std::string& who = "alice") {
        Headers h = session_headers(who);
        h.push_back("Content-Type: application/json");
        return http("POST", url(path), body, h);
    }
    std::size_t stored_messages() { return fetch("/chat/" + room + "?after=0").json_body()["messages"].size(); }
    std::string room;
};

TEST_F(JsonBodiesTest, DeeplyNestedBodiesAreRefusedOnEveryRouteAndStoreNothing) {
    const std::string deep_array = nested_arrays(100000);
    const std::string deep_object = nested_objects(100000);
    struct Case {
        std::string path, body;
    } cases[] = {
        {"/chat/" + room, R"({"name":"alice","text":"x","file":)" + deep_object + "}"},
        {"/chat/" + room, R"({"name":"alice","text":"x","launch":)" + deep_array + "}"},
        {"/signal/" + room + "/bob", R"({"from":"alice","payload":{"t":"ring","x":)" + deep_array + "}}"},
        {"/control/" + room + "/bob", R"({"from":"alice","events":[{"kind":"move","x":)" + deep_object + "}]}"},
        {"/friends/heartbeat", R"({"name":"alice","extra":)" + deep_array + "}"},
    };
    for (const auto& c : cases) {
        auto r = send_raw(c.path, c.body);
        EXPECT_EQ(r.status, 400) << c.path << " " << r.error;
        EXPECT_EQ(refusal(r), "Request body is nested too deeply.") << c.path;
        ASSERT_EQ(fetch("/health").status, 200) << "the server died on " << c.path;
    }
    EXPECT_EQ(stored_messages(), 0u);
    EXPECT_EQ(fetch("/signal/" + room + "/bob?after=0").body, R"({"last_id":0,"messages":[]})");
    EXPECT_EQ(fetch("/control/" + room + "/bob?after=0").json_body()["events"].size(), 0u);
}

TEST_F(JsonBodiesTest, SixtyFourLevelsAreTheDefaultBound) {
    // The body object is level 1, so a `launch` of 63 levels makes 64.
    auto ok = send_raw("/chat/" + room, R"({"name":"alice","text":"x","launch":)" + nested_arrays(63) + "}");
    EXPECT_EQ(ok.status, 200) << ok.body;
    auto deep = send_raw("/chat/" + room, R"({"name":"alice","text":"x","launch":)" + nested_arrays(64) + "}");
    EXPECT_EQ(deep.status, 400);
    EXPECT_EQ(refusal(deep), "Request body is nested too deeply.");
    auto all = fetch("/chat/" + room + "?after=0").json_body();
    ASSERT_EQ(all["messages"].size(), 1u);
    EXPECT_EQ(all["messages"][0]["launch"].dump(), nested_arrays(63));
}

TEST_F(JsonBodiesTest, MembersGivenTwiceAreRefused) {
    create_user("carl", "secret");
    struct Case {
        std::string path, body, who;
    } cases[] = {
        // A wrong password followed by the right one must not sign in.
        {"/friends/register", R"({"name":"carl","password":"wrong","password":"secret","mode":"signin"})", "carl"},
        {"/friends/register", R"({"name":"dora","name":"eric","password":"secret","mode":"create"})", "carl"},
        {"/chat/" + room, R"({"name":"alice","text":"first","text":"second"})", "alice"},
        {"/chat/" + room, R"({"name":"alice","n\u0061me":"bob","text":"spoofed"})", "alice"},
        {"/chat/" + room, R"({"name":"alice","text":"a.zip","file":{"name":"a.zip","name":"b.zip"}})", "alice"},
        {"/control/" + room + "/bob", R"({"from":"alice","events":[{"kind":"move","kind":"key"}]})", "alice"},
        {"/chat/" + room + "/typing", R"({"name":"alice","typing":false,"typing":true})", "alice"},
    };
    for (const auto& c : cases) {
        auto r = send_raw(c.path, c.body, c.who);
        EXPECT_EQ(r.status, 400) << c.body;
        EXPECT_EQ(refusal(r), "Request body has a member given twice.") << c.body;
    }
    EXPECT_EQ(stored_messages(), 0u);
    EXPECT_EQ(fetch("/control/" + room + "/bob?after=0").json_body()["events"].size(), 0u);
    EXPECT_EQ(fetch("/chat/" + room + "/presence?name=alice").json_body()["typing"], json::array());
    // Neither name of the refused registration was taken.
    for (const char* name : {"dora", "eric"}) {
        auto r = post("/friends/register", {{"name", name}, {"password", "secret"}, {"mode", "create"}});
        EXPECT_EQ(r.json_body()["ok"], true) << name << " " << r.body;
    }
    // The same key in different objects is no repetition.
    auto nested = send_raw("/chat/" + room, R"({"name":"alice","text":"a.zip","file":{"name":"a.zip"}})");
    EXPECT_EQ(nested.status, 200) << nested.body;
}

TEST_F(JsonBodiesTest, AThousandMembersPassAndOneMoreIsRefused) {
    std::string body = R"({"name":"alice","typing":true)";
    for (int i = 2; i < 1000; ++i) body += ",\"pad" + std::to_string(i) + "\":0";
    auto ok = send_raw("/chat/" + room + "/typing", body + "}");
    EXPECT_EQ(ok.status, 200) << ok.body;
    auto more = send_raw("/chat/" + room + "/typing", body + ",\"one_more\":0}");
    EXPECT_EQ(more.status, 400);
    EXPECT_EQ(refusal(more), "Request body has too many members.");
    // Nested objects have the same bound.
    std::string file = R"({"name":"a.zip")";
    for (int i = 1; i <= 1000; ++i) file += ",\"pad" + std::to_string(i) + "\":0";
    auto inner = send_raw("/chat/" + room, R"({"name":"alice","text":"a.zip","file":)" + file + "}}");
    EXPECT_EQ(refusal(inner), "Request body has too many members.");
    EXPECT_EQ(stored_messages(), 0u);
}

TEST_F(JsonBodiesTest, MegabyteBodiesOfManyKeysNeitherStallTheServerNorOtherClients) {
    // About 130 thousand keys in 1 MiB, sent twice at once: one per I/O thread.
    std::string body = R"({"name":"alice","typing":true)";
    for (int i = 0; body.size() < (1u << 20) - 32; ++i) body += ",\"" + short_key(i) + "\":1";
    body += "}";
    ASSERT_LE(body.size(), 1u << 20);
    using clock = std::chrono::steady_clock;
    auto send_timed = [&] {
        auto start = clock::now();
        auto r = send_raw("/chat/" + room + "/typing", body);
        return std::make_pair(r, clock::now() - start);
    };
    auto first = std::async(std::launch::async, send_timed);
    auto second = std::async(std::launch::async, send_timed);
    // /health is asked again and again while both bodies are being sent and parsed.
    auto slowest_health = clock::duration::zero();
    int polls = 0;
    do {
        auto start = clock::now();
        EXPECT_EQ(fetch("/health").status, 200);
        slowest_health = std::max(slowest_health, clock::now() - start);
        ++polls;
    } while (first.wait_for(std::chrono::seconds(0)) != std::future_status::ready ||
             second.wait_for(std::chrono::seconds(0)) != std::future_status::ready);
    const auto slowest_ms = std::chrono::duration_cast<std::chrono::milliseconds>(slowest_health).count();
    EXPECT_LT(slowest_ms, 5000) << "slowest /health of " << polls << " polls";
    for (auto* f : {&first, &second}) {
        auto [r, took] = f->get();
        EXPECT_EQ(r.status, 400) << r.error;
        EXPECT_EQ(refusal(r), "Request body has too many members.");
        EXPECT_LT(std::chrono::duration_cast<std::chrono::milliseconds>(took).count(), 5000);
    }
}

// Small bounds given as flags replace the defaults.
class JsonBoundsTest : public JsonBodiesTest {
protected:
    std::vector<std::string> server_args() override { return {"--max-json-depth", "4", "--max-json-members", "6"}; }
};

TEST_F(JsonBoundsTest, TheFlagsSetTheBounds) {
    EXPECT_EQ(send_raw("/chat/" + room, R"({"name":"alice","text":"x","launch":[[[1]]]})").status, 200);
    EXPECT_EQ(refusal(send_raw("/chat/" + room, R"({"name":"alice","text":"x","launch":[[[[1]]]]})")),
              "Request body is nested too deeply.");
    EXPECT_EQ(send_raw("/chat/" + room, R"({"name":"alice","text":"x","a":1,"b":2,"c":3,"d":4})").status, 200);
    EXPECT_EQ(refusal(send_raw("/chat/" + room, R"({"name":"alice","text":"x","a":1,"b":2,"c":3,"d":4,"e":5})")),
              "Request body has too many members.");
    EXPECT_EQ(stored_messages(), 2u);
}

// WebSocket messages of the control socket go through the same reader.
class ControlSocketJsonTest : public JsonBodiesTest {
protected:
    std::vector<std::string> server_args() override { return {"--max-ws-message", "1M"}; }
};

TEST_F(ControlSocketJsonTest, HostileMessagesAreDroppedAndTheNextOneIsRelayed) {
    WsClient sharer, watcher;
    ASSERT_FALSE(sharer.open(server->port(), "/controlws/" + room + "/alice?name=alice"));
    ASSERT_FALSE(watcher.open(server->port(), "/controlws/" + room + "/alice?name=bob"));
    const std::string hostile[] = {
        R"({"events":[{"kind":"move","x":)" + nested_arrays(400000) + "}]}",
        R"({"events":[{"kind":"move","kind":"key"}]})",
        R"({"events":[{"kind":"key"}],"events":[{"kind":"move"}]})",
    };
    for (const auto& m : hostile) ASSERT_TRUE(watcher.send(m));
    ASSERT_TRUE(watcher.send(R"({"events":[{"kind":"move","x":0.5}]})"));
    auto got = sharer.receive(5000);
    ASSERT_TRUE(got.has_value()) << "nothing relayed; server log:\n" << server->log();
    auto events = json::parse(*got)["events"];
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0]["x"], 0.5);
    EXPECT_EQ(events[0]["id"], 1);  // none of the hostile messages was stored
    EXPECT_TRUE(watcher.is_open());
    EXPECT_EQ(fetch("/health").status, 200);
}

}  // namespace
}  // namespace brisel::test
