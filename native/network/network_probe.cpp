#include "native/network/network_probe.hpp"

#include "native/network/address_ranges.hpp"
#include "native/network/interface_addresses.hpp"

#include <algorithm>

namespace brisel::network {

NetworkReport reportFrom(std::vector<std::string> localIps, const std::vector<MappedAddress>& answers,
                         const std::function<GatewayAnswer()>& searchGateway) {
  NetworkReport report;
  report.localIps = std::move(localIps);
  if (!answers.empty()) {
    report.online = true;
    report.publicIp = answers.front().ip;
    report.cgnat = isCarrierGradeNat(answers.front().ip);
    bool ours = std::find(report.localIps.begin(), report.localIps.end(), *report.publicIp) != report.localIps.end();
    bool portsDiffer = std::any_of(answers.begin(), answers.end(),
                                   [&](const MappedAddress& a) { return a.port != answers.front().port; });
    report.natType = ours ? "open" : (answers.size() >= 2 && portsDiffer) ? "symmetric" : "cone";

    GatewayAnswer gateway = searchGateway();
    report.upnp = gateway.found;
    if (gateway.found && gateway.externalIp)
      report.doubleNat = isPrivateOrSharedIpv4(*gateway.externalIp) || *gateway.externalIp != *report.publicIp;
  }
  deriveVerdict(report);
  return report;
}

NetworkReport runNetworkProbe(const ProbeSettings& settings) {
  std::vector<std::string> local = withoutLoopback(interfaceAddresses().value_or(std::vector<std::string>{}));
  std::vector<MappedAddress> answers = queryStunServers(settings.stunServers, settings.stunTiming);
  return reportFrom(std::move(local), answers, [&] { return searchGateway(settings.upnp); });
}

}  // namespace brisel::network
