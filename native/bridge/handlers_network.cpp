#include "native/bridge/command_handlers.hpp"

#include "native/network/network_probe.hpp"
#include "native/network/system_identity.hpp"

namespace brisel::handlers {

// Runs on the probe pool: network failures end up inside the record, never as an error.
Answer networkProbe(const Arguments&, const CallContext&) {
  network::NetworkReport report = network::runNetworkProbe(network::probeSettingsFrom(platform::processEnv));
  return Answer::value(network::toJson(report));
}

Answer systemIdentity(const Arguments&, const CallContext&) {
  network::SystemIdentity identity = network::readSystemIdentity();
  return Answer::value(Json{{"os_user", identity.osUser}, {"tailscale_ip", identity.tailscaleIp}});
}

}  // namespace brisel::handlers
