#pragma once
// Accepts connections and starts an HTTP session for each.
#include <memory>
#include <vector>

#include "app.hpp"
#include "net/beast.hpp"
#include "net/session_registry.hpp"

namespace brisel {

class Listener : public std::enable_shared_from_this<Listener> {
public:
    // Accepts on the first context; connections are spread over all of them in turn.
    Listener(std::vector<net::io_context*> contexts, App& app, SessionRegistry& registry);
    // Binds and listens; an error text on failure.
    std::optional<std::string> listen(const tcp::endpoint& endpoint);
    tcp::endpoint local_endpoint() const;
    void start();
    void stop();

private:
    void accept();
    std::vector<net::io_context*> contexts_;
    std::size_t next_ = 0;
    tcp::acceptor acceptor_;
    App& app_;
    SessionRegistry& registry_;
};

}  // namespace brisel
