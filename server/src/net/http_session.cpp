#include "net/http_session.hpp"

#include <fcntl.h>
#include <sys/sendfile.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <limits>
#include <sstream>

#include "net/websocket_session.hpp"
#include "routes/acting_user.hpp"
#include "routes/room_access.hpp"
#include "text.hpp"

namespace brisel {
namespace {

std::chrono::steady_clock::duration seconds(double s) {
    return std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(s));
}

const char* const kContinue = "HTTP/1.1 100 Continue\r\n\r\n";

// A body the parser could not read (a bad chunk size, say) earns an answer; a client that
// went away mid-body (partial message, reset, time-out) does not.
bool malformed_body(beast::error_code ec) {
    if (ec.category() != http::make_error_code(http::error::bad_chunk).category()) return false;
    return ec != http::error::partial_message && ec != http::error::end_of_stream && ec != http::error::need_more &&
           ec != http::error::body_limit;
}

}  // namespace

bool origin_allowed(const std::vector<std::string>& patterns, const std::string& origin) {
    if (origin.empty()) return false;
    for (const auto& p : patterns) {
        if (p == "*" || p == origin) return true;
        if (p.size() >= 2 && p.compare(p.size() - 2, 2, ":*") == 0) {
            // "http://localhost:*": the host with any port, or none.
            std::string base = p.substr(0, p.size() - 2);
            if (origin == base) return true;
            if (origin.rfind(base + ":", 0) == 0) {
                std::string port = origin.substr(base.size() + 1);
                if (!port.empty() && port.size() <= 5 &&
                    port.find_first_not_of("0123456789") == std::string::npos)
                    return true;
            }
        } else if (p.size() >= 4 && p.compare(p.size() - 4, 4, "://*") == 0) {
            if (origin.rfind(p.substr(0, p.size() - 1), 0) == 0) return true;
        }
    }
    return false;
}

HttpSession::HttpSession(tcp::socket&& socket, App& app, SessionRegistry& registry, EventLoops& loops)
    : stream_(std::move(socket)), watchdog_(stream_.get_executor()), app_(app), registry_(registry), loops_(loops) {}

HttpSession::~HttpSession() {
    drop_upload_temp();
    if (registry_id_) registry_.remove(registry_id_);
}

void HttpSession::start() {
    registry_id_ = registry_.add(weak_from_this());
    beast::error_code peer_ec;
    auto remote = stream_.socket().remote_endpoint(peer_ec);
    if (!peer_ec) peer_ = remote.address().to_string();
    // Every answer leaves in whole writes (a gathered write, or a header held back with
    // MSG_MORE for the file that follows), so Nagle's algorithm only adds stalls: a sendfile
    // tail waiting for a delayed ACK.
    beast::error_code ignored;
    stream_.socket().set_option(tcp::no_delay(true), ignored);
    net::dispatch(stream_.get_executor(), [self = shared_from_this()] {
        self->watch();
        self->read_header();
    });
}

// One coarse timer per connection instead of a timer per read and write: requests only
// move a deadline, and the watchdog closes the connection once it has passed.
void HttpSession::arm(double secs) { deadline_ = std::chrono::steady_clock::now() + seconds(secs); }
void HttpSession::disarm() { deadline_ = std::chrono::steady_clock::time_point::max(); }

void HttpSession::watch() {
    watchdog_.expires_after(std::chrono::milliseconds(250));
    watchdog_.async_wait([self = shared_from_this()](beast::error_code ec) {
        if (ec || (self->closed_ && !self->linger_)) return;
        if (std::chrono::steady_clock::now() >= self->deadline_) {
            beast::error_code ignored;
            self->stream_.socket().cancel(ignored);
            self->closed_ = true;
            self->drop_upload_temp();
            self->stream_.socket().close(ignored);
            return;
        }
        self->watch();
    });
}

void HttpSession::shutdown() {
    net::post(stream_.get_executor(), [self = shared_from_this()] {
        // Waiting for a next request: nothing is in flight, so close now. Otherwise the
        // answer being prepared is written first and keep-alive is refused (app.stopping).
        if (self->idle_) self->close();
    });
}

