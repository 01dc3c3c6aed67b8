#pragma once
// Accepts connections and starts an HTTP session for each, within the connection cap.
#include <chrono>
#include <memory>
#include <vector>

#include "app.hpp"
#include "net/beast.hpp"
#include "net/event_loops.hpp"
#include "net/session_registry.hpp"

namespace brisel {

class Listener : public std::enable_shared_from_this<Listener> {
public:
    // Accepts on `accepting`; connections are spread over all loops in turn.
    Listener(net::io_context& accepting, EventLoops& loops, App& app, SessionRegistry& registry);
    // Binds and listens; an error text on failure.
    std::optional<std::string> listen(const tcp::endpoint& endpoint);
    tcp::endpoint local_endpoint() const;
    void start();
    void stop();

private:
    void accept();
    void on_accept(beast::error_code ec, tcp::socket socket);
    void pause_accepting();
    void refuse(tcp::socket socket);
    // Writes `line` unless one was written less than a log interval ago; the lines left out
    // are counted and reported with the next one.
    void log_limited(const std::string& line);

    EventLoops& loops_;
    tcp::acceptor acceptor_;
    net::steady_timer pause_;
    App& app_;
    SessionRegistry& registry_;
    std::chrono::steady_clock::time_point next_log_{};
    std::uint64_t unlogged_ = 0;
    std::shared_ptr<std::atomic<int>> refusing_ = std::make_shared<std::atomic<int>>(0);
};

}  // namespace brisel
