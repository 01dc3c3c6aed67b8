#pragma once
// The process-wide registry of started games: at most one child process per game identifier,
// guarded by one lock that is held only for the map update and the termination of a replaced or
// stopped process.
#include "native/platform/child_process.hpp"

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace brisel::games {

class RunningGames {
 public:
  // Registers `child` under `gameId`. A process already registered there is terminated and
  // waited for first; the caller has started the new one before calling.
  void replace(const std::string& gameId, std::unique_ptr<platform::ChildProcess> child);
  // Removes and terminates the process of `gameId`; false when none was registered.
  bool stop(const std::string& gameId);
  // False for a game whose process has ended by itself.
  bool isRegistered(const std::string& gameId) const;

  // A launch still downloading or unpacking: its flag turns true when the game is stopped first.
  using LaunchFlag = std::shared_ptr<std::atomic<bool>>;
  LaunchFlag beginLaunch(const std::string& gameId);
  void endLaunch(const std::string& gameId, const LaunchFlag& flag);
  // Cancels every unfinished launch of `gameId`; false when there was none.
  bool cancelLaunches(const std::string& gameId);
  // Runs `start` and registers its child unless `flag` was cancelled; under the registry's lock,
  // so a stop is either before (nothing starts) or after (the game is stopped). A start that
  // failed is left in `failed`.
  enum class Start { Started, Failed, Cancelled };
  Start startUnlessCancelled(const std::string& gameId, const LaunchFlag& flag,
                             const std::function<platform::ChildStart()>& start, platform::ChildStart& failed);

 private:
  std::multimap<std::string, LaunchFlag> launches_;
  // A game that ended by itself is no longer tracked.
  void forgetEnded();

  mutable std::mutex mutex_;
  std::map<std::string, std::unique_ptr<platform::ChildProcess>> children_;
};

// The registry of this process: created empty on first use, never cleared; nothing in it is
// stopped when the application ends.
RunningGames& processRunningGames();

}  // namespace brisel::games
