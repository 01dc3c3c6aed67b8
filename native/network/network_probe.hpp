#pragma once
// The network probe: local addresses, the public address and NAT behaviour seen by STUN servers,
// the UPnP gateway and a chained second NAT, completed by the readiness verdict.
#include "native/network/network_report.hpp"
#include "native/network/probe_settings.hpp"
#include "native/network/stun_client.hpp"
#include "native/network/upnp_gateway.hpp"

#include <functional>

namespace brisel::network {

// Builds the report from what was measured. `searchGateway` is only called when a STUN server
// answered (an offline probe makes no gateway search).
NetworkReport reportFrom(std::vector<std::string> localIps, const std::vector<MappedAddress>& answers,
                         const std::function<GatewayAnswer()>& searchGateway);

// One whole probe with its own socket; blocks for as long as its time-outs allow.
NetworkReport runNetworkProbe(const ProbeSettings& settings);

}  // namespace brisel::network
