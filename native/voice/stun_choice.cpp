#include "native/voice/stun_choice.hpp"

#include "native/network/stun_client.hpp"

#include <future>

namespace brisel::voice {

std::optional<std::string> reachableStunServer(const std::vector<std::string>& servers, std::chrono::milliseconds wait) {
  if (servers.empty()) return std::nullopt;
  // Each server from its own socket and thread: one that never answers delays no other.
  std::vector<std::future<bool>> answers;
  for (const std::string& server : servers) {
    std::string endpoint = server.starts_with("stun://") ? server.substr(7) : server;
    answers.push_back(std::async(std::launch::async, [endpoint, wait] {
      return !network::queryStunServers({endpoint}, network::StunTiming{wait, wait / 3}).empty();
    }));
  }
  std::optional<std::string> chosen;
  for (std::size_t i = 0; i < servers.size(); ++i)
    if (answers[i].get() && !chosen) chosen = servers[i];
  return chosen ? chosen : servers.front();
}

}  // namespace brisel::voice
