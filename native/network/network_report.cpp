#include "native/network/network_report.hpp"

namespace brisel::network {

void deriveVerdict(NetworkReport& r) {
  r.canHost = r.hostReady = r.needsPortForward = false;
  r.rating = 0;
  r.blockers.clear();
  r.advice.clear();
  if (!r.online) {
    r.summary = "Couldn't reach any STUN server — check your internet connection.";
    r.advice = {"Make sure you're online, then run the check again."};
    return;
  }
  const bool open = r.natType == "open";
  const bool cone = r.natType == "cone";
  const bool symmetric = r.natType == "symmetric";

  r.canHost = (open || cone) && !r.cgnat;
  if (r.canHost) {
    r.needsPortForward = cone && !r.upnp;
    r.hostReady = !r.doubleNat && (open || r.upnp);
  }

  if (r.cgnat) r.blockers.push_back("cgnat");
  if (symmetric) r.blockers.push_back("symmetric");
  if (r.doubleNat) r.blockers.push_back("double_nat");
  if (r.needsPortForward) r.blockers.push_back("port_forward");

  if (r.cgnat) {
    r.rating = 1;
    r.summary = "Your ISP shares your address (CGNAT). You can't host — have your friend host.";
  } else if (symmetric) {
    r.rating = 1;
    r.summary = "Symmetric NAT. You should JOIN, not host.";
  } else {
    r.rating = 5 - (r.doubleNat ? 2 : 0) - (r.needsPortForward ? 1 : 0);
    if (open)
      r.summary = "Wide open — you can host with zero setup.";
    else if (r.doubleNat)
      r.summary = "Double NAT (two routers). Hostable, but needs a port opened or bridge mode.";
    else if (r.upnp)
      r.summary = "You can host — UPnP is on, so Brisel can open the port for you.";
    else
      r.summary = "You can host — you'll need to forward one port on your router.";
  }

  if (r.cgnat)
    r.advice.push_back(
        "CGNAT can't be port-forwarded. Ask your ISP for a public/bridged IP, or let the friend "
        "with a normal connection host.");
  if (symmetric)
    r.advice.push_back(
        "Symmetric NAT rejects incoming P2P. Have your friend host and you Join; if you both have "
        "it, direct P2P won't work.");
  if (r.doubleNat)
    r.advice.push_back(
        "Two routers are chained. In your router app, put the upstream box in bridge mode (or "
        "forward the port on both) — or just let your friend host.");
  if (r.needsPortForward)
    r.advice.push_back("UPnP is off. To host, forward Brisel's port on your router, or turn on UPnP.");
  if (r.canHost && r.upnp && !r.doubleNat) r.advice.push_back("Good to host — no action needed.");
}

nlohmann::ordered_json toJson(const NetworkReport& r) {
  nlohmann::ordered_json j;
  j["online"] = r.online;
  j["local_ips"] = r.localIps;
  j["public_ip"] = r.publicIp ? nlohmann::ordered_json(*r.publicIp) : nlohmann::ordered_json(nullptr);
  j["nat_type"] = r.natType;
  j["cgnat"] = r.cgnat;
  j["double_nat"] = r.doubleNat;
  j["upnp"] = r.upnp;
  j["can_host"] = r.canHost;
  j["host_ready"] = r.hostReady;
  j["needs_port_forward"] = r.needsPortForward;
  j["rating"] = r.rating;
  j["blockers"] = r.blockers;
  j["summary"] = r.summary;
  j["advice"] = r.advice;
  return j;
}

}  // namespace brisel::network
