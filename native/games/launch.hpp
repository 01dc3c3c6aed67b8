#pragma once
// Installing a published game on first use and starting it as "solo", "host" or "join"; stopping
// it again. The manifest and the package come from the Brisel server (or the package's own
// https address); installs live in the games folder, one folder per game and version.
#include "native/games/manifest.hpp"
#include "native/games/running_games.hpp"
#include "native/net/server_connection.hpp"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace brisel::games {

struct LaunchRequest {
  std::string gameId;
  std::optional<std::string> role;
  std::optional<std::string> hostIp;
};

struct LaunchContext {
  net::ServerConnection& server;
  RunningGames& registry;
  std::function<std::filesystem::path()> gamesFolder;  // resolved when an install is needed
  std::filesystem::path tempFolder;                     // where downloads land
  std::string platformKey;                               // the package this host takes
  std::chrono::milliseconds downloadLimit{120000};       // the whole package download
  // Told of a first launch's progress: "download" with bytes so far and the total (0 when not
  // known), then "unpack". Called on the launching thread, at most about every 1% of a download.
  std::function<void(std::string_view phase, std::uint64_t done, std::uint64_t total)> progress;
  // Set by launchGame while it runs: true once stop_game cancelled this launch.
  const std::atomic<bool>* cancel = nullptr;
};

struct LaunchResult {
  std::optional<std::string> message;  // "Launching {game} ({role})"
  std::string error;
};

LaunchResult launchGame(const LaunchRequest& request, LaunchContext& context);

// Downloads the package into `file` within the context's time limit, then checks its length
// (when the package states one) and its digest; a file that fails a check is deleted. Answers
// the error text, or "" when the file is the package.
std::string downloadVerifiedPackage(const GamePackage& package, const std::string& displayName,
                                    const std::filesystem::path& file, LaunchContext& context);

// "Game stopped" or "No tracked game was running".
std::string stopGame(const std::string& gameId, RunningGames& registry);

// The pieces of a launch, each a rule of its own.
bool isUsableFolderName(std::string_view name);
bool isUsableLaunchPath(std::string_view launch);
std::string packageUrl(std::string_view url, std::string_view serverBase);
std::string normalisedRole(const std::optional<std::string>& role);
const std::vector<std::string>& argumentsForRole(const std::string& role, const GameNetwork& network);
std::string hostAddress(const std::optional<std::string>& hostIp, const GameNetwork& network);
std::vector<std::string> buildArguments(const std::vector<std::string>& templates, const std::string& host,
                                        const std::string& gameId);

}  // namespace brisel::games
