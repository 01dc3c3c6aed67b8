#pragma once
// Everything one server run shares: settings, stores, live mailboxes, the worker pools.
#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "config.hpp"
#include "live/control_hub.hpp"
#include "live/live_memory.hpp"
#include "live/screen_frames.hpp"
#include "live/signal_mailboxes.hpp"
#include "live/typing_board.hpp"
#include "sign_in_limiter.hpp"
#include "store/accounts_store.hpp"
#include "store/chat_store.hpp"
#include "store/db.hpp"
#include "store/files_store.hpp"
#include "store/games_store.hpp"
#include "store/group_flush.hpp"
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
    // Queued messages are stored together, then wait here for the disk flush that covers them
    // (after the stores it uses, so it stops before they go).
    GroupFlush log_flush{[this] {
        chat.store_queued();
        db.flush_log();
    }};
    LiveMemory live_memory;  // before the relays that draw on it
    SessionsStore sessions{db, cfg.session_max_idle};
    SignalMailboxes signals;
    TypingBoard typing;
    ScreenFrames frames;
    ControlHub control;
    SignInLimiter sign_ins;
    std::atomic<bool> stopping{false};

    // Run slow work off the I/O threads; false when too much is already waiting (the caller
    // then answers "busy"). Password hashing has threads of its own, so a flood of sign-ins
    // never holds up uploads and the other blocking work (fsync of big files).
    bool run_hashing(std::function<void()> job);
    bool run_blocking(std::function<void()> job);

    // Drops expired live entries everywhere; the server calls it periodically.
    void sweep_live();

    std::string temp_path();                     // a fresh file name in the temp area
    std::string files_dir(const std::string& room) const;
    std::string games_dir() const;

private:
    std::unique_ptr<BlockingPool> hash_pool_;
    std::unique_ptr<BlockingPool> pool_;
    std::atomic<std::uint64_t> temp_counter_{0};
};

}  // namespace brisel
