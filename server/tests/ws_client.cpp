#include "ws_client.hpp"

#include <chrono>

#include "net/beast.hpp"
#include "session_book.hpp"

namespace brisel::test {

struct WsClient::Impl {
    net::io_context ioc;
    websocket::stream<beast::tcp_stream> ws{ioc};
    beast::flat_buffer buffer;
    bool open = false;
};

WsClient::WsClient() : impl_(std::make_unique<Impl>()) {}
WsClient::~WsClient() { close(); }

std::optional<std::string> WsClient::open(int port, const std::string& given) {
    // Sockets carry the session in the query, as browsers cannot set headers on them.
    std::string target = given;
    if (target.find("session=") == std::string::npos)
        if (auto token = session_for("GET", target, ""))
            target += (target.find('?') == std::string::npos ? "?session=" : "&session=") + *token;
    beast::error_code ec;
    auto& lowest = beast::get_lowest_layer(impl_->ws);
    lowest.expires_after(std::chrono::seconds(5));
    lowest.connect(tcp::endpoint(net::ip::make_address("127.0.0.1"), static_cast<unsigned short>(port)), ec);
    if (ec) return ec.message();
    websocket::response_type res;
    impl_->ws.handshake(res, "127.0.0.1:" + std::to_string(port), target, ec);
    if (ec) return ec.message() + ": status " + std::to_string(res.result_int()) + " " + res.body();
    lowest.expires_never();
    impl_->ws.read_message_max(64u << 20);
    impl_->open = true;
    return std::nullopt;
}

bool WsClient::send(const std::string& text) {
    beast::error_code ec;
    impl_->ws.text(true);
    beast::get_lowest_layer(impl_->ws).expires_after(std::chrono::seconds(5));
    impl_->ws.write(net::buffer(text), ec);
    beast::get_lowest_layer(impl_->ws).expires_never();
    return !ec;
}

std::optional<std::string> WsClient::receive(int timeout_ms) {
    if (!impl_->open) return std::nullopt;
    std::optional<std::string> out;
    bool done = false;
    beast::get_lowest_layer(impl_->ws).expires_after(std::chrono::milliseconds(timeout_ms));
    impl_->ws.async_read(impl_->buffer, [&](beast::error_code ec, std::size_t) {
        done = true;
        if (ec) {
            impl_->open = false;
            return;
        }
        out = beast::buffers_to_string(impl_->buffer.data());
        impl_->buffer.consume(impl_->buffer.size());
    });
    impl_->ioc.restart();
    while (!done && impl_->ioc.run_one()) {
    }
    beast::get_lowest_layer(impl_->ws).expires_never();
    return out;
}

bool WsClient::is_open() const { return impl_->open; }

void WsClient::close() {
    if (!impl_->open) return;
    impl_->open = false;
    beast::error_code ec;
    beast::get_lowest_layer(impl_->ws).socket().close(ec);
}

}  // namespace brisel::test
