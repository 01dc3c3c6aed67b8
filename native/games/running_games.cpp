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

RunningGames& processRunningGames() {
  // Deliberately never destroyed: games keep running when the application ends.
  static RunningGames* registry = new RunningGames();
  return *registry;
}

}  // namespace brisel::games
