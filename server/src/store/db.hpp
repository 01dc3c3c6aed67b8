#pragma once
// A thin SQLite wrapper: one connection, one lock, cached prepared statements.
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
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

    [[noreturn]] void fail(const char* what) const;
    sqlite3* handle() const { return db_; }

private:
    sqlite3* db_ = nullptr;
    std::mutex mutex_;
    std::unordered_map<std::string, sqlite3_stmt*> cache_;
};

}  // namespace brisel
