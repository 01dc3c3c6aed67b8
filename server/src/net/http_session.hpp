#pragma once
// One HTTP/1.1 connection: header first, then admission, CORS and limits, then the body
// read the way the route needs (JSON in memory, uploads streamed to disk), then the answer.
#include <array>
#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "app.hpp"
#include "net/beast.hpp"
#include "net/bodies.hpp"
#include "net/event_loops.hpp"
#include "net/session_registry.hpp"
#include "request.hpp"
#include "routes/router.hpp"

namespace brisel {

class HttpSession : public Closable, public std::enable_shared_from_this<HttpSession> {
public:
    HttpSession(tcp::socket&& socket, App& app, SessionRegistry& registry, EventLoops& loops);
    ~HttpSession() override;
    void start();
    void shutdown() override;

private:
    void read_header();
    void on_header(beast::error_code ec);
    bool check_invite(const http::request<http::empty_body>& h) const;
    // Fills the request's session from the header or the `session` query; false when the
    // request must be refused with 401.
    bool check_session(const http::request<http::empty_body>& h);
    void answer_preflight();
    void upgrade_to_websocket();
    void read_body();
    void read_text_body();
    void read_upload_some();
    void on_upload_some(beast::error_code ec);
    void read_upload_raw();
    void finish_upload();
    void dispatch();
    void send(Response r);
    template <class Body>
    void write(std::shared_ptr<http::response<Body>> res);
    void send_file(std::string head, FileSlice file, bool keep);
    void send_file_some();
    void fail_with(int status, const std::string& text);  // answers and closes
    void close();
    void watch();
    void arm(double secs);
    void disarm();
    void drain();
    void drop_upload_temp();

    beast::tcp_stream stream_;
    net::steady_timer watchdog_;
    std::chrono::steady_clock::time_point deadline_ = std::chrono::steady_clock::time_point::max();
    beast::flat_buffer buffer_;
    App& app_;
    SessionRegistry& registry_;
    EventLoops& loops_;
    std::uint64_t registry_id_ = 0;
    std::optional<http::request_parser<http::empty_body>> header_;
    std::optional<http::request_parser<http::string_body>> text_;
    std::optional<http::request_parser<UploadBody>> upload_;
    Request req_;
    RoutePlan plan_;
    std::string cors_origin_;  // the request's Origin when allowed, echoed back
    bool keep_alive_ = true;
    bool idle_ = false;
    bool closed_ = false;
    std::string upload_temp_;
    std::uint64_t upload_left_ = 0;                // a body of known length read past the parser
    std::unique_ptr<char[]> upload_chunk_;         // its read buffer, held only during the upload
    std::shared_ptr<void> res_;
    std::string file_head_;  // a file answer in flight: its header, then the file by sendfile
    std::size_t head_sent_ = 0;
    FileSlice file_;
    std::uint64_t file_sent_ = 0;
    bool file_keep_ = false;
    bool linger_ = false;
    std::string peer_;  // the client's address, given to every request
    std::uint64_t drained_ = 0;
    std::unique_ptr<std::array<char, 65536>> drain_buffer_;
};

// True when `origin` matches one of the patterns ("scheme://host" or "scheme://host:*",
// "scheme://*" for any host of a scheme).
bool origin_allowed(const std::vector<std::string>& patterns, const std::string& origin);

}  // namespace brisel
