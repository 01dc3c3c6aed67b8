#include "net/listener.hpp"

#include <array>
#include <atomic>
#include <cerrno>
#include <cstdio>

#include "net/http_session.hpp"

namespace brisel {
namespace {

// Out of descriptors, accepting again at once fails again at once: the loop would spin a
// core and flood the log. Waiting a little lets closing connections give descriptors back.
constexpr auto kAcceptPause = std::chrono::milliseconds(100);
constexpr auto kLogInterval = std::chrono::seconds(10);
// Refusals being written at one time; beyond that a new connection is closed without a word.
constexpr int kMaxRefusing = 256;

bool out_of_descriptors(const beast::error_code& ec) {
    if (ec == net::error::no_descriptors || ec == net::error::no_buffer_space || ec == net::error::no_memory)
        return true;
    return ec.category() == boost::system::system_category() && (ec.value() == ENFILE || ec.value() == EMFILE);
}

std::string refusal_bytes() {
    const std::string body = R"({"ok":false,"error":"The server has too many connections. Try again in a moment."})";
    return "HTTP/1.1 503 Service Unavailable\r\nServer: brisel-server\r\nContent-Type: application/json\r\n"
           "Retry-After: 5\r\nConnection: close\r\nContent-Length: " +
           std::to_string(body.size()) + "\r\n\r\n" + body;
}

// Answers one connection over the cap with a short 503 and closes it. What the client had
// already sent is read and dropped for a moment, so it gets the answer rather than a reset.
class Refusal : public std::enable_shared_from_this<Refusal> {
public:
    Refusal(tcp::socket socket, std::shared_ptr<std::atomic<int>> count)
        : socket_(std::move(socket)), timer_(socket_.get_executor()), count_(std::move(count)) {}
    ~Refusal() { --*count_; }
    void start() {
        timer_.expires_after(std::chrono::seconds(1));
        timer_.async_wait([self = shared_from_this()](beast::error_code ec) {
            if (!ec) self->close();
        });
        static const std::string answer = refusal_bytes();
        net::async_write(socket_, net::buffer(answer), [self = shared_from_this()](beast::error_code ec, std::size_t) {
            if (ec) return self->close();
            beast::error_code ignored;
            self->socket_.shutdown(tcp::socket::shutdown_send, ignored);
            self->drain();
        });
    }

private:
    void drain() {
        socket_.async_read_some(net::buffer(scratch_), [self = shared_from_this()](beast::error_code ec, std::size_t) {
            if (ec) return self->close();
            self->drain();
        });
    }
    void close() {
        beast::error_code ignored;
        timer_.cancel();
        socket_.close(ignored);
    }
    tcp::socket socket_;
    net::steady_timer timer_;
    std::shared_ptr<std::atomic<int>> count_;
    std::array<char, 4096> scratch_{};
};

}  // namespace

Listener::Listener(net::io_context& accepting, EventLoops& loops, App& app, SessionRegistry& registry)
    : loops_(loops), acceptor_(net::make_strand(accepting)), pause_(acceptor_.get_executor()), app_(app),
      registry_(registry) {}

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
        self->pause_.cancel();
        self->acceptor_.close(ec);
    });
}

void Listener::accept() {
    net::io_context& ioc = loops_.next();
    acceptor_.async_accept(net::make_strand(ioc), [self = shared_from_this()](beast::error_code ec, tcp::socket socket) {
        self->on_accept(ec, std::move(socket));
    });
}

void Listener::on_accept(beast::error_code ec, tcp::socket socket) {
    if (ec == net::error::operation_aborted || !acceptor_.is_open()) return;
    if (ec) {
        if (out_of_descriptors(ec)) {
            log_limited("[server] out of file descriptors (" + ec.message() + "); pausing new connections");
            return pause_accepting();
        }
        log_limited("[server] accept failed: " + ec.message());
        return pause_accepting();
    }
    if (registry_.size() >= app_.cfg.max_connections) {
        log_limited("[server] connection limit of " + std::to_string(app_.cfg.max_connections) +
                    " reached; refusing new connections");
        refuse(std::move(socket));
        return accept();
    }
    beast::error_code ignored;
    socket.set_option(tcp::no_delay(true), ignored);
    std::make_shared<HttpSession>(std::move(socket), app_, registry_, loops_)->start();
    accept();
}

void Listener::pause_accepting() {
    pause_.expires_after(kAcceptPause);
    pause_.async_wait([self = shared_from_this()](beast::error_code ec) {
        if (ec || !self->acceptor_.is_open()) return;
        self->accept();
    });
}

void Listener::refuse(tcp::socket socket) {
    if (refusing_->load() >= kMaxRefusing) {
        beast::error_code ignored;
        socket.close(ignored);
        return;
    }
    ++*refusing_;
    std::make_shared<Refusal>(std::move(socket), refusing_)->start();
}

void Listener::log_limited(const std::string& line) {
    const auto now = std::chrono::steady_clock::now();
    if (now < next_log_) {
        ++unlogged_;
        return;
    }
    next_log_ = now + kLogInterval;
    if (unlogged_ > 0)
        std::fprintf(stderr, "%s (%llu more since the last report)\n", line.c_str(),
                     static_cast<unsigned long long>(unlogged_));
    else
        std::fprintf(stderr, "%s\n", line.c_str());
    unlogged_ = 0;
}

}  // namespace brisel
