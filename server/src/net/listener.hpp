#pragma once
// Accepts connections and starts an HTTP session for each.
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
    EventLoops& loops_;
    tcp::acceptor acceptor_;
    App& app_;
    SessionRegistry& registry_;
};

}  // namespace brisel
