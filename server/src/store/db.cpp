#include "store/db.hpp"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <stdexcept>

namespace brisel {

Stmt::~Stmt() {
    sqlite3_reset(s_);
    sqlite3_clear_bindings(s_);
}

Stmt& Stmt::bind(int i, std::string_view v) {
    if (sqlite3_bind_text(s_, i, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT) != SQLITE_OK)
        db_.fail("bind");
    return *this;
}
Stmt& Stmt::bind(int i, std::int64_t v) {
    if (sqlite3_bind_int64(s_, i, v) != SQLITE_OK) db_.fail("bind");
    return *this;
}
Stmt& Stmt::bind(int i, double v) {
    if (sqlite3_bind_double(s_, i, v) != SQLITE_OK) db_.fail("bind");
    return *this;
}
Stmt& Stmt::bind_null(int i) {
    if (sqlite3_bind_null(s_, i) != SQLITE_OK) db_.fail("bind");
    return *this;
}

bool Stmt::step() {
    int rc = sqlite3_step(s_);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    db_.fail("step");
}

void Stmt::run() {
    while (step()) {
    }
}

std::int64_t Stmt::integer(int col) const { return sqlite3_column_int64(s_, col); }
double Stmt::real(int col) const { return sqlite3_column_double(s_, col); }
std::string Stmt::text(int col) const {
    const unsigned char* p = sqlite3_column_text(s_, col);
    int n = sqlite3_column_bytes(s_, col);
    return p ? std::string(reinterpret_cast<const char*>(p), static_cast<std::size_t>(n)) : std::string();
}
std::string_view Stmt::view(int col) const {
    const unsigned char* p = sqlite3_column_text(s_, col);
    int n = sqlite3_column_bytes(s_, col);
    return p ? std::string_view(reinterpret_cast<const char*>(p), static_cast<std::size_t>(n)) : std::string_view();
}
bool Stmt::is_null(int col) const { return sqlite3_column_type(s_, col) == SQLITE_NULL; }

Db::~Db() { close(); }

namespace {
// SQLite creates its files with 0644 and gives the WAL and shared-memory files the mode of
// the database file: creating that one 0600 first (and narrowing old ones) covers all three.
void make_private(const std::string& path) {
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd >= 0) {
        ::fchmod(fd, 0600);
        ::close(fd);
    }
    for (const char* suffix : {"-wal", "-shm", "-journal"}) ::chmod((path + suffix).c_str(), 0600);
}
}  // namespace

std::optional<std::string> Db::open(const std::string& path, bool sync_full) {
    if (!path.empty() && path != ":memory:") make_private(path);
    int rc = sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                             nullptr);
    if (rc != SQLITE_OK) {
        std::string err = db_ ? sqlite3_errmsg(db_) : "cannot open database";
        close();
        return err;
    }
    sqlite3_busy_timeout(db_, 5000);
    try {
        exec("PRAGMA journal_mode=WAL");
        sync_full_ = sync_full;
        path_ = path;
        exec(sync_full ? "PRAGMA synchronous=FULL" : "PRAGMA synchronous=NORMAL");
        exec("PRAGMA foreign_keys=ON");
        exec("PRAGMA cache_size=-65536");
        if (!path.empty() && path != ":memory:") start_checkpoints();
    } catch (const std::exception& e) {
        close();
        return std::string(e.what());
    }
    return std::nullopt;
}

void Db::start_checkpoints() {
    exec("PRAGMA wal_autocheckpoint=0");
    sqlite3_wal_hook(db_, &Db::on_commit, this);
    checkpoint_stop_ = false;
    checkpointer_ = std::thread([this] { checkpoint_loop(); });
}

void Db::stop_checkpoints() {
    if (!checkpointer_.joinable()) return;
    {
        std::lock_guard guard(checkpoint_mutex_);
        checkpoint_stop_ = true;
    }
    checkpoint_wake_.notify_one();
    checkpointer_.join();
}

