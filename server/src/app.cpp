#include "app.hpp"

#include <boost/asio/post.hpp>
#include <boost/asio/thread_pool.hpp>

#include <filesystem>
#include <system_error>
#include <unistd.h>

#include "store/schema.hpp"
#include "text.hpp"

namespace brisel {

namespace fs = std::filesystem;

class BlockingPool {
public:
    explicit BlockingPool(std::size_t max_pending) : pool_(2), max_pending_(max_pending) {}
    ~BlockingPool() { pool_.join(); }
    bool run(std::function<void()> job) {
        if (pending_.fetch_add(1) >= max_pending_) {
            pending_.fetch_sub(1);
            return false;
        }
        boost::asio::post(pool_, [this, job = std::move(job)] {
            job();
            pending_.fetch_sub(1);
        });
        return true;
    }
    void join() { pool_.join(); }

private:
    boost::asio::thread_pool pool_;
    std::size_t max_pending_;
    std::atomic<std::size_t> pending_{0};
};

App::App(Config c)
    : cfg(std::move(c)),
      signals(cfg.signal_mailbox_length, cfg.signal_max_age),
      frames(cfg.frame_max_age),
      control(cfg.control_mailbox_length, cfg.control_max_age),
      pool_(std::make_unique<BlockingPool>(cfg.max_pending_hashes)) {}

App::~App() { close(); }

std::optional<std::string> App::open() {
    std::error_code ec;
    for (const auto& dir : {fs::path(cfg.data_dir), fs::path(cfg.data_dir) / "tmp", fs::path(cfg.data_dir) / "files",
                            fs::path(cfg.data_dir) / "games"}) {
        fs::create_directories(dir, ec);
        if (ec) return "cannot create " + dir.string() + ": " + ec.message();
    }
    // Uploads cut off by a crash are left in tmp; they were never listed, so they simply go.
    for (const auto& entry : fs::directory_iterator(fs::path(cfg.data_dir) / "tmp", ec)) fs::remove_all(entry, ec);
    if (auto err = db.open((fs::path(cfg.data_dir) / "brisel.db").string(), cfg.sync_full)) return err;
    try {
        auto lock = db.lock();
        create_schema(db);
    } catch (const std::exception& e) {
        return std::string(e.what());
    }
    accounts.load();
    sessions.load(now_seconds());
    return std::nullopt;
}

void App::close() {
    if (pool_) pool_->join();
    auto lock = db.lock();
    db.close();
}

bool App::run_blocking(std::function<void()> job) { return pool_->run(std::move(job)); }

std::string App::temp_path() {
    return (fs::path(cfg.data_dir) / "tmp" /
            ("upload-" + std::to_string(::getpid()) + "-" + std::to_string(++temp_counter_) + ".part"))
        .string();
}

std::string App::files_dir(const std::string& room) const { return (fs::path(cfg.data_dir) / "files" / room).string(); }
std::string App::games_dir() const { return (fs::path(cfg.data_dir) / "games").string(); }

}  // namespace brisel