void HttpSession::read_header() {
    if (app_.stopping) return close();
    header_.emplace();
    header_->header_limit(static_cast<std::uint32_t>(app_.cfg.max_header));
    // Beast 1.74 checks Content-Length against the limit while parsing the header and its
    // "no limit" is broken: take everything here and check each route's own limit below.
    header_->body_limit(std::numeric_limits<std::uint64_t>::max());
    text_.reset();
    upload_.reset();
    res_.reset();
    idle_ = true;
    arm(app_.cfg.idle_timeout);
    http::async_read_header(stream_, buffer_, *header_,
                            [self = shared_from_this()](beast::error_code ec, std::size_t) { self->on_header(ec); });
}

bool HttpSession::check_invite(const http::request<http::empty_body>& h) const {
    const std::string& token = app_.cfg.invite;
    if (token.empty()) return true;
    auto header = h.find("X-Brisel-Invite");
    if (header != h.end() && constant_time_equal(token, std::string(header->value()))) return true;
    auto q = req_.query.find("invite");
    return q != req_.query.end() && constant_time_equal(token, q->second);
}

bool HttpSession::check_session(const http::request<http::empty_body>& h) {
    std::string token;
    if (auto header = h.find("X-Brisel-Session"); header != h.end())
        token = std::string(header->value());
    else if (auto q = req_.query.find("session"); q != req_.query.end())
        token = q->second;
    if (token.empty()) return app_.cfg.open_protocol;
    // A session that is sent is always checked, even where sessions are optional.
    auto user = app_.sessions.user_of(token, now_seconds());
    if (!user) return false;
    req_.session_token = std::move(token);
    req_.session_user = std::move(*user);
    return true;
}

void HttpSession::on_header(beast::error_code ec) {
    idle_ = false;
    if (ec == http::error::end_of_stream || ec == net::error::operation_aborted || ec == beast::error::timeout ||
        ec == net::error::eof || ec == net::error::connection_reset)
        return close();
    if (ec == http::error::header_limit) return fail_with(431, "Request header too large.");
    if (ec) return fail_with(400, "Malformed request.");

    auto& h = header_->get();
    keep_alive_ = h.keep_alive();
    req_ = Request{};
    req_.peer = peer_;
    req_.method = std::string(h.method_string());
    std::string target(h.target());
    auto qpos = target.find('?');
    req_.path = target.substr(0, qpos);
    auto segments = split_path(req_.path);
    auto query = parse_query(qpos == std::string::npos ? std::string_view() : std::string_view(target).substr(qpos + 1));
    if (auto r = h.find(http::field::range); r != h.end()) req_.range = std::string(r->value());
    if (auto o = h.find(http::field::origin); o != h.end() && origin_allowed(app_.cfg.cors_origins, std::string(o->value())))
        cors_origin_ = std::string(o->value());
    else
        cors_origin_.clear();
    if (!segments || !query) return fail_with(400, "Invalid address.");
    req_.segments = std::move(*segments);
    req_.query = std::move(*query);
    req_.json_limits = JsonLimits{app_.cfg.max_json_depth, app_.cfg.max_json_members};

    if (h.method() == http::verb::options) return answer_preflight();
    plan_ = plan_route(req_.method, req_.segments);
    if (plan_.needs_invite && !check_invite(h)) {
        if (header_->is_done()) {
            send(Response::error(403, "Invite required."));
            return;
        }
        return fail_with(403, "Invite required.");
    }
    if (plan_.needs_session && !check_session(h)) {
        static const char* const kEnded = "Your session has ended. Sign in again.";
        if (header_->is_done()) return send(Response::error(401, kEnded));
        return fail_with(401, kEnded);
    }
    if (plan_.websocket) return upgrade_to_websocket();

    const std::uint64_t limit = body_limit(app_, plan_.body);
    if (auto length = header_->content_length(); length && *length > limit) {
        // Refused before a byte of the body is read; the connection closes since the body
        // is left unread.
        return fail_with(413, plan_.body == BodyKind::upload  ? "Upload too large."
                              : plan_.body == BodyKind::frame ? "Frame too large."
                                                              : "Request body too large.");
    }
    if (header_->is_done()) return dispatch();

    auto expect = h.find(http::field::expect);
    if (expect != h.end() && iequals(expect->value(), "100-continue")) {
        // Beast does not answer this itself; unanswered, clients wait about a second.
        net::async_write(stream_, net::buffer(kContinue, std::strlen(kContinue)),
                         [self = shared_from_this()](beast::error_code ec, std::size_t) {
                             if (ec) return self->close();
                             self->read_body();
                         });
        return;
    }
    read_body();
}

