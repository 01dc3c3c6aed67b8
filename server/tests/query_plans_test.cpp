// Every query behind the clients' polling plan must find its rows through an index: a full
// scan grows with every user and conversation on the server. Each case runs the store calls
// of one endpoint against a real database, records the statements SQLite actually ran, and
// checks the plan of each.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <functional>
#include <string>
#include <vector>

#include "app.hpp"
#include "server_process.hpp"

namespace brisel::test {
namespace {

struct Recorded {
    std::vector<std::string> sql;
};

int record_statement(unsigned type, void* ctx, void* stmt, void*) {
    if (type == SQLITE_TRACE_STMT) {
        const char* sql = sqlite3_sql(static_cast<sqlite3_stmt*>(stmt));
        if (sql) static_cast<Recorded*>(ctx)->sql.emplace_back(sql);
    }
    return 0;
}

std::vector<std::string> plan_of(Db& db, const std::string& sql) {
    auto lock = db.lock();
    sqlite3_stmt* s = nullptr;
    std::vector<std::string> lines;
    if (sqlite3_prepare_v2(db.handle(), ("EXPLAIN QUERY PLAN " + sql).c_str(), -1, &s, nullptr) != SQLITE_OK)
        return {"<cannot explain: " + std::string(sqlite3_errmsg(db.handle())) + ">"};
    while (sqlite3_step(s) == SQLITE_ROW) lines.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(s, 3)));
    sqlite3_finalize(s);
    return lines;
}

std::string joined(const std::vector<std::string>& lines) {
    std::string out;
    for (const auto& l : lines) out += "\n  " + l;
    return out;
}

struct HotQuery {
    const char* endpoint;
    std::function<void(App&)> run;
    const char* index;  // the index the lookup must go through
    bool whole_list;    // the answer is the whole table (the game list): an index scan is fine
};

class QueryPlans : public ::testing::Test {
protected:
    void SetUp() override {
        Config cfg;
        cfg.data_dir = dir.path() + "/data";
        app = std::make_unique<App>(cfg);
        ASSERT_FALSE(app->open().has_value());
        // A little of everything, so each query has rows to find and rows to skip.
        for (const char* n : {"alice", "bob", "carol", "dave"}) app->accounts.create_user(n, n, "user", "x");
        app->accounts.request("alice", "bob");
        app->accounts.respond("alice", "bob", true);
        app->accounts.request("carol", "alice");
        app->accounts.request("dave", "bob");
        app->chat.add("dm-alice-bob", "alice", "hi", std::nullopt, std::nullopt, "10:00");
        app->chat.mark_read("dm-alice-bob", "bob", 1);
        GamePackageRecord game;
        game.game_id = "space-race";
        game.platform = "linux-x86_64";
        game.version = "1.0.0";
        game.game = "Space Race";
        game.launch = "run.sh";
        game.sha256 = std::string(64, 'a');
        game.file = "space-race-1.0.0.zip";
        game.size = 10;
        app->games.put(game);
    }
    TempDir dir;
    std::unique_ptr<App> app;
};

TEST_F(QueryPlans, EveryHotQueryFindsItsRowsThroughAnIndex) {
    const std::vector<HotQuery> cases = {
        {"GET /friends/list/{name}", [](App& a) { a.accounts.friends_of("bob"); }, "friendships_b", false},
        {"GET /friends/requests/{name}?direction=incoming", [](App& a) { a.accounts.requests("bob", true); },
         "friend_requests_to", false},
        {"GET /friends/requests/{name}?direction=outgoing", [](App& a) { a.accounts.requests("carol", false); },
         "sqlite_autoindex_friend_requests_1", false},
        {"POST /friends/heartbeat", [](App& a) { a.accounts.heartbeat("bob", std::nullopt, std::nullopt, 1); },
         "sqlite_autoindex_users_1", false},
        {"GET /chat/{room}?after=N", [](App& a) { a.chat.list("dm-alice-bob", 1); }, "sqlite_autoindex_messages_1",
         false},
        {"GET /chat/{room} (unread scan, whole room)", [](App& a) { a.chat.list("dm-alice-bob", 0); },
         "sqlite_autoindex_room_counters_1", false},
        {"GET /chat/{room}/presence", [](App& a) { a.chat.reads("dm-alice-bob"); }, "sqlite_autoindex_reads_1",
         false},
        {"GET /files/{room}",
         [](App& a) {
             a.files.list("dm-alice-bob");
             a.files.grants("dm-alice-bob", "together");
             a.files.call_leader("dm-alice-bob");
         },
         "sqlite_autoindex_files_1", false},
        {"GET /games/list",
         [](App& a) {
             for (const auto& id : a.games.game_ids()) a.games.packages(id);
         },
         "sqlite_autoindex_game_packages_1", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.endpoint);
        Recorded recorded;
        sqlite3_trace_v2(app->db.handle(), SQLITE_TRACE_STMT, record_statement, &recorded);
        c.run(*app);
        sqlite3_trace_v2(app->db.handle(), 0, nullptr, nullptr);
        ASSERT_FALSE(recorded.sql.empty()) << "no statement ran";
        bool index_seen = false;
        for (const auto& sql : recorded.sql) {
            auto plan = plan_of(app->db, sql);
            for (const auto& line : plan) {
                if (line.find(c.index) != std::string::npos) index_seen = true;
                const bool scan = line.rfind("SCAN ", 0) == 0;
                const bool index_scan = line.find(" USING COVERING INDEX ") != std::string::npos ||
                                        line.find(" USING INDEX ") != std::string::npos;
                EXPECT_FALSE(scan && !(c.whole_list && index_scan))
                    << "full scan in\n  " << sql << "\nplan:" << joined(plan);
            }
        }
        EXPECT_TRUE(index_seen) << "no plan uses " << c.index;
    }
}

}  // namespace
}  // namespace brisel::test
