#include "store/sessions_store.hpp"

#include <sodium.h>

#include <vector>

namespace brisel {
namespace {

// Writing every use back would put a database write on every request; a session's stored
// last use may lag by this much, which a restart (or a crash of the machine) can cost it at most.
constexpr double kWriteBackAfter = 60;

std::string hex(const unsigned char* bytes, std::size_t n) {
    std::string out(n * 2 + 1, '\0');
    sodium_bin2hex(out.data(), out.size(), bytes, n);
    out.pop_back();
    return out;
}

}  // namespace

bool SessionsStore::well_formed(const std::string& token) {
    if (token.size() != 64) return false;
    for (char c : token)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    return true;
}

std::string SessionsStore::hash_of(const std::string& token) {
    unsigned char digest[crypto_hash_sha256_BYTES];
    crypto_hash_sha256(digest, reinterpret_cast<const unsigned char*>(token.data()), token.size());
    return hex(digest, sizeof digest);
}

void SessionsStore::load(double now) {
    auto lock = db_.lock();
    db_.exec(R"SQL(
CREATE TABLE IF NOT EXISTS sessions (
  token_hash TEXT PRIMARY KEY,
  user TEXT NOT NULL,
  created REAL NOT NULL,
  last_used REAL NOT NULL
);
)SQL");
    db_.prepare("DELETE FROM sessions WHERE last_used < ?").bind(1, now - max_idle_).run();
    std::unordered_map<std::string, Entry> live;
    {
        auto s = db_.prepare("SELECT token_hash, user, last_used FROM sessions");
        while (s.step()) live[s.text(0)] = Entry{s.text(1), s.real(2), s.real(2)};
    }
    lock.unlock();
    std::lock_guard guard(mutex_);
    by_hash_ = std::move(live);
    size_after_sweep_ = by_hash_.size();
}

std::string SessionsStore::open(const std::string& user, double now) {
    unsigned char raw[32];
    randombytes_buf(raw, sizeof raw);
    std::string token = hex(raw, sizeof raw);
    std::string hash = hash_of(token);
    {
        auto lock = db_.lock();
        db_.prepare("INSERT INTO sessions (token_hash, user, created, last_used) VALUES (?, ?, ?, ?)")
            .bind(1, hash)
            .bind(2, user)
            .bind(3, now)
            .bind(4, now)
            .run();
    }
    std::lock_guard guard(mutex_);
    by_hash_[hash] = Entry{user, now, now};
    // Sessions that are never used again expire in place; clear them out as the map grows.
    if (by_hash_.size() > 2 * size_after_sweep_ + 64) sweep_locked(now);
    return token;
}

std::optional<std::string> SessionsStore::user_of(const std::string& token, double now) {
    if (!well_formed(token)) return std::nullopt;
    const std::string hash = hash_of(token);
    std::optional<double> write_back;
    std::string user;
    {
        std::lock_guard guard(mutex_);
        auto it = by_hash_.find(hash);
        if (it == by_hash_.end()) return std::nullopt;
        if (now - it->second.last_used > max_idle_) {
            forget_locked(hash);
            return std::nullopt;
        }
        it->second.last_used = now;
        if (now - it->second.stored_last_used >= kWriteBackAfter) {
            it->second.stored_last_used = now;
            write_back = now;
        }
        user = it->second.user;
    }
    if (write_back) {
        auto lock = db_.lock();
        // The stored last use is allowed to lag anyway: it must not wait for the disk (with
        // every other query behind it), as thousands of sessions each write it once a minute.
        Db::Unsynced unsynced(db_);
        db_.prepare("UPDATE sessions SET last_used = ? WHERE token_hash = ?").bind(1, *write_back).bind(2, hash).run();
    }
    return user;
}

bool SessionsStore::close(const std::string& token) {
    if (!well_formed(token)) return false;
    const std::string hash = hash_of(token);
    std::lock_guard guard(mutex_);
    if (by_hash_.erase(hash) == 0) return false;
    auto lock = db_.lock();
    db_.prepare("DELETE FROM sessions WHERE token_hash = ?").bind(1, hash).run();
    return true;
}

// Both locks are taken in the order sessions, then database, everywhere.
void SessionsStore::forget_locked(const std::string& hash) {
    by_hash_.erase(hash);
    auto lock = db_.lock();
    db_.prepare("DELETE FROM sessions WHERE token_hash = ?").bind(1, hash).run();
}

void SessionsStore::sweep_locked(double now) {
    std::vector<std::string> expired;
    for (const auto& [hash, e] : by_hash_)
        if (now - e.last_used > max_idle_) expired.push_back(hash);
    for (const auto& hash : expired) by_hash_.erase(hash);
    if (!expired.empty()) {
        auto lock = db_.lock();
        db_.prepare("DELETE FROM sessions WHERE last_used < ?").bind(1, now - max_idle_).run();
    }
    size_after_sweep_ = by_hash_.size();
}

}  // namespace brisel
