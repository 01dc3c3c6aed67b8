#pragma once
// Accepts connections and starts an HTTP session for each.
#include <memory>

#include "app.hpp"
#include "net/beast.hpp"
#include "net/session_registry.hpp"

namespace brisel {

class Listener : public std::enable_shared_from_this<Listener> {
public:
    Listener(net::io_context& ioc, App& app, SessionRegistry& registry);
    // Binds and listens; an error text on failure.
    std::optional<std::string> listen(const tcp::endpoint& endpoint);
    tcp::endpoint local_endpoint() const;
    void start();
    void stop();

private:
    void accept();
    net::io_context& ioc_;
    tcp::acceptor acceptor_;
    App& app_;
    SessionRegistry& registry_;
};

}  // namespace brisel
