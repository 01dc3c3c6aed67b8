#pragma once
// A thin SQLite wrapper: one connection, one lock, cached prepared statements.
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>

struct sqlite3;
struct sqlite3_stmt;

namespace brisel {

class Db;

// A prepared statement borrowed from the cache; reset and unbound when it goes away.
class Stmt {
public:
    Stmt(Db& db, sqlite3_stmt* s) : db_(db), s_(s) {}
    ~Stmt();
    Stmt(const Stmt&) = delete;
    Stmt& operator=(const Stmt&) = delete;

    Stmt& bind(int i, std::string_view v);
    Stmt& bind(int i, std::int64_t v);
    Stmt& bind(int i, double v);
    Stmt& bind_null(int i);
    bool step();  // true while a row is available
    void run();   // steps to completion
    std::int64_t integer(int col) const;
    double real(int col) const;
    std::string text(int col) const;
    std::string_view view(int col) const;  // valid until the next step or reset
    bool is_null(int col) const;

private:
    Db& db_;
    sqlite3_stmt* s_;
};

class Db {
public:
    Db() = default;
    ~Db();
    Db(const Db&) = delete;
    Db& operator=(const Db&) = delete;

    // Opens (creating) the database in WAL mode. Returns an error text on failure.
    std::optional<std::string> open(const std::string& path, bool sync_full);
    void close();

    // Every use of the connection happens under this lock.
    std::unique_lock<std::mutex> lock() { return std::unique_lock<std::mutex>(mutex_); }
    Stmt prepare(const std::string& sql);
    void exec(const std::string& sql);
    std::int64_t changes() const;

    // BEGIN IMMEDIATE ... COMMIT; rolls back unless committed.
    class Tx {
    public:
        explicit Tx(Db& db);
        ~Tx();
        void commit();

    private:
        Db& db_;
        bool done_ = false;
    };

    // For soft state (presence): while it lives, commits skip the fsync. On a crash of the
    // machine the last few of them may be lost; each costs a disk flush (~10 ms here) otherwise,
    // taken with the connection's lock held.
    class Unsynced {
    public:
        explicit Unsynced(Db& db);
        ~Unsynced();

    private:
        Db& db_;
    };

    // Makes every commit so far durable by flushing the write-ahead log, without the
    // connection's lock: commits made under Unsynced become durable here, off the I/O threads,
    // and one flush covers every commit before it. Nothing to do with synchronous=NORMAL.
    void flush_log();

    [[noreturn]] void fail(const char* what) const;
    sqlite3* handle() const { return db_; }

    // Copies the write-ahead log back into the database once it holds this many pages.
    static constexpr int kCheckpointPages = 1000;

private:
    // Checkpoints run on a thread of their own with a connection of their own: run inside a
    // commit (SQLite's default) they sync the disk twice while every query waits on the lock.
    void start_checkpoints();
    void stop_checkpoints();
    void checkpoint_loop();
    static int on_commit(void* self, sqlite3*, const char*, int pages);

    sqlite3* db_ = nullptr;
    bool sync_full_ = true;
    std::string path_;
    std::once_flag log_opened_;
    int log_fd_ = -1;
    std::mutex mutex_;
    std::unordered_map<std::string, sqlite3_stmt*> cache_;

    std::thread checkpointer_;
    std::mutex checkpoint_mutex_;
    std::condition_variable checkpoint_wake_;
    bool checkpoint_wanted_ = false, checkpoint_stop_ = false;
};

}  // namespace brisel
