#pragma once
// Where the probe sends its packets. The defaults are the public STUN servers and the standard
// gateway search; the environment can point them elsewhere (tests use their own hosts):
//   BRISEL_STUN_SERVERS   three "host:port" endpoints separated by commas
//   BRISEL_STUN_TIMEOUT_MS  per-server time-out (default 10000; retransmission stays at 1 s or
//                           the time-out, whichever is shorter)
//   BRISEL_UPNP_DISCOVERY "off" | "if:ADDRESS-OR-NAME" (search out of that interface) |
//                         "url:ROOT-DESCRIPTION-URL" (ask that gateway, no search)
#include "native/platform/env.hpp"

#include <chrono>
#include <string>
#include <vector>

namespace brisel::network {

struct StunTiming {
  std::chrono::milliseconds total{10000};
  std::chrono::milliseconds retransmit{1000};
};

struct UpnpDiscovery {
  enum class Mode { Search, RootUrl, Off } mode = Mode::Search;
  std::string multicastInterface;  // Search: empty for the system's choice
  std::string rootUrl;             // RootUrl
};

struct ProbeSettings {
  std::vector<std::string> stunServers;
  StunTiming stunTiming;
  UpnpDiscovery upnp;
};

std::vector<std::string> defaultStunServers();

ProbeSettings probeSettingsFrom(const platform::EnvLookup& env);

}  // namespace brisel::network