// Called inside each commit, with the connection's lock held: only asks for a checkpoint.
int Db::on_commit(void* self, sqlite3*, const char*, int pages) {
    if (pages < kCheckpointPages) return SQLITE_OK;
    auto* db = static_cast<Db*>(self);
    {
        std::lock_guard guard(db->checkpoint_mutex_);
        db->checkpoint_wanted_ = true;
    }
    db->checkpoint_wake_.notify_one();
    return SQLITE_OK;
}

void Db::checkpoint_loop() {
    sqlite3* own = nullptr;
    for (;;) {
        {
            std::unique_lock guard(checkpoint_mutex_);
            checkpoint_wake_.wait(guard, [this] { return checkpoint_wanted_ || checkpoint_stop_; });
            if (checkpoint_stop_) break;
            checkpoint_wanted_ = false;
        }
        if (!own) {
            if (sqlite3_open_v2(path_.c_str(), &own, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK) {
                sqlite3_close(own);
                own = nullptr;
                continue;
            }
            // The checkpoint syncs the log before copying it and the database after, as the
            // main connection's own checkpoints did.
            sqlite3_exec(own, sync_full_ ? "PRAGMA synchronous=FULL" : "PRAGMA synchronous=NORMAL", nullptr, nullptr,
                         nullptr);
        }
        // Passive: copies what no reader still needs, never waits for nor blocks the main connection.
        sqlite3_wal_checkpoint_v2(own, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
    }
    if (own) sqlite3_close(own);
}

void Db::close() {
    stop_checkpoints();
    for (auto& [sql, s] : cache_) sqlite3_finalize(s);
    cache_.clear();
    if (log_fd_ >= 0) ::close(log_fd_);
    log_fd_ = -1;
    if (db_) sqlite3_close(db_);
    db_ = nullptr;
}

Stmt Db::prepare(const std::string& sql) {
    auto it = cache_.find(sql);
    if (it != cache_.end()) return Stmt(*this, it->second);
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &s, nullptr) != SQLITE_OK) fail("prepare");
    cache_.emplace(sql, s);
    return Stmt(*this, s);
}

void Db::exec(const std::string& sql) {
    char* err = nullptr;
    if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &err) != SQLITE_OK) {
        std::string msg = err ? err : "exec failed";
        sqlite3_free(err);
        throw std::runtime_error("database: " + msg);
    }
}

std::int64_t Db::changes() const { return sqlite3_changes(db_); }

void Db::fail(const char* what) const {
    throw std::runtime_error(std::string("database ") + what + ": " + (db_ ? sqlite3_errmsg(db_) : "closed"));
}

Db::Tx::Tx(Db& db) : db_(db) { db_.exec("BEGIN IMMEDIATE"); }
Db::Tx::~Tx() {
    if (!done_) {
        try {
            db_.exec("ROLLBACK");
        } catch (...) {
        }
    }
}
void Db::Tx::commit() {
    db_.exec("COMMIT");
    done_ = true;
}

Db::Unsynced::Unsynced(Db& db) : db_(db) {
    if (db_.sync_full_) db_.exec("PRAGMA synchronous=NORMAL");
}

Db::Unsynced::~Unsynced() {
    if (!db_.sync_full_ || !db_.db_) return;
    try {
        db_.exec("PRAGMA synchronous=FULL");
    } catch (const std::exception&) {
    }
}

void Db::flush_log() {
    if (!sync_full_) return;
    std::call_once(log_opened_, [this] { log_fd_ = ::open((path_ + "-wal").c_str(), O_RDONLY | O_CLOEXEC); });
    if (log_fd_ >= 0 && ::fdatasync(log_fd_) == 0) return;
    // No log file of our own to flush: a checkpoint syncs the log before copying it over.
    auto lock = this->lock();
    exec("PRAGMA wal_checkpoint(PASSIVE)");
}

}  // namespace brisel
