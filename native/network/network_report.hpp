#pragma once
// The network readiness report: what the probe measured and the verdict derived from it.
#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <vector>

namespace brisel::network {

struct NetworkReport {
  bool online = false;
  std::vector<std::string> localIps;
  std::optional<std::string> publicIp;
  std::string natType = "unknown";
  bool cgnat = false;
  bool doubleNat = false;
  bool upnp = false;
  bool canHost = false;
  bool hostReady = false;
  bool needsPortForward = false;
  int rating = 0;
  std::vector<std::string> blockers;
  std::string summary;
  std::vector<std::string> advice;
};

// Fills can_host .. advice from the measured members. An offline report gets the offline
// summary and advice and keeps everything else at its start value.
void deriveVerdict(NetworkReport& report);

// The members in the order the web content reads them.
nlohmann::ordered_json toJson(const NetworkReport& report);

}  // namespace brisel::network
