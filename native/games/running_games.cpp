#include "native/games/running_games.hpp"

namespace brisel::games {

void RunningGames::replace(const std::string& gameId, std::unique_ptr<platform::ChildProcess> child) {
  std::lock_guard lock(mutex_);
  forgetEnded();
  auto& slot = children_[gameId];
  if (slot) slot->terminateAndWait();
  slot = std::move(child);
}

void RunningGames::forgetEnded() {
  for (auto it = children_.begin(); it != children_.end();) {
    if (!it->second || it->second->hasExited()) it = children_.erase(it);
    else ++it;
  }
}

bool RunningGames::stop(const std::string& gameId) {
  std::lock_guard lock(mutex_);
  forgetEnded();
  auto it = children_.find(gameId);
  if (it == children_.end()) return false;
  std::unique_ptr<platform::ChildProcess> child = std::move(it->second);
  children_.erase(it);
  if (child) child->terminateAndWait();
  return true;
}

bool RunningGames::isRegistered(const std::string& gameId) const {
  std::lock_guard lock(mutex_);
  auto it = children_.find(gameId);
  return it != children_.end() && it->second && !it->second->hasExited();
}

RunningGames::LaunchFlag RunningGames::beginLaunch(const std::string& gameId) {
  std::lock_guard lock(mutex_);
  auto flag = std::make_shared<std::atomic<bool>>(false);
  launches_.emplace(gameId, flag);
  return flag;
}

void RunningGames::endLaunch(const std::string& gameId, const LaunchFlag& flag) {
  std::lock_guard lock(mutex_);
  auto [from, to] = launches_.equal_range(gameId);
  for (auto it = from; it != to; ++it) {
    if (it->second == flag) {
      launches_.erase(it);
      return;
    }
  }
}

bool RunningGames::cancelLaunches(const std::string& gameId) {
  std::lock_guard lock(mutex_);
  bool any = false;
  auto [from, to] = launches_.equal_range(gameId);
  for (auto it = from; it != to; ++it) {
    any = any || !it->second->load();
    it->second->store(true);
  }
  return any;
}

RunningGames::Start RunningGames::startUnlessCancelled(const std::string& gameId, const LaunchFlag& flag,
                                                      const std::function<platform::ChildStart()>& start,
                                                      platform::ChildStart& failed) {
  std::unique_ptr<platform::ChildProcess> replaced;
  {
    std::lock_guard lock(mutex_);
    if (flag && flag->load()) return Start::Cancelled;
    forgetEnded();
    platform::ChildStart started = start();
    if (!started.child) {
      failed = std::move(started);
      return Start::Failed;
    }
    auto& slot = children_[gameId];
    replaced = std::move(slot);
    slot = std::move(started.child);
  }
  // The replaced game is ended outside the lock; it is no longer in the registry.
  if (replaced) replaced->terminateAndWait();
  return Start::Started;
}

RunningGames& processRunningGames() {
  // Deliberately never destroyed: games keep running when the application ends.
  static RunningGames* registry = new RunningGames();
  return *registry;
}

}  // namespace brisel::games
