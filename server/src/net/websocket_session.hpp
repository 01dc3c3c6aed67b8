#pragma once
// The control WebSocket of one room and target: stamps what it receives, relays to the
// other sockets on the same key through a bounded send queue.
#include <deque>
#include <memory>
#include <string>

#include "app.hpp"
#include "live/control_hub.hpp"
#include "net/beast.hpp"
#include "net/session_registry.hpp"

namespace brisel {

class WebSocketSession : public ControlPeer, public Closable, public std::enable_shared_from_this<WebSocketSession> {
public:
    WebSocketSession(tcp::socket&& socket, App& app, SessionRegistry& registry, std::string key, std::string name);
    ~WebSocketSession() override;
    void run(http::request<http::empty_body> req);
    void deliver(std::shared_ptr<const std::string> frame) override;
    void shutdown() override;

private:
    void on_accept(beast::error_code ec);
    void read();
    void on_read(beast::error_code ec);
    void write_next();
    void drop();

    websocket::stream<beast::tcp_stream> ws_;
    beast::flat_buffer buffer_;
    App& app_;
    SessionRegistry& registry_;
    std::uint64_t registry_id_ = 0;
    std::string key_, name_;
    std::deque<std::shared_ptr<const std::string>> queue_;
    bool writing_ = false;
    bool joined_ = false;
    bool closed_ = false;
};

}  // namespace brisel
