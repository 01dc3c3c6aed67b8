#include "store/games_store.hpp"

#include "text.hpp"

namespace brisel {

bool version_less(const std::string& a, const std::string& b) {
    auto numeric = [](const std::string& s) {
        if (s.empty()) return false;
        for (char c : s)
            if (!(c == '.' || (c >= '0' && c <= '9'))) return false;
        return true;
    };
    if (!numeric(a) || !numeric(b)) return a < b;
    std::size_t i = 0, j = 0;
    while (i < a.size() || j < b.size()) {
        unsigned long long x = 0, y = 0;
        while (i < a.size() && a[i] != '.') x = x * 10 + static_cast<unsigned>(a[i++] - '0');
        while (j < b.size() && b[j] != '.') y = y * 10 + static_cast<unsigned>(b[j++] - '0');
        if (x != y) return x < y;
        if (i < a.size()) ++i;
        if (j < b.size()) ++j;
    }
    return false;
}

namespace {
GamePackageRecord row(const Stmt& s) {
    GamePackageRecord p;
    p.game_id = s.text(0);
    p.platform = s.text(1);
    p.version = s.text(2);
    p.game = s.text(3);
    p.launch = s.text(4);
    p.size = static_cast<std::uint64_t>(s.integer(5));
    p.sha256 = s.text(6);
    p.file = s.text(7);
    return p;
}
constexpr const char* columns = "game_id, platform, version, game, launch, size, sha256, file";
}  // namespace

std::optional<std::string> GamesStore::put(const GamePackageRecord& p) {
    auto lock = db_.lock();
    Db::Tx tx(db_);
    std::optional<std::string> replaced;
    {
        auto s = db_.prepare("SELECT file FROM game_packages WHERE game_id = ? AND platform = ? AND version = ?");
        s.bind(1, p.game_id).bind(2, p.platform).bind(3, p.version);
        if (s.step()) replaced = s.text(0);
    }
    auto s = db_.prepare(
        "INSERT INTO game_packages (game_id, platform, version, game, launch, size, sha256, file, created) "
        "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?) ON CONFLICT(game_id, platform, version) DO UPDATE SET "
        "game = excluded.game, launch = excluded.launch, size = excluded.size, sha256 = excluded.sha256, "
        "file = excluded.file, created = excluded.created");
    s.bind(1, p.game_id).bind(2, p.platform).bind(3, p.version).bind(4, p.game).bind(5, p.launch);
    s.bind(6, static_cast<std::int64_t>(p.size)).bind(7, p.sha256).bind(8, p.file).bind(9, now_seconds());
    s.run();
    tx.commit();
    if (replaced && *replaced == p.file) replaced.reset();
    return replaced;
}

std::vector<std::string> GamesStore::game_ids() {
    auto lock = db_.lock();
    auto s = db_.prepare("SELECT DISTINCT game_id FROM game_packages ORDER BY game_id");
    std::vector<std::string> out;
    while (s.step()) out.push_back(s.text(0));
    return out;
}

std::vector<GamePackageRecord> GamesStore::packages(const std::string& game_id) {
    auto lock = db_.lock();
    auto s = db_.prepare(std::string("SELECT ") + columns + " FROM game_packages WHERE game_id = ? ORDER BY created");
    s.bind(1, game_id);
    std::vector<GamePackageRecord> out;
    while (s.step()) out.push_back(row(s));
    return out;
}

std::optional<GamePackageRecord> GamesStore::package(const std::string& game_id, const std::string& platform,
                                                     const std::string& version) {
    auto lock = db_.lock();
    auto s = db_.prepare(std::string("SELECT ") + columns +
                         " FROM game_packages WHERE game_id = ? AND platform = ? AND version = ?");
    s.bind(1, game_id).bind(2, platform).bind(3, version);
    if (!s.step()) return std::nullopt;
    return row(s);
}

}  // namespace brisel
