#pragma once
// Sign-in sessions. A session is a random 256-bit token handed to the client once; the
// server keeps only its SHA-256 (database and memory), so a copy of the data folder signs
// nobody in. A session stays valid while it is used at least once per idle limit.
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

#include "store/db.hpp"

namespace brisel {

class SessionsStore {
public:
    SessionsStore(Db& db, double max_idle_seconds) : db_(db), max_idle_(max_idle_seconds) {}

    // Creates the table when missing, forgets expired sessions and loads the rest.
    void load(double now);
    // A new session for `user`; answers its token (64 lower-case hexadecimal characters).
    std::string open(const std::string& user, double now);
    // The user of a live session, refreshing its last use; nothing for an unknown, malformed,
    // expired or closed token.
    std::optional<std::string> user_of(const std::string& token, double now);
    // Ends a session; false when it was not live.
    bool close(const std::string& token);

    static bool well_formed(const std::string& token);

private:
    struct Entry {
        std::string user;
        double last_used = 0;
        double stored_last_used = 0;  // what the database holds; written back lazily
    };
    static std::string hash_of(const std::string& token);
    void forget_locked(const std::string& hash);
    void sweep_locked(double now);

    Db& db_;
    const double max_idle_;
    std::mutex mutex_;
    std::unordered_map<std::string, Entry> by_hash_;
    std::size_t size_after_sweep_ = 0;
};

}  // namespace brisel
