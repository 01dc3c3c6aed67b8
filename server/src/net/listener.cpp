#include "net/listener.hpp"

#include <cstdio>

#include "net/http_session.hpp"

namespace brisel {

Listener::Listener(net::io_context& accepting, EventLoops& loops, App& app, SessionRegistry& registry)
    : loops_(loops), acceptor_(net::make_strand(accepting)), app_(app), registry_(registry) {}

std::optional<std::string> Listener::listen(const tcp::endpoint& endpoint) {
    beast::error_code ec;
    acceptor_.open(endpoint.protocol(), ec);
    if (!ec) acceptor_.set_option(net::socket_base::reuse_address(true), ec);
    if (!ec) acceptor_.bind(endpoint, ec);
    if (!ec) acceptor_.listen(net::socket_base::max_listen_connections, ec);
    if (ec) return ec.message();
    return std::nullopt;
}

tcp::endpoint Listener::local_endpoint() const { return acceptor_.local_endpoint(); }

void Listener::start() {
    net::dispatch(acceptor_.get_executor(), [self = shared_from_this()] { self->accept(); });
}

void Listener::stop() {
    net::post(acceptor_.get_executor(), [self = shared_from_this()] {
        beast::error_code ec;
        self->acceptor_.close(ec);
    });
}

void Listener::accept() {
    net::io_context& ioc = loops_.next();
    acceptor_.async_accept(net::make_strand(ioc), [self = shared_from_this()](beast::error_code ec, tcp::socket socket) {
        if (ec == net::error::operation_aborted || !self->acceptor_.is_open()) return;
        if (!ec) {
            beast::error_code ignored;
            socket.set_option(tcp::no_delay(true), ignored);
            std::make_shared<HttpSession>(std::move(socket), self->app_, self->registry_, self->loops_)->start();
        } else if (ec == net::error::no_descriptors) {
            std::fprintf(stderr, "[server] out of file descriptors; refusing connections for now\n");
        }
        self->accept();
    });
}

}  // namespace brisel
