// system_identity's rules on its three sources: the user variables, the tailscale output and the
// interface list.
#include "native/network/system_identity.hpp"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace brisel::network {
namespace {

using Env = std::map<std::string, std::string>;

struct Case {
  const char* name;
  Env env;
  CommandOutput tailscale;
  std::optional<std::vector<std::string>> interfaces;
  std::string osUser, tailscaleIp;
};

TEST(SystemIdentity, Sources) {
  const std::vector<std::string> noTailnet = {"192.168.1.5", "fe80::1"};
  const std::vector<Case> cases = {
      {"USER trimmed", {{"USER", "  dev  "}, {"USERNAME", "other"}}, {true, true, "100.101.1.2\n"}, noTailnet, "dev",
       "100.101.1.2"},
      {"empty USER wins over USERNAME", {{"USER", ""}, {"USERNAME", "other"}}, {}, noTailnet, "", ""},
      {"USERNAME when USER is unset", {{"USERNAME", "\tpat\n"}}, {}, noTailnet, "pat", ""},
      {"neither", {}, {}, noTailnet, "", ""},
      {"carriage return before the line feed", {}, {true, true, "100.64.0.7\r\n"}, noTailnet, "", "100.64.0.7"},
      {"first matching line, trimmed", {}, {true, true, "fd7a:115c::1\n  100.127.9.9  \r\n100.64.0.1\n"}, noTailnet, "",
       "100.127.9.9"},
      {"last line without line feed", {}, {true, true, "\n\n100.100.100.100"}, noTailnet, "", "100.100.100.100"},
      {"two carriage returns leave one to trim", {}, {true, true, "100.64.0.8\r\r\n"}, noTailnet, "", "100.64.0.8"},
      {"no match: interface list", {}, {true, true, "100.128.0.1\n192.168.1.5\n"},
       std::vector<std::string>{"192.168.1.5", "100.64.3.4", "100.65.0.1"}, "", "100.64.3.4"},
      {"failing exit: interface list even with an address printed", {}, {true, false, "100.64.0.9\n"},
       std::vector<std::string>{"10.0.0.2", "100.99.0.1"}, "", "100.99.0.1"},
      {"not started: interface list", {}, {false, false, ""}, std::vector<std::string>{"100.120.1.1"}, "",
       "100.120.1.1"},
      {"nothing anywhere", {}, {true, true, "\n"}, noTailnet, "", ""},
      {"unreadable interface list", {}, {false, false, ""}, std::nullopt, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    IdentitySources sources;
    sources.env = [&](const char* name) -> std::optional<std::string> {
      auto it = c.env.find(name);
      if (it == c.env.end()) return std::nullopt;
      return it->second;
    };
    sources.tailscaleIp4 = [&] { return c.tailscale; };
    sources.interfaceAddresses = [&] { return c.interfaces; };
    SystemIdentity id = readSystemIdentity(sources);
    EXPECT_EQ(id.osUser, c.osUser);
    EXPECT_EQ(id.tailscaleIp, c.tailscaleIp);
  }
}

}  // namespace
}  // namespace brisel::network
