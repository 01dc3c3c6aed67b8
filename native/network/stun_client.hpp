#pragma once
// STUN binding requests from one UDP socket: the mapped ports are only comparable when every
// server sees the same local port.
#include "native/network/probe_settings.hpp"

#include <string>
#include <vector>

namespace brisel::network {

struct MappedAddress {
  std::string ip;
  unsigned port = 0;
};

// Asks each endpoint ("host:port", or "[v6]:port") in order from one socket bound to 0.0.0.0:0;
// the answers of the servers that answered, in order. A server whose name does not resolve to
// an IPv4 address, or that does not answer validly within `timing.total`, is left out. Answers
// that are truncated, not STUN, from another address or for another transaction are ignored.
std::vector<MappedAddress> queryStunServers(const std::vector<std::string>& endpoints,
                                            const StunTiming& timing);

}  // namespace brisel::network
