#pragma once
// The published-game formats the server serves: GameManifest, GamePackage, GameNetwork. Reading
// is strict about the members this client uses (required ones present, every used member of the
// right type; null counts as absent for optional ones); other members are ignored.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace brisel::games {

struct GamePackage {
  std::string url;
  std::string launch;
  std::optional<std::uint64_t> size;
  std::optional<std::string> sha256;
};

struct GameNetwork {
  std::string hostIp;
  std::vector<std::string> launchArgs;
  std::vector<std::string> hostArgs;
  std::vector<std::string> joinArgs;
};

struct GameManifest {
  std::string gameId;
  std::string game;
  std::string version;
  std::map<std::string, GamePackage> packages;
  GameNetwork network;
};

struct ManifestRead {
  std::optional<GameManifest> manifest;
  std::string error;  // what was wrong, when manifest is none
};

ManifestRead parseGameManifest(std::string_view body);

}  // namespace brisel::games
