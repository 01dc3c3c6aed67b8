#pragma once
// A blocking WebSocket client for the control socket tests (Boost.Beast).
#include <memory>
#include <optional>
#include <string>

namespace brisel::test {

class WsClient {
public:
    WsClient();
    ~WsClient();
    // Opens ws://127.0.0.1:port + target; an error text on failure (e.g. the refusal status).
    std::optional<std::string> open(int port, const std::string& target);
    bool send(const std::string& text);
    // The next text message, or nothing on close/time-out.
    std::optional<std::string> receive(int timeout_ms = 2000);
    bool is_open() const;
    void close();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace brisel::test
