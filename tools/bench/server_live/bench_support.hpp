#pragma once
// Shared by the live-relay benchmarks: a started server with friends, blocking Beast
// clients, percentiles and the CPU time of a process.
#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "net/beast.hpp"

namespace brisel::bench {

using Clock = std::chrono::steady_clock;

// Registers both names and makes them friends on the server at `port`; answers the room id.
std::string make_friends(int port, const std::string& a, const std::string& b);
// The session a name got when make_friends signed it up (empty for an unknown name).
std::string session_of(const std::string& name);

// A keep-alive HTTP/1.1 connection to 127.0.0.1:port.
class HttpConnection {
public:
    explicit HttpConnection(int port);
    // Sends one request (with the session header when `session` is given) and reads the whole
    // answer; throws on transport errors.
    http::response<http::string_body> request(http::verb method, const std::string& target,
                                              const std::string& body = "",
                                              const std::string& content_type = "",
                                              const std::string& session = "");

private:
    int port_;
    net::io_context ioc_;
    beast::tcp_stream stream_{ioc_};
    beast::flat_buffer buffer_;
};

// A WebSocket to 127.0.0.1:port + target, or a server-side end accepted from `acceptor`.
class WsConnection {
public:
    WsConnection(int port, const std::string& target);
    explicit WsConnection(tcp::acceptor& acceptor);
    void send(const std::string& text);
    std::string receive();  // throws once the socket is closed

private:
    net::io_context ioc_;
    websocket::stream<tcp::socket> ws_{ioc_};
    beast::flat_buffer buffer_;
};

// Value at fraction q (0..1) of the sorted samples; 0 when there are none.
double percentile(std::vector<double> samples, double q);

// User plus system CPU seconds of a process (all its threads) so far.
double cpu_seconds(pid_t pid);

}  // namespace brisel::bench
