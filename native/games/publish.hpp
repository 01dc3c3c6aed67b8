#pragma once
// Publishing a project's release zips as a game: find the archives in the usual export folders,
// decide platform and launch file for each, and upload them one after another to the Brisel
// server with a new version stamp. Nothing is written to disk.
#include "native/net/server_connection.hpp"

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace brisel::games {

struct ReleaseArchive {
  std::string platform;  // "windows-x86_64" or "linux-x86_64"
  std::filesystem::path path;
};

// The display name: `name` trimmed when that leaves something, else the folder's own name, else
// "Game".
std::string publishDisplayName(std::string_view name, const std::filesystem::path& projectFolder);

// The game identifier: lower-cased, ASCII letters and digits kept, " ", "-", "." and "_" as
// single "-" between pieces, everything else dropped; "game" when nothing remains.
std::string gameSlug(std::string_view displayName);

// The platform a release zip is for, by its file name; none when it names no platform.
std::optional<std::string> releasePlatform(std::string_view fileName);

// The zips of "build/releases", "dist", "build" and the project folder, in that order.
std::vector<ReleaseArchive> findReleaseArchives(const std::filesystem::path& projectFolder);

// The launch entry by suffix preference for the platform; none when nothing matches.
std::optional<std::string> pickLaunchEntry(const std::vector<std::string>& entries, std::string_view platform);

struct PublishAnswer {
  std::string message;
  std::vector<std::string> published;
};

struct PublishResult {
  std::optional<PublishAnswer> answer;
  std::string error;  // set when answer is none
};

struct PublishContext {
  net::ServerConnection& server;
  std::filesystem::path home;
  std::function<std::chrono::system_clock::time_point()> now = [] { return std::chrono::system_clock::now(); };
};

PublishResult publishGame(std::string_view projectPath, std::string_view name, PublishContext& context);

}  // namespace brisel::games
