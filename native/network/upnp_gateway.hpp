#pragma once
// The internet gateway search of the probe: whether a gateway answered, and its external IPv4
// address. No port mapping is asked for.
#include "native/network/probe_settings.hpp"

#include <optional>
#include <string>

namespace brisel::network {

struct GatewayAnswer {
  bool found = false;
  std::optional<std::string> externalIp;  // absent when the request failed or was empty
};

// Searches for 2 seconds (or asks the configured root description); never throws.
GatewayAnswer searchGateway(const UpnpDiscovery& discovery);

}  // namespace brisel::network
