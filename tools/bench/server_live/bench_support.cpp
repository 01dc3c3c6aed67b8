#include "bench_support.hpp"

#include <unistd.h>

#include <algorithm>
#include <map>
#include <mutex>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace brisel::bench {

namespace {
std::mutex sessions_mutex;
std::map<std::string, std::string> sessions;

tcp::endpoint loopback(int port) {
    return tcp::endpoint(net::ip::make_address("127.0.0.1"), static_cast<unsigned short>(port));
}
}  // namespace

HttpConnection::HttpConnection(int port) : port_(port) {
    stream_.connect(loopback(port));
    stream_.socket().set_option(tcp::no_delay(true));
}

http::response<http::string_body> HttpConnection::request(http::verb method, const std::string& target,
                                                          const std::string& body,
                                                          const std::string& content_type,
                                                          const std::string& session) {
    http::request<http::string_body> req(method, target, 11);
    req.set(http::field::host, "127.0.0.1:" + std::to_string(port_));
    if (!content_type.empty()) req.set(http::field::content_type, content_type);
    if (!session.empty()) req.set("X-Brisel-Session", session);
    req.body() = body;
    req.prepare_payload();
    http::write(stream_, req);
    http::response_parser<http::string_body> parser;
    parser.body_limit(64u << 20);
    http::read(stream_, buffer_, parser);
    return parser.release();
}

std::string make_friends(int port, const std::string& a, const std::string& b) {
    HttpConnection c(port);
    auto post = [&](const std::string& target, const std::string& json, const std::string& session) {
        auto res = c.request(http::verb::post, target, json, "application/json", session);
        if (res.body().find("\"ok\":true") == std::string::npos)
            throw std::runtime_error("POST " + target + " answered " + res.body());
        return res.body();
    };
    for (const auto& name : {a, b}) {
        std::string answer = post("/friends/register", R"({"name":")" + name + R"(","password":"bench","mode":"create"})", "");
        const std::string key = "\"session\":\"";
        auto at = answer.find(key);
        if (at == std::string::npos) throw std::runtime_error("no session in " + answer);
        std::lock_guard lock(sessions_mutex);
        sessions[name] = answer.substr(at + key.size(), 64);
    }
    post("/friends/request", R"({"from":")" + a + R"(","to":")" + b + R"("})", session_of(a));
    post("/friends/respond", R"({"from":")" + a + R"(","to":")" + b + R"(","accept":true})", session_of(b));
    return "dm-" + std::min(a, b) + "-" + std::max(a, b);
}

std::string session_of(const std::string& name) {
    std::lock_guard lock(sessions_mutex);
    auto it = sessions.find(name);
    return it == sessions.end() ? std::string() : it->second;
}

WsConnection::WsConnection(int port, const std::string& target) {
    ws_.next_layer().connect(loopback(port));
    ws_.next_layer().set_option(tcp::no_delay(true));
    ws_.handshake("127.0.0.1:" + std::to_string(port), target);
    ws_.text(true);
}

WsConnection::WsConnection(tcp::acceptor& acceptor) {
    acceptor.accept(ws_.next_layer());
    ws_.next_layer().set_option(tcp::no_delay(true));
    ws_.accept();
    ws_.text(true);
}

void WsConnection::send(const std::string& text) { ws_.write(net::buffer(text)); }

std::string WsConnection::receive() {
    buffer_.consume(buffer_.size());
    ws_.read(buffer_);
    return beast::buffers_to_string(buffer_.data());
}

double percentile(std::vector<double> samples, double q) {
    if (samples.empty()) return 0;
    std::sort(samples.begin(), samples.end());
    auto i = static_cast<std::size_t>(q * static_cast<double>(samples.size() - 1) + 0.5);
    return samples[std::min(i, samples.size() - 1)];
}

double cpu_seconds(pid_t pid) {
    std::ifstream f("/proc/" + std::to_string(pid) + "/stat");
    std::string all((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    auto close = all.rfind(')');
    if (close == std::string::npos) return 0;
    std::istringstream rest(all.substr(close + 2));
    std::string field;
    unsigned long long utime = 0, stime = 0;
    // After the name: state is field 3; utime and stime are fields 14 and 15.
    for (int i = 3; i <= 15 && rest >> field; ++i) {
        if (i == 14) utime = std::stoull(field);
        if (i == 15) stime = std::stoull(field);
    }
    return static_cast<double>(utime + stime) / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

}  // namespace brisel::bench
