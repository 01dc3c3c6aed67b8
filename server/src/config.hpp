#pragma once
// Settings of one server run: every bound is a flag with a matching environment variable.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace brisel {

struct Config {
    std::string listen_host = "127.0.0.1";
    std::uint16_t listen_port = 8766;
    std::string data_dir;          // default: the user's data folder + "brisel-server"
    std::string invite;            // empty: no token required
    std::string web_dir;           // empty: no web content
    std::string history_file;      // empty: empty release history
    std::vector<std::string> cors_origins;  // patterns; "*" in the port place matches any port

    int threads = 0;                              // 0: one per core
    std::uint64_t max_upload = 4ull << 30;        // file shares and game packages
    std::uint64_t max_json_body = 1u << 20;
    std::size_t max_json_depth = 64;              // nesting of request bodies and WebSocket messages
    std::size_t max_json_members = 1000;          // members of one JSON object
    std::size_t max_message_length = 8000;        // characters of one chat message
    std::uint64_t max_frame = 4u << 20;           // screen JPEG
    std::uint64_t max_header = 16u << 10;
    std::uint64_t max_signal_message = 64u << 10; // one stored signaling message
    std::size_t signal_mailbox_length = 256;
    double signal_max_age = 600;                  // seconds
    std::size_t control_mailbox_length = 1024;
    // A sharing side that starts injecting reads its mailbox from the start: events kept longer than
    // the fallback lane's polling needs would replay an ended session's clicks and keys.
    double control_max_age = 3;                   // seconds
    double frame_max_age = 30;                    // seconds
    double typing_lapse = 6;                      // seconds a typing mark lasts unless renewed
    std::uint64_t max_ws_message = 64u << 10;
    std::size_t ws_queue_length = 256;
    double idle_timeout = 60;                     // seconds without progress on a connection
    double ws_idle_timeout = 120;
    double shutdown_grace = 5;                    // seconds for answers in flight
    std::size_t max_pending_hashes = 64;
    int hash_threads = 2;                         // password hashing only (Argon2id, 64 MiB each)
    std::size_t signin_failures_per_name = 5;     // failed sign-ins remembered per name ...
    std::size_t signin_failures_per_address = 20; // ... and per client address ...
    double signin_window = 60;                    // ... for this many seconds
    std::size_t max_connections = 10000;          // open HTTP and WebSocket connections
    std::uint64_t live_memory = 256u << 20;       // signals, control events, frames, typing
    bool sync_full = true;                        // SQLite synchronous=FULL
    double session_max_idle = 30 * 86400;         // seconds a sign-in session may go unused
    bool open_protocol = false;                   // let in requests that carry no session
};

// Parses flags over defaults taken from the environment. Returns an error text or nothing.
std::optional<std::string> parse_config(int argc, char** argv, Config& out);
std::string usage_text();
std::string default_data_dir();

}  // namespace brisel