void HttpSession::answer_preflight() {
    Response r = Response::empty(204);
    if (!cors_origin_.empty()) {
        r.headers.push_back({"Access-Control-Allow-Methods", "GET, POST, OPTIONS"});
        r.headers.push_back({"Access-Control-Allow-Headers", "Content-Type, X-Brisel-Invite, X-Brisel-Session, Range"});
        r.headers.push_back({"Access-Control-Max-Age", "600"});
    }
    if (!header_->is_done()) r.close = true;
    send(std::move(r));
}

void HttpSession::upgrade_to_websocket() {
    auto& h = header_->get();
    if (!websocket::is_upgrade(h)) return fail_with(400, "Expected a WebSocket upgrade.");
    std::string key, name;
    try {
        if (req_.segments.size() != 3) throw HttpError(404, "Not found.");
        Room room = require_room(app_, req_);
        std::string target = require_member(room, req_.segments[2]);
        auto q = req_.query.find("name");
        if (q == req_.query.end() || q->second.empty()) throw HttpError(400, "Missing name.");
        name = require_self(req_, require_member(room, q->second));
        key = room.id + "/" + target;
    } catch (const HttpError& e) {
        return fail_with(e.status, e.what());
    }
    idle_ = false;
    watchdog_.cancel();
    // Every socket of one room and target lives on the loop the key names: relaying is then a
    // hand-over within one thread, with no wake-up of another.
    tcp::socket here = stream_.release_socket();
    closed_ = true;  // the socket belongs to the WebSocket session from here on
    beast::error_code ec;
    const auto protocol = here.local_endpoint(ec).protocol();
    const int fd = ec ? -1 : here.release(ec);
    if (ec || fd < 0) return;  // the client is already gone
    tcp::socket moved(net::make_strand(loops_.for_key(key)));
    moved.assign(protocol, fd, ec);
    if (ec) {
        ::close(fd);
        return;
    }
    auto ws = std::make_shared<WebSocketSession>(std::move(moved), app_, registry_, key, name);
    ws->run(header_->release());
}

