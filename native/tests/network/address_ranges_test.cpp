// The tailnet test at its boundaries, the carrier-grade range and the private ranges of a
// gateway's external address, and the loopback filter of the interface list.
#include "native/network/address_ranges.hpp"
#include "native/network/interface_addresses.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace brisel::network {
namespace {

TEST(TailnetAddress, Boundaries) {
  const std::vector<std::pair<std::string, bool>> cases = {
      {"100.63.255.255", false}, {"100.64.0.1", true},   {"100.127.255.254", true}, {"100.128.0.1", false},
      {"100.64", true},          {"100.+64.0.1", true},  {"100.++64.0.1", false},   {"100.-64.0.1", false},
      {"100.200.1.1", false},    {"100.256.1.1", false}, {"100.1000.1.1", false},   {"100.64x.1.1", false},
      {"100.64.anything", true}, {"101.64.0.1", false},  {"+100.64.0.1", false},    {"0100.64.0.1", false},
      {"100..64", false},        {"100", false},         {"", false},               {" 100.64.0.1", false},
      {"100.", false},           {"100.064.0.1", true},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(isTailnetAddress(text), expected) << '"' << text << '"';
}

TEST(AddressRanges, CarrierGradeAndPrivate) {
  struct Case {
    std::string ip;
    bool cgnat, privateOrShared;
  };
  const std::vector<Case> cases = {
      {"100.64.0.0", true, true},    {"100.127.255.255", true, true}, {"100.63.0.1", false, false},
      {"100.128.0.1", false, false}, {"10.1.2.3", false, true},       {"127.0.0.1", false, true},
      {"169.254.9.9", false, true},  {"169.253.9.9", false, false},   {"172.15.0.1", false, false},
      {"172.16.0.1", false, true},   {"172.31.255.255", false, true}, {"172.32.0.1", false, false},
      {"192.168.0.1", false, true},  {"192.169.0.1", false, false},   {"11.22.33.2", false, false},
      {"2001:db8::1", false, false}, {"100.64.0", false, false},      {"", false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(isCarrierGradeNat(c.ip), c.cgnat) << c.ip;
    EXPECT_EQ(isPrivateOrSharedIpv4(c.ip), c.privateOrShared) << c.ip;
  }
}

TEST(InterfaceAddresses, LoopbackLeftOutOrderKept) {
  EXPECT_EQ(withoutLoopback({"127.0.0.1", "192.168.1.5", "::1", "127.8.9.1", "fe80::1", "2001:db8::127", "10.0.0.1"}),
            (std::vector<std::string>{"192.168.1.5", "fe80::1", "2001:db8::127", "10.0.0.1"}));
}

}  // namespace
}  // namespace brisel::network
