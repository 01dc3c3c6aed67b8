// The server under resource pressure, against the real binary: running out of descriptors,
// the connection cap, a flood of wrong-password sign-ins, and the live memory budget.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <functional>
#include <regex>
#include <sstream>
#include <thread>

#include "fixture.hpp"

namespace brisel::test {
namespace {

using Clock = std::chrono::steady_clock;

// A signed-up user; `session` is empty on a server that issues none.
struct User {
    std::string name, session;
    Headers headers() const { return session.empty() ? Headers{} : Headers{"X-Brisel-Session: " + session}; }
};

User sign_up(const std::string& base, const std::string& name) {
    auto r = post_json(base + "/friends/register", {{"name", name}, {"password", "secret"}, {"mode", "create"}});
    auto j = r.json_body();
    EXPECT_EQ(j.value("ok", false), true) << r.body;
    return {name, j.value("session", std::string())};
}

std::string befriend(const std::string& base, const User& a, const User& b) {
    auto r1 = post_json(base + "/friends/request", {{"from", a.name}, {"to", b.name}}, a.headers());
    EXPECT_EQ(r1.json_body().value("ok", false), true) << r1.body;
    auto r2 = post_json(base + "/friends/respond", {{"from", a.name}, {"to", b.name}, {"accept", true}}, b.headers());
    EXPECT_EQ(r2.json_body().value("ok", false), true) << r2.body;
    return room_id(a.name, b.name);
}

double cpu_seconds(pid_t pid) {
    std::ifstream f("/proc/" + std::to_string(pid) + "/stat");
    std::string all((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    std::istringstream rest(all.substr(all.rfind(')') + 2));
    std::string field;
    unsigned long long utime = 0, stime = 0;
    for (int i = 3; i <= 15 && rest >> field; ++i) {
        if (i == 14) utime = std::stoull(field);
        if (i == 15) stime = std::stoull(field);
    }
    return static_cast<double>(utime + stime) / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

std::size_t count_lines(const std::string& text, const std::string& needle) {
    std::size_t n = 0;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        if (line.find(needle) != std::string::npos) ++n;
    return n;
}

// One request over a plain socket bound to `source` (any 127.x.y.z address is loopback), so
// tests can come from several client addresses. Answers the raw response.
std::string request_from(const std::string& source, int port, const std::string& method, const std::string& path,
                         const std::string& json_body) {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    ::inet_pton(AF_INET, source.c_str(), &local.sin_addr);
    sockaddr_in remote{};
    remote.sin_family = AF_INET;
    remote.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    remote.sin_port = htons(static_cast<uint16_t>(port));
    std::string out;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) == 0 &&
        ::connect(fd, reinterpret_cast<sockaddr*>(&remote), sizeof remote) == 0) {
        std::string req = method + " " + path + " HTTP/1.1\r\nHost: x\r\nConnection: close\r\n" +
                          "Content-Type: application/json\r\nContent-Length: " + std::to_string(json_body.size()) +
                          "\r\n\r\n" + json_body;
        ::send(fd, req.data(), req.size(), MSG_NOSIGNAL);
        char buf[4096];
        for (ssize_t n; (n = ::recv(fd, buf, sizeof buf, 0)) > 0;) out.append(buf, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return out;
}

std::string status_line(const std::string& raw) { return raw.substr(0, raw.find("\r\n")); }
std::string body_of(const std::string& raw) {
    auto at = raw.find("\r\n\r\n");
    return at == std::string::npos ? std::string() : raw.substr(at + 4);
}

// Opens a connection and has one request answered on it, so the server surely holds it.
std::unique_ptr<RawConnection> held_connection(int port) {
    auto c = std::make_unique<RawConnection>(port);
    c->send("GET /health HTTP/1.1\r\nHost: x\r\n\r\n");
    std::string answer = c->read_response(5000);
    EXPECT_EQ(status_line(answer), "HTTP/1.1 200 OK");
    return c;
}

// ---------------------------------------------------------------------------------------------

class ConnectionCapTest : public ServerTest {
protected:
    std::vector<std::string> server_args() override { return {"--max-connections", "4"}; }
};

TEST_F(ConnectionCapTest, AConnectionOverTheCapGetsAShortJson503AndTheNextOneAfterAClosePasses) {
    std::vector<std::unique_ptr<RawConnection>> held;
    for (int i = 0; i < 4; ++i) held.push_back(held_connection(server->port()));

    RawConnection over(server->port());
    over.send("GET /health HTTP/1.1\r\nHost: x\r\n\r\n");
    std::string answer = over.read_all(5000);  // the server closes it
    EXPECT_EQ(status_line(answer), "HTTP/1.1 503 Service Unavailable");
    EXPECT_NE(answer.find("\r\nRetry-After: 5\r\n"), std::string::npos) << answer;
    EXPECT_EQ(body_of(answer),
              R"({"ok":false,"error":"The server has too many connections. Try again in a moment."})");

    // A held connection still works; once one closes, a newcomer is served.
    held[0]->send("GET /health HTTP/1.1\r\nHost: x\r\n\r\n");
    EXPECT_EQ(status_line(held[0]->read_response(5000)), "HTTP/1.1 200 OK");
    held[1]->close();
    const auto until = Clock::now() + std::chrono::seconds(5);
    long status = 0;
    while (Clock::now() < until && (status = get(url("/health")).status) != 200)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(status, 200);
    EXPECT_EQ(count_lines(server->log(), "connection limit of 4 reached"), 1u) << server->log();
}

TEST_F(ServerTest, OutOfDescriptorsTheServerWaitsQuietlyAndServesAgainOnceConnectionsClose) {
    // Few descriptors for the running server, then far more idle connections than that.
    rlimit low{48, 48};
    ASSERT_EQ(::prlimit(server->pid(), RLIMIT_NOFILE, &low, nullptr), 0);
    std::vector<std::unique_ptr<RawConnection>> idle;
    for (int i = 0; i < 120; ++i) idle.push_back(std::make_unique<RawConnection>(server->port()));

    // Wait until the server has met the limit, then watch it for two seconds.
    const auto until = Clock::now() + std::chrono::seconds(10);
    while (Clock::now() < until && count_lines(server->log(), "out of file descriptors") == 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_EQ(count_lines(server->log(), "out of file descriptors"), 1u) << server->log();
    const double cpu_before = cpu_seconds(server->pid());
    const auto watch_start = Clock::now();
    while (Clock::now() < watch_start + std::chrono::seconds(2)) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const double cpu_used = cpu_seconds(server->pid()) - cpu_before;
    EXPECT_LT(cpu_used, 0.3) << "the accept loop is spinning";
    EXPECT_EQ(count_lines(server->log(), "out of file descriptors"), 1u) << "one line per interval";
    EXPECT_LT(server->log().size(), 4096u);

    idle.clear();
    const auto again = Clock::now() + std::chrono::seconds(10);
    long status = 0;
    while (Clock::now() < again && (status = get(url("/health")).status) != 200)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(status, 200);
    EXPECT_TRUE(server->running());
}

// ---------------------------------------------------------------------------------------------

TEST_F(ServerTest, EightyParallelWrongPasswordsDoNotHoldUpAnUploadOrARealSignIn) {
    const User alice = sign_up(server->base(), "alice");
    const User bob = sign_up(server->base(), "bob");
    const std::string room = befriend(server->base(), alice, bob);
    const std::string file = write_temp_file(server->data_dir() + "/..", "notes.txt", "hello");

    std::vector<HttpResult> guesses(80);
    std::atomic<int> started{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < 80; ++i)
        threads.emplace_back([&, i] {
            ++started;
            guesses[i] = post("/friends/register", {{"name", "alice"}, {"password", "guess" + std::to_string(i)}, {"mode", "signin"}});
        });
    while (started < 80) std::this_thread::yield();
    auto real = post("/friends/register", {{"name", "bob"}, {"password", "secret"}, {"mode", "signin"}});
    auto upload = post_file(url("/files/" + room + "?name=notes.txt&from=bob"), file, bob.headers());
    for (auto& t : threads) t.join();

    EXPECT_EQ(real.status, 200) << real.body;
    EXPECT_EQ(real.json_body().value("ok", false), true) << real.body;
    EXPECT_EQ(upload.status, 200) << upload.body;
    EXPECT_EQ(upload.json_body().value("ok", false), true) << upload.body;

    int wrong = 0, limited = 0;
    const std::regex wait_text(R"(Too many failed sign-ins\. Try again in ([0-9]+) seconds?\.)");
    for (const auto& g : guesses) {
        if (g.status == 401) {
            EXPECT_EQ(refusal(g), "Wrong username or password.");
            ++wrong;
        } else {
            ASSERT_EQ(g.status, 429) << g.body;
            std::smatch m;
            const std::string text = refusal(g);
            ASSERT_TRUE(std::regex_match(text, m, wait_text)) << text;
            EXPECT_EQ(g.header("retry-after"), m[1].str());
            const long seconds = std::stol(m[1].str());
            EXPECT_GE(seconds, 1);
            EXPECT_LE(seconds, 60);
            ++limited;
        }
    }
    EXPECT_EQ(wrong, 5);  // the default allowance per name
    EXPECT_EQ(limited, 75);

    // Alice herself is locked for now, even with the right password.
    auto locked = post("/friends/register", {{"name", "alice"}, {"password", "secret"}, {"mode", "signin"}});
    EXPECT_EQ(locked.status, 429) << locked.body;
}

class AddressLimitTest : public ServerTest {
protected:
    std::vector<std::string> server_args() override { return {"--signin-failures-per-address", "3"}; }
};

TEST_F(AddressLimitTest, OneAddressGuessingManyNamesIsLimitedAndOtherAddressesAreNot) {
    sign_up(server->base(), "bob");
    const std::string guess = R"({"name":"%s","password":"guess","mode":"signin"})";
    for (const char* name : {"anna", "bert", "cleo"}) {
        auto raw = request_from("127.0.0.2", server->port(), "POST", "/friends/register",
                                std::regex_replace(guess, std::regex("%s"), name));
        EXPECT_EQ(status_line(raw), "HTTP/1.1 401 Unauthorized") << raw;
    }
    auto limited = request_from("127.0.0.2", server->port(), "POST", "/friends/register",
                                R"({"name":"bob","password":"secret","mode":"signin"})");
    EXPECT_EQ(status_line(limited), "HTTP/1.1 429 Too Many Requests") << limited;
    auto other = request_from("127.0.0.3", server->port(), "POST", "/friends/register",
                              R"({"name":"bob","password":"secret","mode":"signin"})");
    EXPECT_EQ(status_line(other), "HTTP/1.1 200 OK") << other;
}

// ---------------------------------------------------------------------------------------------

class LiveBudgetTest : public ServerTest {
protected:
    std::vector<std::string> server_args() override {
        return {"--live-memory", "64K", "--signal-max-age", "1", "--control-max-age", "1"};
    }
};

TEST_F(LiveBudgetTest, LiveRelaysAreRefusedWhenTheBudgetIsSpentAndServeAgainAfterExpiry) {
    const User alice = sign_up(server->base(), "alice");
    const User bob = sign_up(server->base(), "bob");
    const std::string room = befriend(server->base(), alice, bob);
    const json big = {{"from", "alice"}, {"payload", {{"sdp", std::string(10000, 'v')}}}};

    int stored = 0;
    HttpResult refused;
    for (int i = 0; i < 20; ++i) {
        auto r = post_json(url("/signal/" + room + "/bob"), big, alice.headers());
        if (r.status != 200) {
            refused = r;
            break;
        }
        ++stored;
    }
    EXPECT_EQ(stored, 6);  // 6 x ~10 KB fit in 64 KiB, the 7th does not
    EXPECT_EQ(refused.status, 503);
    EXPECT_EQ(refusal(refused), "The server is full right now. Try again in a moment.");
    // Every other live relay draws on the same budget.
    json events = json::array();
    for (int i = 0; i < 60; ++i) events.push_back({{"kind", "move"}, {"x", 0.5}, {"y", 0.5}, {"pad", std::string(100, 'p')}});
    auto control = post_json(url("/control/" + room + "/bob"), {{"from", "alice"}, {"events", events}}, alice.headers());
    EXPECT_EQ(control.status, 503) << control.body;
    EXPECT_EQ(refusal(control), "The server is full right now. Try again in a moment.");
    auto frame = http("POST", url("/screen/" + room + "/alice"), std::string(20000, 'j'),
                      [&] { auto h = alice.headers(); h.push_back("Content-Type: image/jpeg"); return h; }());
    EXPECT_EQ(frame.status, 503) << frame.body;

    // Bob's mailbox is never read again: the sweep alone must give its memory back. The messages
    // expire one sweep at a time, so each relay is retried until the sweep has freed enough for it.
    const auto until = Clock::now() + std::chrono::seconds(10);
    const auto served_before_deadline = [&](const std::function<HttpResult()>& send) {
        HttpResult r = send();
        while (r.status != 200 && Clock::now() < until) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            r = send();
        }
        return r;
    };
    auto again = served_before_deadline(
        [&] { return post_json(url("/signal/" + room + "/alice"), {{"from", "bob"}, {"payload", big["payload"]}}, bob.headers()); });
    EXPECT_EQ(again.status, 200) << again.body;
    auto control_again = served_before_deadline(
        [&] { return post_json(url("/control/" + room + "/bob"), {{"from", "alice"}, {"events", events}}, alice.headers()); });
    EXPECT_EQ(control_again.status, 200) << control_again.body;
}

}  // namespace
}  // namespace brisel::test
