#pragma once
// Everything one server run shares: settings, stores, live mailboxes, the blocking pool.
#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "config.hpp"
#include "live/control_hub.hpp"
#include "live/screen_frames.hpp"
#include "live/signal_mailboxes.hpp"
#include "live/typing_board.hpp"
#include "store/accounts_store.hpp"
#include "store/chat_store.hpp"
#include "store/db.hpp"
#include "store/files_store.hpp"
#include "store/games_store.hpp"
#include "store/sessions_store.hpp"

namespace brisel {

class BlockingPool;

class App {
public:
    explicit App(Config cfg);
    ~App();

    // Creates the data folder, opens the database, clears temp leftovers. Error text on failure.
    std::optional<std::string> open();
    void close();

    const Config cfg;
    Db db;
    AccountsStore accounts{db};
    ChatStore chat{db};
    FilesStore files{db};
    GamesStore games{db};
    SessionsStore sessions{db, cfg.session_max_idle};
    SignalMailboxes signals;
    TypingBoard typing;
    ScreenFrames frames;
    ControlHub control;
    std::atomic<bool> stopping{false};

    // Runs slow work (password hashing, fsync of big files) off the I/O threads. False when
    // too much is already waiting; the caller then answers "busy".
    bool run_blocking(std::function<void()> job);

    std::string temp_path();                     // a fresh file name in the temp area
    std::string files_dir(const std::string& room) const;
    std::string games_dir() const;

private:
    std::unique_ptr<BlockingPool> pool_;
    std::atomic<std::uint64_t> temp_counter_{0};
};

}  // namespace brisel
