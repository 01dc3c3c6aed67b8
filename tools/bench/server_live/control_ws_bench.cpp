// Control events over the WebSocket, sender to receiver through brisel-server, at a steady
// 250 events/s and at full speed, side by side with the same traffic over one direct
// WebSocket between the two ends (no server in between): p50, p99 and max latency, events/s.
// At full speed the sender keeps at most 32 events in flight, so latency there is mostly
// that queue; the figure to read is events/s.
//   brisel-bench-control-ws [SERVER_BINARY] [ROUNDS] [SECONDS_AT_250]   (SERVER_THREADS, default 2)
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <thread>

#include "bench_support.hpp"
#include "server_process.hpp"

using namespace brisel;
using namespace brisel::bench;

namespace {

struct Pair {
    std::unique_ptr<WsConnection> sender, receiver;
};

struct Result {
    double p50_ms, p99_ms, max_ms, per_second;
};

long seq_of(const std::string& frame) {
    auto at = frame.find("\"seq\":");
    return at == std::string::npos ? -2 : std::strtol(frame.c_str() + at + 6, nullptr, 10);
}

// Sends `count` move events, paced at `rate` per second (0: as fast as the receiver keeps up,
// with at most `window` in flight), and times each from just before its write to its arrival.
Result run(Pair& pair, int count, double rate, int window = 32) {
    std::vector<std::atomic<std::int64_t>> sent_ns(count);
    std::vector<double> latency_ms(count);
    std::atomic<int> received{0};
    std::atomic<bool> warm{false};
    std::thread receiver([&] {
        for (;;) try {
            std::string frame = pair.receiver->receive();
            long seq = seq_of(frame);
            if (seq == -1) {
                warm = true;
                continue;
            }
            if (seq < 0 || seq >= count) continue;
            auto now = Clock::now().time_since_epoch().count();
            latency_ms[seq] = static_cast<double>(now - sent_ns[seq].load()) / 1e6;
            if (received.fetch_add(1) + 1 == count) return;
        } catch (const std::exception& e) {
            std::fprintf(stderr, "bench: the receiving socket failed after %d events: %s\n", received.load(), e.what());
            std::exit(1);
        }
    });
    // The receiving socket must be listening before anything is timed.
    while (!warm) {
        pair.sender->send(R"({"events":[{"kind":"move","x":0,"y":0,"seq":-1}]})");
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const auto start = Clock::now();
    const auto period = rate > 0 ? std::chrono::nanoseconds(static_cast<long>(1e9 / rate)) : std::chrono::nanoseconds(0);
    char text[160];
    for (int i = 0; i < count; ++i) {
        if (rate > 0)
            std::this_thread::sleep_until(start + i * period);
        else
            while (i - received.load() >= window) std::this_thread::yield();
        std::snprintf(text, sizeof text, R"({"events":[{"kind":"move","x":%.4f,"y":%.4f,"seq":%d}]})",
                      (i % 1000) / 1000.0, (i % 700) / 700.0, i);
        sent_ns[i] = Clock::now().time_since_epoch().count();
        pair.sender->send(text);
    }
    receiver.join();
    const double secs = std::chrono::duration<double>(Clock::now() - start).count();
    return {percentile(latency_ms, 0.5), percentile(latency_ms, 0.99), percentile(latency_ms, 1.0), count / secs};
}

Pair through_server(int port, const std::string& room) {
    Pair p;
    p.receiver = std::make_unique<WsConnection>(port, "/controlws/" + room + "/bob?name=bob&session=" + session_of("bob"));
    p.sender =
        std::make_unique<WsConnection>(port, "/controlws/" + room + "/bob?name=alice&session=" + session_of("alice"));
    return p;
}

Pair direct() {
    net::io_context ioc;
    tcp::acceptor acceptor(ioc, tcp::endpoint(net::ip::make_address("127.0.0.1"), 0));
    const int port = acceptor.local_endpoint().port();
    Pair p;
    std::thread accept([&] { p.receiver = std::make_unique<WsConnection>(acceptor); });
    p.sender = std::make_unique<WsConnection>(port, "/direct");
    accept.join();
    return p;
}

void print(const char* what, const Result& r) {
    std::printf("  %-22s p50 %7.3f ms   p99 %7.3f ms   max %7.3f ms   %9.0f events/s\n", what, r.p50_ms, r.p99_ms,
                r.max_ms, r.per_second);
}

}  // namespace

int main(int argc, char** argv) {
    const std::string binary = argc > 1 && argv[1][0] ? argv[1] : BRISEL_SERVER_BINARY;
    const int rounds = argc > 2 ? std::atoi(argv[2]) : 3;
    const int seconds = argc > 3 ? std::atoi(argv[3]) : 10;
    const char* threads = std::getenv("SERVER_THREADS");
    test::ServerProcess server({"--threads", threads ? threads : "2"}, "", binary);
    const std::string room = make_friends(server.port(), "alice", "bob");
    const pid_t pid = server.pid();

    std::printf("control events over WebSocket: alice -> brisel-server -> bob, vs one direct WebSocket\n");
    std::vector<double> relay_p99, direct_p99, relay_rate, direct_rate;
    for (int r = 1; r <= rounds; ++r) {
        std::printf("round %d\n", r);
        {
            auto p = through_server(server.port(), room);
            double cpu0 = cpu_seconds(pid);
            auto a = run(p, 250 * seconds, 250);
            double cpu = cpu_seconds(pid) - cpu0;
            print("server, 250/s", a);
            std::printf("  %-22s server CPU %.1f %% of one core\n", "", 100 * cpu / (seconds + 0.1));
            relay_p99.push_back(a.p99_ms);
        }
        {
            auto p = direct();
            auto a = run(p, 250 * seconds, 250);
            print("direct, 250/s", a);
            direct_p99.push_back(a.p99_ms);
        }
        {
            auto p = through_server(server.port(), room);
            auto a = run(p, 100000, 0);
            print("server, full speed", a);
            relay_rate.push_back(a.per_second);
        }
        {
            auto p = direct();
            auto a = run(p, 100000, 0);
            print("direct, full speed", a);
            direct_rate.push_back(a.per_second);
        }
    }
    auto mid = [](const std::vector<double>& v) { return percentile(v, 0.5); };
    std::printf("median over rounds: p99 at 250/s server %.3f ms vs direct %.3f ms (%.2fx); "
                "full speed server %.0f vs direct %.0f events/s (%.2fx)\n",
                mid(relay_p99), mid(direct_p99), mid(relay_p99) / mid(direct_p99), mid(relay_rate), mid(direct_rate),
                mid(relay_rate) / mid(direct_rate));
    return 0;
}