void HttpSession::read_body() {
    if (plan_.body == BodyKind::upload) {
        upload_.emplace(std::move(*header_));
        upload_->body_limit(app_.cfg.max_upload);
        upload_temp_ = app_.temp_path();
        auto& body = upload_->get().body();
        body.fd = ::open(upload_temp_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        body.hash = plan_.hash_upload;
        crypto_hash_sha256_init(&body.sha);
        if (body.fd < 0) {
            std::fprintf(stderr, "[server] cannot create upload file: %s\n", std::strerror(errno));
            upload_temp_.clear();
            return fail_with(500, "Couldn't store the upload.");
        }
        if (auto length = upload_->content_length(); length && !upload_->chunked()) {
            // A body of known length is read straight into a large buffer: the parser reads at
            // most 64 KiB a call, and the syscalls and wake-ups of that dominate big uploads.
            upload_left_ = *length;
            beast::error_code werr;
            const std::size_t early = static_cast<std::size_t>(std::min<std::uint64_t>(buffer_.size(), upload_left_));
            UploadBody::append(body, static_cast<const char*>(buffer_.data().data()), early, werr);
            buffer_.consume(early);
            upload_left_ -= early;
            if (werr) return fail_with(500, "Couldn't store the upload.");
            return read_upload_raw();
        }
        // Beast sizes each socket read by the buffer's capacity: give it room for big reads.
        buffer_.reserve(1 << 20);
        return read_upload_some();
    }
    read_text_body();
}

void HttpSession::read_text_body() {
    text_.emplace(std::move(*header_));
    text_->body_limit(body_limit(app_, plan_.body));
    arm(app_.cfg.idle_timeout);
    http::async_read(stream_, buffer_, *text_, [self = shared_from_this()](beast::error_code ec, std::size_t) {
        if (ec == http::error::body_limit)
            return self->fail_with(413, self->plan_.body == BodyKind::frame ? "Frame too large." : "Request body too large.");
        if (malformed_body(ec)) return self->fail_with(400, "Malformed request.");
        if (ec) return self->close();
        self->req_.body = std::move(self->text_->get().body());
        self->dispatch();
    });
}

void HttpSession::read_upload_some() {
    // A time-out per read, not per upload: big uploads may take long but must keep moving.
    arm(app_.cfg.idle_timeout);
    http::async_read_some(stream_, buffer_, *upload_,
                          [self = shared_from_this()](beast::error_code ec, std::size_t) { self->on_upload_some(ec); });
}

void HttpSession::on_upload_some(beast::error_code ec) {
    if (ec == http::error::body_limit) return fail_with(413, "Upload too large.");
    if (malformed_body(ec)) return fail_with(400, "Malformed request.");
    if (ec) {
        if (ec.category() == boost::system::generic_category())
            return fail_with(500, "Couldn't store the upload.");
        return close();  // the client went away: the partial file is dropped with the session
    }
    if (!upload_->is_done()) return read_upload_some();
    finish_upload();
}

void HttpSession::read_upload_raw() {
    if (upload_left_ == 0) {
        upload_chunk_.reset();
        return finish_upload();
    }
    constexpr std::size_t kChunk = 1 << 20;
    if (!upload_chunk_) upload_chunk_ = std::make_unique<char[]>(kChunk);
    arm(app_.cfg.idle_timeout);
    const auto want = static_cast<std::size_t>(std::min<std::uint64_t>(upload_left_, kChunk));
    stream_.async_read_some(net::buffer(upload_chunk_.get(), want),
                            [self = shared_from_this()](beast::error_code ec, std::size_t n) {
                                if (ec) return self->close();  // the client went away mid-body
                                beast::error_code werr;
                                UploadBody::append(self->upload_->get().body(), self->upload_chunk_.get(), n, werr);
                                if (werr) return self->fail_with(500, "Couldn't store the upload.");
                                self->upload_left_ -= n;
                                self->read_upload_raw();
                            });
}

void HttpSession::finish_upload() {
    auto& body = upload_->get().body();
    ::close(body.fd);
    body.fd = -1;
    std::string sha;
    if (body.hash) {
        unsigned char digest[crypto_hash_sha256_BYTES];
        crypto_hash_sha256_final(&body.sha, digest);
        static const char* hex = "0123456789abcdef";
        for (unsigned char c : digest) {
            sha += hex[c >> 4];
            sha += hex[c & 15];
        }
    }
    req_.upload = UploadedBody{upload_temp_, body.size, sha};
    dispatch();
}

void HttpSession::dispatch() {
    disarm();  // a slow handler (hashing, fsync) is not the client's fault
    auto self = shared_from_this();
    Reply reply = [self](Response r) {
        net::dispatch(self->stream_.get_executor(),
                      [self, r = std::move(r)]() mutable { self->send(std::move(r)); });
    };
    handle_request(app_, req_, reply);
}

template <class Body>
void HttpSession::write(std::shared_ptr<http::response<Body>> res) {
    res_ = res;
    arm(app_.cfg.idle_timeout);
    http::async_write(stream_, *res, [self = shared_from_this(), res](beast::error_code ec, std::size_t) {
        self->drop_upload_temp();
        if (ec || !res->keep_alive()) return self->close();
        self->read_header();
    });
}

void HttpSession::send(Response r) {
    // The handler is done with the upload by now: drop what it left before the client hears back.
    drop_upload_temp();
    bool keep = keep_alive_ && !r.close && !app_.stopping;
    auto fill = [&](auto& m) {
        m.set(http::field::server, "brisel-server");
        if (!r.content_type.empty()) m.set(http::field::content_type, r.content_type);
        for (auto& [k, v] : r.headers) m.set(k, v);
        if (!cors_origin_.empty()) {
            m.set(http::field::access_control_allow_origin, cors_origin_);
            m.set(http::field::vary, "Origin");
            m.set(http::field::access_control_expose_headers,
                  "X-Brisel-Frame, Content-Range, Content-Length, Content-Disposition");
        }
        m.keep_alive(keep);
        m.prepare_payload();
    };
    if (r.file.file) {
        http::response<http::empty_body> m(static_cast<http::status>(r.status), 11);
        fill(m);
        m.content_length(r.file.length);
        std::ostringstream head;
        head << m.base();
        send_file(head.str(), std::move(r.file), keep);
    } else {
        auto m = std::make_shared<http::response<SharedBody>>(static_cast<http::status>(r.status), 11);
        m->body() = std::move(r.body);
        fill(*m);
        write(std::move(m));
    }
}

// File answers go out with sendfile: the kernel hands the file's pages to the socket, so the
// bytes are never copied through this process. The header is sent with MSG_MORE so that it
// leaves in the same segment as the start of the body.
void HttpSession::send_file(std::string head, FileSlice file, bool keep) {
    file_head_ = std::move(head);
    head_sent_ = 0;
    file_ = std::move(file);
    file_sent_ = 0;
    file_keep_ = keep;
    if (!stream_.socket().native_non_blocking()) {
        // Asio already made the socket non-blocking for its reads; say so explicitly.
        beast::error_code ec;
        stream_.socket().native_non_blocking(true, ec);
        if (ec) return close();
    }
    arm(app_.cfg.idle_timeout);
    send_file_some();
}

void HttpSession::send_file_some() {
    const int fd = stream_.socket().native_handle();
    for (;;) {
        ssize_t n;
        if (head_sent_ < file_head_.size()) {
            int flags = MSG_NOSIGNAL | (file_.length > 0 ? MSG_MORE : 0);
            n = ::send(fd, file_head_.data() + head_sent_, file_head_.size() - head_sent_, flags);
            if (n > 0) {
                head_sent_ += static_cast<std::size_t>(n);
                continue;
            }
        } else if (file_sent_ < file_.length) {
            off_t offset = static_cast<off_t>(file_.offset + file_sent_);
            auto want = static_cast<std::size_t>(std::min<std::uint64_t>(file_.length - file_sent_, 1u << 20));
            n = ::sendfile(fd, file_.file->fd, &offset, want);
            if (n > 0) {
                file_sent_ += static_cast<std::uint64_t>(n);
                arm(app_.cfg.idle_timeout);  // a time-out per step: big files must keep moving
                continue;
            }
            if (n == 0) return close();  // the file shrank under us: end the connection rather than lie
        } else {
            file_ = FileSlice{};
            file_head_.clear();
            drop_upload_temp();
            if (!file_keep_) return close();
            return read_header();
        }
        if (errno == EINTR) continue;
        if (errno != EAGAIN && errno != EWOULDBLOCK) return close();
        stream_.socket().async_wait(tcp::socket::wait_write, [self = shared_from_this()](beast::error_code ec) {
            if (ec || self->closed_) return self->close();
            self->send_file_some();
        });
        return;
    }
}

void HttpSession::fail_with(int status, const std::string& text) {
    Response r = Response::error(status, text);
    r.close = true;
    linger_ = true;
    send(std::move(r));
}

void HttpSession::close() {
    if (closed_) return;
    closed_ = true;
    idle_ = false;
    drop_upload_temp();
    beast::error_code ec;
    stream_.socket().shutdown(tcp::socket::shutdown_send, ec);
    if (!linger_) watchdog_.cancel();
    if (linger_) {
        // The answer went out before the client finished sending its body: read and drop
        // the rest for a moment, so the client sees the answer instead of a reset.
        arm(2);
        return drain();
    }
    stream_.socket().close(ec);
}

void HttpSession::drain() {
    if (!drain_buffer_) drain_buffer_ = std::make_unique<std::array<char, 65536>>();
    stream_.async_read_some(net::buffer(*drain_buffer_), [self = shared_from_this()](beast::error_code ec, std::size_t n) {
        self->drained_ += n;
        if (ec || self->drained_ > (64u << 20)) {
            beast::error_code ignored;
            self->watchdog_.cancel();
            return self->stream_.socket().close(ignored);
        }
        self->drain();
    });
}

void HttpSession::drop_upload_temp() {
    if (upload_ && upload_->get().body().fd >= 0) {
        ::close(upload_->get().body().fd);
        upload_->get().body().fd = -1;
    }
    // Handlers move a finished upload away; whatever is still here was never listed.
    if (!upload_temp_.empty()) ::unlink(upload_temp_.c_str());
    upload_temp_.clear();
}

}  // namespace brisel
