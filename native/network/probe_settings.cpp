#include "native/network/probe_settings.hpp"

#include <charconv>

namespace brisel::network {
namespace {

// Spaces and tabs only: a setting is one line.
std::string trimmedBlanks(std::string_view text) {
  std::size_t begin = text.find_first_not_of(" \t");
  if (begin == std::string_view::npos) return {};
  std::size_t end = text.find_last_not_of(" \t");
  return std::string(text.substr(begin, end - begin + 1));
}

}  // namespace

std::vector<std::string> defaultStunServers() {
  return {"stun.l.google.com:19302", "stun1.l.google.com:19302", "stun.cloudflare.com:443"};
}

ProbeSettings probeSettingsFrom(const platform::EnvLookup& env) {
  ProbeSettings settings;
  settings.stunServers = defaultStunServers();
  if (auto list = env("BRISEL_STUN_SERVERS")) {
    std::vector<std::string> servers;
    std::string_view rest = *list;
    while (!rest.empty()) {
      std::size_t comma = rest.find(',');
      std::string one = trimmedBlanks(rest.substr(0, comma));
      if (!one.empty()) servers.push_back(one);
      rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
    }
    settings.stunServers = servers;
  }
  if (auto ms = env("BRISEL_STUN_TIMEOUT_MS")) {
    long value = 0;
    auto [end, ec] = std::from_chars(ms->data(), ms->data() + ms->size(), value);
    if (ec == std::errc() && end == ms->data() + ms->size() && value > 0) {
      settings.stunTiming.total = std::chrono::milliseconds(value);
      if (settings.stunTiming.retransmit > settings.stunTiming.total)
        settings.stunTiming.retransmit = settings.stunTiming.total;
    }
  }
  if (auto upnp = env("BRISEL_UPNP_DISCOVERY")) {
    if (*upnp == "off") {
      settings.upnp.mode = UpnpDiscovery::Mode::Off;
    } else if (upnp->rfind("if:", 0) == 0) {
      settings.upnp.multicastInterface = upnp->substr(3);
    } else if (upnp->rfind("url:", 0) == 0) {
      settings.upnp.mode = UpnpDiscovery::Mode::RootUrl;
      settings.upnp.rootUrl = upnp->substr(4);
    }
  }
  return settings;
}

}  // namespace brisel::network
