#include "native/network/system_identity.hpp"

#include "native/network/address_ranges.hpp"
#include "native/network/interface_addresses.hpp"

#include <charconv>

namespace brisel::network {
namespace {

std::string trimmed(std::string_view text) {
  const char* space = " \t\r\n\v\f";
  std::size_t begin = text.find_first_not_of(space);
  if (begin == std::string_view::npos) return {};
  std::size_t end = text.find_last_not_of(space);
  return std::string(text.substr(begin, end - begin + 1));
}

std::chrono::milliseconds tailscaleTimeout(const platform::EnvLookup& env) {
  if (auto ms = env("BRISEL_TAILSCALE_TIMEOUT_MS")) {
    long value = 0;
    auto [end, ec] = std::from_chars(ms->data(), ms->data() + ms->size(), value);
    if (ec == std::errc() && end == ms->data() + ms->size() && value > 0) return std::chrono::milliseconds(value);
  }
  return std::chrono::milliseconds(5000);
}

}  // namespace

std::optional<std::string> tailnetAddressInOutput(const std::string& out) {
  std::string_view rest = out;
  while (!rest.empty()) {
    std::size_t newline = rest.find('\n');
    std::string_view line = rest.substr(0, newline);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    std::string candidate = trimmed(line);
    if (isTailnetAddress(candidate)) return candidate;
    if (newline == std::string_view::npos) break;
    rest.remove_prefix(newline + 1);
  }
  return std::nullopt;
}

SystemIdentity readSystemIdentity(const IdentitySources& sources) {
  SystemIdentity identity;
  std::optional<std::string> user = sources.env("USER");
  if (!user) user = sources.env("USERNAME");
  if (user) identity.osUser = trimmed(*user);

  CommandOutput tailscale = sources.tailscaleIp4();
  if (tailscale.started && tailscale.succeeded) {
    if (auto found = tailnetAddressInOutput(tailscale.out)) {
      identity.tailscaleIp = *found;
      return identity;
    }
  }
  if (auto addresses = sources.interfaceAddresses()) {
    for (const std::string& a : *addresses) {
      if (isTailnetAddress(a)) {
        identity.tailscaleIp = a;
        break;
      }
    }
  }
  return identity;
}

SystemIdentity readSystemIdentity() {
  IdentitySources sources;
  sources.env = platform::processEnv;
  sources.tailscaleIp4 = [] {
    return runForOutput("tailscale", {"ip", "-4"}, tailscaleTimeout(platform::processEnv));
  };
  sources.interfaceAddresses = interfaceAddresses;
  return readSystemIdentity(sources);
}

}  // namespace brisel::network
