#include "config.hpp"

#include <cctype>
#include <cstdlib>
#include <functional>
#include <map>
#include <sstream>
#include <stdexcept>

namespace brisel {
namespace {

std::string env(const char* name) {
    const char* v = std::getenv(name);
    return v ? std::string(v) : std::string();
}

std::vector<std::string> split_list(const std::string& s) {
    std::vector<std::string> out;
    std::string cur;
    for (char c : s) {
        if (c == ',') {
            if (!cur.empty()) out.push_back(cur);
            cur.clear();
        } else if (c != ' ') {
            cur += c;
        }
    }
    if (!cur.empty()) out.push_back(cur);
    return out;
}

std::uint64_t parse_size(const std::string& v) {
    // Accepts plain bytes or a K/M/G suffix (powers of 1024).
    std::size_t pos = 0;
    unsigned long long n = std::stoull(v, &pos);
    std::string suffix = v.substr(pos);
    std::uint64_t mult = 1;
    if (suffix == "K" || suffix == "k") mult = 1ull << 10;
    else if (suffix == "M" || suffix == "m") mult = 1ull << 20;
    else if (suffix == "G" || suffix == "g") mult = 1ull << 30;
    else if (!suffix.empty()) throw std::invalid_argument("bad size");
    return n * mult;
}

double parse_seconds(const std::string& v) {
    std::size_t pos = 0;
    double d = std::stod(v, &pos);
    if (pos != v.size() || d < 0) throw std::invalid_argument("bad seconds");
    return d;
}

// A whole number of at least 1 (a bound of 0 would refuse everything).
std::size_t positive_count(const std::string& v) {
    std::size_t pos = 0;
    unsigned long n = std::stoul(v, &pos);
    if (pos != v.size() || n == 0 || v[0] == '-') throw std::invalid_argument("bad count");
    return n;
}

struct Option {
    const char* flag;
    const char* env;
    const char* help;
    std::function<void(Config&, const std::string&)> set;
};

std::vector<Option> options() {
    return {
        {"--listen", "BRISEL_SERVER_LISTEN", "HOST:PORT to listen on (127.0.0.1:8766)",
         [](Config& c, const std::string& v) {
             auto colon = v.rfind(':');
             if (colon == std::string::npos) throw std::invalid_argument("expected HOST:PORT");
             std::string host = v.substr(0, colon);
             if (host.size() >= 2 && host.front() == '[' && host.back() == ']')
                 host = host.substr(1, host.size() - 2);
             unsigned long port = std::stoul(v.substr(colon + 1));
             if (port > 65535 || host.empty()) throw std::invalid_argument("bad address");
             c.listen_host = host;
             c.listen_port = static_cast<std::uint16_t>(port);
         }},
        {"--data", "BRISEL_SERVER_DATA", "data folder (database, files, game packages)",
         [](Config& c, const std::string& v) { c.data_dir = v; }},
        {"--invite", "BRISEL_SERVER_INVITE", "invite token required of every client (none)",
         [](Config& c, const std::string& v) {
             std::string t = v;
             while (!t.empty() && std::isspace(static_cast<unsigned char>(t.back()))) t.pop_back();
             std::size_t i = 0;
             while (i < t.size() && std::isspace(static_cast<unsigned char>(t[i]))) ++i;
             c.invite = t.substr(i);
         }},
        {"--web", "BRISEL_SERVER_WEB", "folder of the built web content served at /",
         [](Config& c, const std::string& v) { c.web_dir = v; }},
        {"--history", "BRISEL_SERVER_HISTORY", "release history JSON file",
         [](Config& c, const std::string& v) { c.history_file = v; }},
        {"--cors-origins", "BRISEL_SERVER_CORS_ORIGINS",
         "comma-separated origins allowed by CORS (brisel://*,http://localhost:*,http://127.0.0.1:*)",
         [](Config& c, const std::string& v) { c.cors_origins = split_list(v); }},
        {"--threads", "BRISEL_SERVER_THREADS", "I/O threads (one per core)",
         [](Config& c, const std::string& v) { c.threads = std::stoi(v); }},
        {"--max-upload", "BRISEL_SERVER_MAX_UPLOAD", "largest file or game package (4G)",
         [](Config& c, const std::string& v) { c.max_upload = parse_size(v); }},
        {"--max-json-body", "BRISEL_SERVER_MAX_JSON_BODY", "largest JSON request body (1M)",
         [](Config& c, const std::string& v) { c.max_json_body = parse_size(v); }},
        {"--max-json-depth", "BRISEL_SERVER_MAX_JSON_DEPTH",
         "deepest nesting of a JSON body or WebSocket message (64)",
         [](Config& c, const std::string& v) { c.max_json_depth = positive_count(v); }},
        {"--max-json-members", "BRISEL_SERVER_MAX_JSON_MEMBERS", "most members in one JSON object (1000)",
         [](Config& c, const std::string& v) { c.max_json_members = positive_count(v); }},
        {"--max-message-length", "BRISEL_SERVER_MAX_MESSAGE_LENGTH",
         "most characters in one chat message (8000)",
         [](Config& c, const std::string& v) { c.max_message_length = positive_count(v); }},
        {"--max-frame", "BRISEL_SERVER_MAX_FRAME", "largest screen frame (4M)",
         [](Config& c, const std::string& v) { c.max_frame = parse_size(v); }},
        {"--max-header", "BRISEL_SERVER_MAX_HEADER", "largest request header (16K)",
         [](Config& c, const std::string& v) { c.max_header = parse_size(v); }},
        {"--max-signal-message", "BRISEL_SERVER_MAX_SIGNAL_MESSAGE",
         "largest signaling message (64K)",
         [](Config& c, const std::string& v) { c.max_signal_message = parse_size(v); }},
        {"--signal-mailbox-length", "BRISEL_SERVER_SIGNAL_MAILBOX_LENGTH",
         "signaling messages kept per mailbox (256)",
         [](Config& c, const std::string& v) { c.signal_mailbox_length = std::stoul(v); }},
        {"--signal-max-age", "BRISEL_SERVER_SIGNAL_MAX_AGE", "seconds a signaling message is kept (600)",
         [](Config& c, const std::string& v) { c.signal_max_age = parse_seconds(v); }},
        {"--control-mailbox-length", "BRISEL_SERVER_CONTROL_MAILBOX_LENGTH",
         "control events kept per mailbox (1024)",
         [](Config& c, const std::string& v) { c.control_mailbox_length = std::stoul(v); }},
        {"--control-max-age", "BRISEL_SERVER_CONTROL_MAX_AGE", "seconds a control event is kept (3)",
         [](Config& c, const std::string& v) { c.control_max_age = parse_seconds(v); }},
        {"--frame-max-age", "BRISEL_SERVER_FRAME_MAX_AGE", "seconds a screen frame is served (30)",
         [](Config& c, const std::string& v) { c.frame_max_age = parse_seconds(v); }},
        {"--typing-lapse", "BRISEL_SERVER_TYPING_LAPSE", "seconds a typing mark lasts unless renewed (6)",
         [](Config& c, const std::string& v) { c.typing_lapse = parse_seconds(v); }},
        {"--max-ws-message", "BRISEL_SERVER_MAX_WS_MESSAGE", "largest WebSocket message (64K)",
         [](Config& c, const std::string& v) { c.max_ws_message = parse_size(v); }},
        {"--ws-queue-length", "BRISEL_SERVER_WS_QUEUE_LENGTH",
         "messages queued for one WebSocket before it is closed (256)",
         [](Config& c, const std::string& v) { c.ws_queue_length = std::stoul(v); }},
        {"--idle-timeout", "BRISEL_SERVER_IDLE_TIMEOUT",
         "seconds an HTTP connection may make no progress (60)",
         [](Config& c, const std::string& v) { c.idle_timeout = parse_seconds(v); }},
        {"--ws-idle-timeout", "BRISEL_SERVER_WS_IDLE_TIMEOUT",
         "seconds a WebSocket may stay silent, pings included (120)",
         [](Config& c, const std::string& v) { c.ws_idle_timeout = parse_seconds(v); }},
        {"--shutdown-grace", "BRISEL_SERVER_SHUTDOWN_GRACE",
         "seconds given to answers in flight at shutdown (5)",
         [](Config& c, const std::string& v) { c.shutdown_grace = parse_seconds(v); }},
        {"--max-pending-hashes", "BRISEL_SERVER_MAX_PENDING_HASHES",
         "sign-ins and registrations waiting for a hashing thread before \"busy\" (64)",
         [](Config& c, const std::string& v) { c.max_pending_hashes = std::stoul(v); }},
        {"--hash-threads", "BRISEL_SERVER_HASH_THREADS", "threads that hash passwords (2)",
         [](Config& c, const std::string& v) {
             c.hash_threads = std::stoi(v);
             if (c.hash_threads < 1) throw std::invalid_argument("at least one");
         }},
        {"--signin-failures-per-name", "BRISEL_SERVER_SIGNIN_FAILURES_PER_NAME",
         "failed sign-ins of one name within the window before it must wait (5)",
         [](Config& c, const std::string& v) { c.signin_failures_per_name = std::stoul(v); }},
        {"--signin-failures-per-address", "BRISEL_SERVER_SIGNIN_FAILURES_PER_ADDRESS",
         "failed sign-ins from one address within the window before it must wait (20)",
         [](Config& c, const std::string& v) { c.signin_failures_per_address = std::stoul(v); }},
        {"--signin-window", "BRISEL_SERVER_SIGNIN_WINDOW", "seconds a failed sign-in is remembered (60)",
         [](Config& c, const std::string& v) { c.signin_window = parse_seconds(v); }},
        {"--max-connections", "BRISEL_SERVER_MAX_CONNECTIONS",
         "open connections; more are answered 503 and closed (10000)",
         [](Config& c, const std::string& v) {
             c.max_connections = std::stoul(v);
             if (c.max_connections < 1) throw std::invalid_argument("at least one");
         }},
        {"--live-memory", "BRISEL_SERVER_LIVE_MEMORY",
         "memory for signaling messages, control events, screen frames and typing marks (256M)",
         [](Config& c, const std::string& v) { c.live_memory = parse_size(v); }},
        {"--session-max-idle", "BRISEL_SERVER_SESSION_MAX_IDLE",
         "seconds a sign-in session stays valid without use (2592000, 30 days)",
         [](Config& c, const std::string& v) { c.session_max_idle = parse_seconds(v); }},
        {"--sync", "BRISEL_SERVER_SYNC", "database sync: full (default) or normal",
         [](Config& c, const std::string& v) {
             if (v == "full") c.sync_full = true;
             else if (v == "normal") c.sync_full = false;
             else throw std::invalid_argument("expected full or normal");
         }},
    };
}

// A switch without a value, so it stays outside the table of valued options.
const char* const kOpenProtocol = "--open-protocol";
const char* const kOpenProtocolEnv = "BRISEL_SERVER_OPEN_PROTOCOL";

}  // namespace

std::string default_data_dir() {
    std::string base = env("XDG_DATA_HOME");
    if (base.empty()) {
        std::string home = env("HOME");
        base = home.empty() ? std::string(".") : home + "/.local/share";
    }
    return base + "/brisel-server";
}

std::string usage_text() {
    std::ostringstream out;
    out << "usage: brisel-server [options]\n";
    for (const auto& o : options())
        out << "  " << o.flag << " VALUE\t" << o.help << " [env " << o.env << "]\n";
    out << "  " << kOpenProtocol << "\tcompatibility: let in clients that send no sign-in session (their user "
           "names are then taken on trust); a request that carries a session is still checked [env "
        << kOpenProtocolEnv << "=1]\n";
    return out.str();
}

std::optional<std::string> parse_config(int argc, char** argv, Config& out) {
    out = Config{};
    out.cors_origins = {"brisel://*", "http://localhost:*", "http://127.0.0.1:*", "http://[::1]:*"};
    const auto opts = options();
    try {
        for (const auto& o : opts) {
            std::string v = env(o.env);
            if (!v.empty()) o.set(out, v);
        }
    } catch (const std::exception&) {
        return std::string("invalid value in the environment");
    }
    if (env(kOpenProtocolEnv) == "1") out.open_protocol = true;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") return std::string("help");
        if (arg == kOpenProtocol) {
            out.open_protocol = true;
            continue;
        }
        std::string value;
        bool has_value = false;
        auto eq = arg.find('=');
        if (arg.rfind("--", 0) == 0 && eq != std::string::npos) {
            value = arg.substr(eq + 1);
            arg = arg.substr(0, eq);
            has_value = true;
        }
        const Option* found = nullptr;
        for (const auto& o : opts)
            if (arg == o.flag) found = &o;
        if (!found) return "unknown option " + arg;
        if (!has_value) {
            if (i + 1 >= argc) return "missing value for " + arg;
            value = argv[++i];
        }
        try {
            found->set(out, value);
        } catch (const std::exception&) {
            return "invalid value for " + arg;
        }
    }
    if (out.data_dir.empty()) out.data_dir = default_data_dir();
    return std::nullopt;
}

}  // namespace brisel
