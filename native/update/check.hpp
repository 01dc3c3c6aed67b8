#pragma once
// The check: is the channel's newest version newer than this program, with a package for this
// host? Also the background watcher that asks the same every six hours.
#include "native/update/channels.hpp"

#include <nlohmann/json.hpp>

#include <chrono>
#include <functional>
#include <string>

namespace brisel::update {

struct UpdateCheck {
  bool available = false;
  std::string current;
  std::string latest;
};

struct CheckResult {
  std::optional<UpdateCheck> check;
  std::string error;  // the manifest fetch's text
};

// `available`: the manifest has a package for `platformKey` and its version is newer than this
// program's. `latest` is the manifest's version either way.
UpdateCheck checkAgainst(const AppManifest& manifest, const std::string& platformKey);
CheckResult checkForUpdate(const UpdateSource& source, const std::string& platformKey);

// {"available":..,"current":..,"latest":..} in that order.
nlohmann::ordered_json checkAnswer(const UpdateCheck& check);

// The watcher's rhythm: a first look 4 s after start-up, then every 6 h.
inline constexpr std::chrono::seconds kWatcherFirstWait{4};
inline constexpr std::chrono::seconds kWatcherInterval{21600};

struct WatcherHooks {
  std::function<ManifestFetch()> fetch;
  std::function<void(std::string payload)> announce;  // the "update-available" payload
  // Waits the given time; answers false when the watcher should end instead (tests).
  std::function<bool(std::chrono::seconds)> wait;
};

// Runs the watcher on the calling thread until `wait` answers false: a failed fetch is skipped
// quietly, an available update is announced with its check answer.
void runUpdateWatcher(const std::string& platformKey, const WatcherHooks& hooks);

// Starts the watcher on a thread of its own for the life of the process, announcing through
// `announce` (called from that thread).
void startUpdateWatcher(std::function<void(std::string payload)> announce);

}  // namespace brisel::update
