#include "net/websocket_session.hpp"

#include <chrono>
#include <cstdio>

#include "strict_json.hpp"
#include "text.hpp"

namespace brisel {

WebSocketSession::WebSocketSession(tcp::socket&& socket, App& app, SessionRegistry& registry, std::string key,
                                   std::string name)
    : ws_(std::move(socket)), app_(app), registry_(registry), key_(std::move(key)), name_(std::move(name)) {}

WebSocketSession::~WebSocketSession() {
    if (joined_) app_.control.leave(key_, this);
    if (registry_id_) registry_.remove(registry_id_);
}

void WebSocketSession::run(http::request<http::empty_body> req) {
    registry_id_ = registry_.add(weak_from_this());
    net::dispatch(ws_.get_executor(), [self = shared_from_this(), req = std::move(req)]() mutable {
        beast::get_lowest_layer(self->ws_).expires_never();
        websocket::stream_base::timeout t{};
        t.handshake_timeout = std::chrono::seconds(10);
        t.idle_timeout = std::chrono::duration_cast<std::chrono::steady_clock::duration>(
            std::chrono::duration<double>(self->app_.cfg.ws_idle_timeout));
        t.keep_alive_pings = true;
        self->ws_.set_option(t);
        self->ws_.set_option(websocket::stream_base::decorator(
            [](websocket::response_type& res) { res.set(http::field::server, "brisel-server"); }));
        // Whole messages are bounded, not just frames.
        self->ws_.read_message_max(static_cast<std::size_t>(self->app_.cfg.max_ws_message));
        self->ws_.async_accept(req, [self](beast::error_code ec) { self->on_accept(ec); });
    });
}

void WebSocketSession::on_accept(beast::error_code ec) {
    if (ec) return;
    if (app_.stopping) {
        closed_ = true;
        ws_.async_close(websocket::close_code::going_away, [self = shared_from_this()](beast::error_code) {});
        return;
    }
    app_.control.join(key_, shared_from_this());
    joined_ = true;
    read();
}

void WebSocketSession::read() {
    ws_.async_read(buffer_, [self = shared_from_this()](beast::error_code ec, std::size_t) { self->on_read(ec); });
}

void WebSocketSession::on_read(beast::error_code ec) {
    if (ec == websocket::error::message_too_big) {
        closed_ = true;
        ws_.async_close(websocket::close_reason(websocket::close_code::too_big, "Message too large."),
                        [self = shared_from_this()](beast::error_code) {});
        return;
    }
    if (ec) return drop();
    std::string text = beast::buffers_to_string(buffer_.data());
    buffer_.consume(buffer_.size());
    // Frames that are not {"events":[objects...]} are ignored; the socket stays open. The
    // strict reader refuses deep nesting, huge objects and repeated members before any copy.
    StrictJson parsed;
    if (ws_.got_text())
        parsed = parse_strict_json(text, JsonLimits{app_.cfg.max_json_depth, app_.cfg.max_json_members});
    ojson& msg = parsed.value;
    if (parsed.ok() && msg.is_object()) {
        auto events = msg.find("events");
        if (events != msg.end() && events->is_array()) {
            ojson objects = ojson::array();
            for (auto& e : *events)
                if (e.is_object()) objects.push_back(std::move(e));
            if (!objects.empty()) app_.control.post(key_, name_, objects, this, now_seconds());
        }
    }
    read();
}

void WebSocketSession::deliver(std::shared_ptr<const std::string> frame) {
    net::post(ws_.get_executor(), [self = shared_from_this(), frame = std::move(frame)]() mutable {
        if (self->closed_) return;
        if (self->queue_.size() >= self->app_.cfg.ws_queue_length) {
            // A receiver that falls behind is cut off rather than allowed to hold up the rest.
            std::fprintf(stderr, "[server] control socket of %s fell behind; closing it\n", self->name_.c_str());
            return self->drop();
        }
        self->queue_.push_back(std::move(frame));
        if (!self->writing_) self->write_next();
    });
}

void WebSocketSession::write_next() {
    writing_ = true;
    ws_.text(true);
    ws_.async_write(net::buffer(*queue_.front()), [self = shared_from_this()](beast::error_code ec, std::size_t) {
        if (ec) return self->drop();
        self->queue_.pop_front();
        if (self->queue_.empty()) {
            self->writing_ = false;
            return;
        }
        self->write_next();
    });
}

void WebSocketSession::shutdown() {
    net::post(ws_.get_executor(), [self = shared_from_this()] {
        if (self->closed_ || !self->joined_) return;
        self->closed_ = true;
        self->ws_.async_close(websocket::close_code::going_away, [self](beast::error_code) {
            beast::error_code ignored;
            beast::get_lowest_layer(self->ws_).socket().close(ignored);
        });
    });
}

void WebSocketSession::drop() {
    closed_ = true;
    if (!writing_) queue_.clear();  // a write in flight still points into the front frame
    if (joined_) {
        app_.control.leave(key_, this);
        joined_ = false;
    }
    beast::error_code ignored;
    beast::get_lowest_layer(ws_).socket().shutdown(tcp::socket::shutdown_both, ignored);
    beast::get_lowest_layer(ws_).socket().close(ignored);
}

}  // namespace brisel
