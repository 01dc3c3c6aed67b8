// Crashes and shutdowns: answered writes survive kill -9, interrupted uploads leave no
// listed file, SIGTERM finishes answers in flight.
#include <signal.h>

#include <atomic>
#include <functional>
#include <filesystem>
#include <thread>

#include "fixture.hpp"

namespace brisel::test {
namespace {

bool wait_for(const std::function<bool()>& cond, int ms = 3000) {
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < until) {
        if (cond()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return cond();
}

std::size_t temp_files(const std::string& data) {
    std::size_t n = 0;
    for (auto& e : std::filesystem::directory_iterator(data + "/tmp")) (void)e, ++n;
    return n;
}

std::string upload_head(const std::string& room, const std::string& name, std::size_t length) {
    return "POST /files/" + room + "?name=" + name + "&from=alice HTTP/1.1\r\nHost: x\r\n" + session_line("alice") +
           "Content-Length: " + std::to_string(length) + "\r\n\r\n";
}

TEST_F(ServerTest, AnsweredWritesSurviveKill9) {
    std::string room = friends("alice", "bob");
    post("/friends/heartbeat", {{"name", "bob"}, {"avatar", "meter"}});
    post("/chat/" + room, {{"name", "alice"}, {"text", "first"}});
    post("/chat/" + room + "/read", {{"name", "bob"}, {"last_id", 1}});
    post("/files/" + room + "/grant", {{"name", "bob"}, {"allow", true}, {"feature", "together_grants"}});
    post("/files/" + room + "/leader", {{"name", "bob"}, {"on", true}});
    TempDir scratch;
    auto up = post_file(url("/files/" + room + "?name=a.txt&from=bob"), write_temp_file(scratch.path(), "a", "bytes"));
    ASSERT_EQ(up.json_body()["ok"], true);
    auto pub = post_file(url("/games/publish?name=G&game_id=g&platform=linux-x86_64&launch=g.sh&version=5"),
                         write_temp_file(scratch.path(), "g", "zipbytes"));
    ASSERT_EQ(pub.json_body()["ok"], true);

    // Messages posted while the server is killed: every answered one must be there after.
    std::atomic<int> answered{0};
    std::atomic<bool> go{true};
    std::thread writer([&] {
        for (int i = 0; go; ++i) {
            auto r = post("/chat/" + room, {{"name", "bob"}, {"text", "m" + std::to_string(i)}});
            if (r.status != 200) break;
            answered = i + 1;
        }
    });
    ASSERT_TRUE(wait_for([&] { return answered > 20; }));
    server->kill9();
    go = false;
    writer.join();

    ServerProcess again({}, server->data_dir());
    auto get_json = [&](const std::string& path) { return get(again.base() + path).json_body(); };
    auto messages = get_json("/chat/" + room + "?after=0")["messages"];
    ASSERT_GE(messages.size(), static_cast<std::size_t>(answered + 1));
    EXPECT_EQ(messages[0]["text"], "first");
    for (int i = 0; i < answered; ++i) EXPECT_EQ(messages[i + 1]["text"], "m" + std::to_string(i));
    EXPECT_EQ(get_json("/friends/list/alice")["friends"][0]["avatar"], "meter");
    EXPECT_EQ(get_json("/chat/" + room + "/presence")["reads"]["bob"], 1);
    auto files = get_json("/files/" + room);
    EXPECT_EQ(files["together_grants"]["bob"], true);
    EXPECT_EQ(files["call_leader"], "bob");
    ASSERT_EQ(files["files"].size(), 1u);
    EXPECT_EQ(get(again.base() + files["files"][0]["url"].get<std::string>()).body, "bytes");
    EXPECT_EQ(get_json("/games/manifest/g.json")["version"], "5");
    auto signin = post_json(again.base() + "/friends/register", {{"name", "alice"}, {"password", "secret"}, {"mode", "signin"}});
    EXPECT_EQ(signin.json_body()["ok"], true);
}

TEST_F(ServerTest, AnUploadCutByKill9LeavesNoListedFile) {
    std::string room = friends("alice", "bob");
    RawConnection c(server->port());
    c.send(upload_head(room, "half.bin", 4 << 20));
    c.send(std::string(2 << 20, 'h'));
    ASSERT_TRUE(wait_for([&] { return temp_files(server->data_dir()) == 1; }));
    server->kill9();
    ServerProcess again({}, server->data_dir());
    EXPECT_EQ(get(again.base() + "/files/" + room).json_body()["files"].size(), 0u);
    EXPECT_EQ(get(again.base() + "/files/" + room + "/half.bin").status, 404);
    EXPECT_EQ(temp_files(again.data_dir()), 0u);
}

TEST_F(ServerTest, AnUploadWhoseClientGoesAwayLeavesNothing) {
    std::string room = friends("alice", "bob");
    {
        RawConnection c(server->port());
        c.send(upload_head(room, "gone.bin", 4 << 20));
        c.send(std::string(1 << 20, 'g'));
        ASSERT_TRUE(wait_for([&] { return temp_files(server->data_dir()) == 1; }));
    }
    EXPECT_TRUE(wait_for([&] { return temp_files(server->data_dir()) == 0; }));
    EXPECT_EQ(fetch("/files/" + room).json_body()["files"].size(), 0u);
    EXPECT_EQ(fetch("/health").status, 200);
}

TEST_F(ServerTest, SigtermFinishesAnswersInFlightThenStops) {
    std::string room = friends("alice", "bob");
    RawConnection idle(server->port());
    idle.send("GET /health HTTP/1.1\r\nHost: x\r\n\r\n");
    ASSERT_NE(idle.read_response().find(" 200 "), std::string::npos);

    RawConnection busy(server->port());
    busy.send(upload_head(room, "late.bin", 1 << 20));
    busy.send(std::string(512 << 10, 'l'));
    ASSERT_TRUE(wait_for([&] { return temp_files(server->data_dir()) == 1; }));
    ::kill(server->pid(), SIGTERM);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(idle.read_all(500), "");  // the idle keep-alive connection was closed
    busy.send(std::string(512 << 10, 'l'));
    std::string answer = busy.read_response(3000);
    EXPECT_NE(answer.find(" 200 "), std::string::npos) << answer;
    EXPECT_NE(answer.find("Connection: close"), std::string::npos) << answer;
    EXPECT_EQ(server->terminate(0) /* already signalled: just wait */, 0);
    EXPECT_NE(server->log().find("[server] stopped"), std::string::npos);

    ServerProcess again({}, server->data_dir());
    auto files = get(again.base() + "/files/" + room).json_body()["files"];
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0]["size"], 1 << 20);
}

}  // namespace
}  // namespace brisel::test
