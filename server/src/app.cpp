#include "app.hpp"

#include <boost/asio/post.hpp>
#include <boost/asio/thread_pool.hpp>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <unistd.h>

#include "disk.hpp"
#include "store/schema.hpp"
#include "text.hpp"

namespace brisel {

namespace fs = std::filesystem;

class BlockingPool {
public:
    BlockingPool(std::size_t threads, std::size_t max_pending) : pool_(threads), max_pending_(max_pending) {}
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

// Uploads waiting for their fsync and move: each holds only a file name, so many may wait.
constexpr std::size_t kMaxPendingBlocking = 1024;

App::App(Config c)
    : cfg(std::move(c)),
      live_memory(cfg.live_memory),
      signals(cfg.signal_mailbox_length, cfg.signal_max_age, live_memory),
      typing(live_memory, std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::duration<double>(cfg.typing_lapse))),
      frames(cfg.frame_max_age, live_memory),
      control(cfg.control_mailbox_length, cfg.control_max_age, live_memory),
      sign_ins({cfg.signin_failures_per_name, cfg.signin_failures_per_address, cfg.signin_window}),
      hash_pool_(std::make_unique<BlockingPool>(static_cast<std::size_t>(std::max(1, cfg.hash_threads)),
                                                cfg.max_pending_hashes)),
      pool_(std::make_unique<BlockingPool>(2, kMaxPendingBlocking)) {}

App::~App() { close(); }

std::optional<std::string> App::open() {
    std::error_code ec;
    for (const auto& dir : {fs::path(cfg.data_dir), fs::path(cfg.data_dir) / "tmp", fs::path(cfg.data_dir) / "files",
                            fs::path(cfg.data_dir) / "games"}) {
        if (!make_private_dir(dir.string())) return "cannot create " + dir.string() + ": " + std::strerror(errno);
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
    if (hash_pool_) hash_pool_->join();
    if (pool_) pool_->join();
    log_flush.stop();
    auto lock = db.lock();
    db.close();
}

bool App::run_hashing(std::function<void()> job) { return hash_pool_->run(std::move(job)); }
bool App::run_blocking(std::function<void()> job) { return pool_->run(std::move(job)); }

void App::sweep_live() {
    const double now = now_seconds();
    signals.sweep(now);
    control.sweep(now);
    frames.sweep(ScreenFrames::Clock::now());
    typing.sweep(TypingBoard::Clock::now());
}

std::string App::temp_path() {
    return (fs::path(cfg.data_dir) / "tmp" /
            ("upload-" + std::to_string(::getpid()) + "-" + std::to_string(++temp_counter_) + ".part"))
        .string();
}

std::string App::files_dir(const std::string& room) const { return (fs::path(cfg.data_dir) / "files" / room).string(); }
std::string App::games_dir() const { return (fs::path(cfg.data_dir) / "games").string(); }

}  // namespace brisel
