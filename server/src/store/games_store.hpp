#pragma once
// Published game packages; a game's manifest is assembled from its newest packages.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "store/db.hpp"

namespace brisel {

struct GamePackageRecord {
    std::string game_id, platform, version, game, launch, sha256, file;
    std::uint64_t size = 0;
};

// Dotted versions compared piece by piece as unsigned numbers; other texts as text.
bool version_less(const std::string& a, const std::string& b);

class GamesStore {
public:
    explicit GamesStore(Db& db) : db_(db) {}
    // Records (or replaces) the package of one game, platform and version. Answers the
    // stored file it replaced, if any, so the caller can remove it.
    std::optional<std::string> put(const GamePackageRecord& p);
    std::vector<std::string> game_ids();
    // Every package of a game (all versions).
    std::vector<GamePackageRecord> packages(const std::string& game_id);
    std::optional<GamePackageRecord> package(const std::string& game_id, const std::string& platform,
                                             const std::string& version);

private:
    Db& db_;
};

}  // namespace brisel
