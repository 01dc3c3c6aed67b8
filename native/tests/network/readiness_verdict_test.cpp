// The readiness verdict over every row of the outcome table, the offline record, and how the
// measured members come from the STUN answers and the gateway.
#include "native/network/network_probe.hpp"
#include "native/network/network_report.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace brisel::network {
namespace {

using Strings = std::vector<std::string>;

struct Row {
  const char* situation;
  std::string natType;
  bool cgnat, doubleNat, upnp;
  bool canHost, hostReady, needsPortForward;
  int rating;
  Strings blockers;
  std::string summary;
  Strings advice;
};

const std::string kCgnatSummary = "Your ISP shares your address (CGNAT). You can't host — have your friend host.";
const std::string kSymmetricSummary = "Symmetric NAT. You should JOIN, not host.";
const std::string kOpenSummary = "Wide open — you can host with zero setup.";
const std::string kDoubleSummary = "Double NAT (two routers). Hostable, but needs a port opened or bridge mode.";
const std::string kCgnatAdvice =
    "CGNAT can't be port-forwarded. Ask your ISP for a public/bridged IP, or let the friend with a normal connection "
    "host.";
const std::string kSymmetricAdvice =
    "Symmetric NAT rejects incoming P2P. Have your friend host and you Join; if you both have it, direct P2P won't "
    "work.";
const std::string kDoubleAdvice =
    "Two routers are chained. In your router app, put the upstream box in bridge mode (or forward the port on both) — "
    "or just let your friend host.";
const std::string kForwardAdvice = "UPnP is off. To host, forward Brisel's port on your router, or turn on UPnP.";
const std::string kGoodAdvice = "Good to host — no action needed.";

TEST(ReadinessVerdict, EveryOutcomeRow) {
  const std::vector<Row> rows = {
      {"cgnat, cone", "cone", true, false, true, false, false, false, 1, {"cgnat"}, kCgnatSummary, {kCgnatAdvice}},
      {"cgnat, symmetric, double NAT", "symmetric", true, true, false, false, false, false, 1,
       {"cgnat", "symmetric", "double_nat"}, kCgnatSummary, {kCgnatAdvice, kSymmetricAdvice, kDoubleAdvice}},
      {"cgnat, open", "open", true, false, false, false, false, false, 1, {"cgnat"}, kCgnatSummary, {kCgnatAdvice}},
      {"symmetric", "symmetric", false, false, true, false, false, false, 1, {"symmetric"}, kSymmetricSummary,
       {kSymmetricAdvice}},
      {"symmetric, double NAT", "symmetric", false, true, true, false, false, false, 1, {"symmetric", "double_nat"},
       kSymmetricSummary, {kSymmetricAdvice, kDoubleAdvice}},
      {"open", "open", false, false, false, true, true, false, 5, {}, kOpenSummary, {}},
      {"open, UPnP", "open", false, false, true, true, true, false, 5, {}, kOpenSummary, {kGoodAdvice}},
      {"open, double NAT", "open", false, true, false, true, false, false, 3, {"double_nat"}, kOpenSummary,
       {kDoubleAdvice}},
      {"cone, UPnP", "cone", false, false, true, true, true, false, 5, {},
       "You can host — UPnP is on, so Brisel can open the port for you.", {kGoodAdvice}},
      {"cone, no UPnP", "cone", false, false, false, true, false, true, 4, {"port_forward"},
       "You can host — you'll need to forward one port on your router.", {kForwardAdvice}},
      {"cone, UPnP, double NAT", "cone", false, true, true, true, false, false, 3, {"double_nat"}, kDoubleSummary,
       {kDoubleAdvice}},
      {"cone, no UPnP, double NAT", "cone", false, true, false, true, false, true, 2, {"double_nat", "port_forward"},
       kDoubleSummary, {kDoubleAdvice, kForwardAdvice}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.situation);
    NetworkReport r;
    r.online = true;
    r.publicIp = "11.22.33.2";
    r.natType = row.natType;
    r.cgnat = row.cgnat;
    r.doubleNat = row.doubleNat;
    r.upnp = row.upnp;
    deriveVerdict(r);
    EXPECT_EQ(r.canHost, row.canHost);
    EXPECT_EQ(r.hostReady, row.hostReady);
    EXPECT_EQ(r.needsPortForward, row.needsPortForward);
    EXPECT_EQ(r.rating, row.rating);
    EXPECT_EQ(r.blockers, row.blockers);
    EXPECT_EQ(r.summary, row.summary);
    EXPECT_EQ(r.advice, row.advice);
  }
}

TEST(ReadinessVerdict, OfflineRecordInMemberOrder) {
  NetworkReport r = reportFrom({"192.168.77.10", "fe80::1"}, {}, [] {
    ADD_FAILURE() << "an offline probe makes no gateway search";
    return GatewayAnswer{true, "11.22.33.2"};
  });
  EXPECT_EQ(toJson(r).dump(),
            R"({"online":false,"local_ips":["192.168.77.10","fe80::1"],"public_ip":null,"nat_type":"unknown",)"
            R"("cgnat":false,"double_nat":false,"upnp":false,"can_host":false,"host_ready":false,)"
            R"("needs_port_forward":false,"rating":0,"blockers":[],)"
            R"("summary":"Couldn't reach any STUN server — check your internet connection.",)"
            R"("advice":["Make sure you're online, then run the check again."]})");
}

struct Measured {
  const char* situation;
  Strings localIps;
  std::vector<MappedAddress> answers;
  GatewayAnswer gateway;
  std::string natType;
  bool cgnat, upnp, doubleNat;
};

TEST(ProbeMeasurements, NatTypeCgnatAndDoubleNatFromAnswersAndGateway) {
  const std::vector<Measured> cases = {
      {"one answer is never symmetric", {"192.168.1.5"}, {{"11.22.33.2", 50000}}, {}, "cone", false, false, false},
      {"two ports differ", {"192.168.1.5"}, {{"11.22.33.2", 50000}, {"11.22.33.2", 50001}}, {}, "symmetric", false,
       false, false},
      {"three answers, one port", {"192.168.1.5"},
       {{"11.22.33.2", 50000}, {"11.22.33.2", 50000}, {"11.22.33.2", 50000}}, {}, "cone", false, false, false},
      {"only the last port differs", {"192.168.1.5"},
       {{"11.22.33.2", 50000}, {"11.22.33.2", 50000}, {"11.22.33.2", 40000}}, {}, "symmetric", false, false, false},
      {"our own public address, ports differ", {"10.0.0.2", "11.22.33.130"},
       {{"11.22.33.130", 50000}, {"11.22.33.130", 50001}}, {}, "open", false, false, false},
      {"first answer in 100.64/10", {"192.168.1.5"}, {{"100.64.0.2", 4000}}, {}, "cone", true, false, false},
      {"first answer at 100.128 is outside", {"192.168.1.5"}, {{"100.128.0.2", 4000}}, {}, "cone", false, false,
       false},
      {"gateway without an address", {"192.168.1.5"}, {{"11.22.33.2", 4000}}, {true, std::nullopt}, "cone", false,
       true, false},
      {"gateway sees the same address", {"192.168.1.5"}, {{"11.22.33.2", 4000}}, {true, "11.22.33.2"}, "cone", false,
       true, false},
      {"gateway sees another public address", {"192.168.1.5"}, {{"11.22.33.2", 4000}}, {true, "11.22.44.2"}, "cone",
       false, true, true},
      {"gateway behind a private address", {"192.168.1.5"}, {{"11.22.33.2", 4000}}, {true, "192.168.1.2"}, "cone",
       false, true, true},
      {"gateway in 100.64/10 is double NAT, not CGNAT", {"192.168.1.5"}, {{"11.22.33.2", 4000}},
       {true, "100.100.0.2"}, "cone", false, true, true},
      {"gateway in 172.31", {"192.168.1.5"}, {{"11.22.33.2", 4000}}, {true, "172.31.0.1"}, "cone", false, true, true},
  };
  for (const Measured& c : cases) {
    SCOPED_TRACE(c.situation);
    NetworkReport r = reportFrom(c.localIps, c.answers, [&] { return c.gateway; });
    EXPECT_TRUE(r.online);
    EXPECT_EQ(r.publicIp, c.answers.front().ip);
    EXPECT_EQ(r.natType, c.natType);
    EXPECT_EQ(r.cgnat, c.cgnat);
    EXPECT_EQ(r.upnp, c.upnp);
    EXPECT_EQ(r.doubleNat, c.doubleNat);
  }
}

}  // namespace
}  // namespace brisel::network
