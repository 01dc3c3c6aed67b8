// The STUN and UPnP libraries the probe uses have no MinGW build here, so the Windows probe
// reports what it can read itself (the interface list) and finds no server and no gateway: the
// record is the offline one.
#include "native/network/stun_client.hpp"
#include "native/network/upnp_gateway.hpp"

namespace brisel::network {

std::vector<MappedAddress> queryStunServers(const std::vector<std::string>&, const StunTiming&) { return {}; }

GatewayAnswer searchGateway(const UpnpDiscovery&) { return {}; }

}  // namespace brisel::network
