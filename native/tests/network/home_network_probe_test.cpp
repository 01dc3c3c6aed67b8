// The real network_probe (through brisel-cli) in a home network made of namespaces: a client,
// a router doing NAT with nftables (and a UPnP gateway), an ISP box (a second NAT for double
// NAT), and an "internet" with three STUN servers. Each case builds its own network with names
// unique to this process and tears it down.
#include <gtest/gtest.h>

#include "native/tests/support/portable.hpp"

#include <unistd.h>

#include <filesystem>
#include <ostream>
#include <string>

namespace fs = std::filesystem;
using brisel::testsupport::runCommandLine;

namespace {

const std::string kScript = BRISEL_SOURCE_DIR "/tests/netns/home-network.sh";

struct Row {
  const char* mode;
  const char* report;  // the whole answer, members in order
};

// Test names and failure messages name the mode, not the bytes of the row.
void PrintTo(const Row& row, std::ostream* os) { *os << row.mode; }

class HomeNetworkProbe : public ::testing::TestWithParam<Row> {
 protected:
  void SetUp() override {
    if (geteuid() != 0 || runCommandLine("command -v turnserver miniupnpd nft >/dev/null").exitCode != 0)
      GTEST_SKIP() << "building namespaces needs root, coturn, miniupnpd and nftables";
    work_ = brisel::testsupport::makeTempFolder("brisel-homenet");
    env_ = "NS_PREFIX=bn" + std::to_string(getpid()) + "- WORKDIR=" + work_.string() + " ";
  }
  void TearDown() override {
    if (work_.empty()) return;
    runCommandLine(env_ + kScript + " down");
    fs::remove_all(work_);
  }
  fs::path work_;
  std::string env_;
};

TEST_P(HomeNetworkProbe, Report) {
  brisel::testsupport::CommandRun up = runCommandLine(env_ + kScript + " up " + GetParam().mode + " 2>&1");
  ASSERT_EQ(up.exitCode, 0) << up.output;
  std::string client = up.output.substr(0, up.output.find('\n'));
  brisel::testsupport::CommandRun probe = runCommandLine(
      "ip netns exec " + client +
      " env BRISEL_STUN_SERVERS=198.51.100.1:19302,198.51.100.2:19302,198.51.100.3:443 " BRISEL_CLI_PATH
      " invoke network_probe 2>&1");
  EXPECT_EQ(probe.exitCode, 0);
  EXPECT_EQ(probe.output, std::string(GetParam().report) + "\n");
}

INSTANTIATE_TEST_SUITE_P(
    Modes, HomeNetworkProbe,
    ::testing::Values(
        Row{"open",
            R"({"online":true,"local_ips":["11.22.33.130","2001:db8:77::10"],"public_ip":"11.22.33.130",)"
            R"("nat_type":"open","cgnat":false,"double_nat":false,"upnp":false,"can_host":true,"host_ready":true,)"
            R"("needs_port_forward":false,"rating":5,"blockers":[],)"
            R"("summary":"Wide open — you can host with zero setup.","advice":[]})"},
        Row{"cone",
            R"({"online":true,"local_ips":["192.168.77.10","2001:db8:77::10"],"public_ip":"11.22.33.2",)"
            R"("nat_type":"cone","cgnat":false,"double_nat":false,"upnp":true,"can_host":true,"host_ready":true,)"
            R"("needs_port_forward":false,"rating":5,"blockers":[],)"
            R"("summary":"You can host — UPnP is on, so Brisel can open the port for you.",)"
            R"("advice":["Good to host — no action needed."]})"},
        Row{"cone_noupnp",
            R"({"online":true,"local_ips":["192.168.77.10","2001:db8:77::10"],"public_ip":"11.22.33.2",)"
            R"("nat_type":"cone","cgnat":false,"double_nat":false,"upnp":false,"can_host":true,"host_ready":false,)"
            R"("needs_port_forward":true,"rating":4,"blockers":["port_forward"],)"
            R"("summary":"You can host — you'll need to forward one port on your router.",)"
            R"("advice":["UPnP is off. To host, forward Brisel's port on your router, or turn on UPnP."]})"},
        Row{"symmetric",
            R"({"online":true,"local_ips":["192.168.77.10","2001:db8:77::10"],"public_ip":"11.22.33.2",)"
            R"("nat_type":"symmetric","cgnat":false,"double_nat":false,"upnp":false,"can_host":false,)"
            R"("host_ready":false,"needs_port_forward":false,"rating":1,"blockers":["symmetric"],)"
            R"("summary":"Symmetric NAT. You should JOIN, not host.",)"
            R"("advice":["Symmetric NAT rejects incoming P2P. Have your friend host and you Join; if you both have it, direct P2P won't work."]})"},
        Row{"double",
            R"({"online":true,"local_ips":["192.168.77.10","2001:db8:77::10"],"public_ip":"11.22.33.1",)"
            R"("nat_type":"cone","cgnat":false,"double_nat":true,"upnp":true,"can_host":true,"host_ready":false,)"
            R"("needs_port_forward":false,"rating":3,"blockers":["double_nat"],)"
            R"("summary":"Double NAT (two routers). Hostable, but needs a port opened or bridge mode.",)"
            R"("advice":["Two routers are chained. In your router app, put the upstream box in bridge mode (or forward the port on both) — or just let your friend host."]})"},
        Row{"cgnat",
            R"({"online":true,"local_ips":["192.168.77.10","2001:db8:77::10"],"public_ip":"100.64.0.2",)"
            R"("nat_type":"cone","cgnat":true,"double_nat":false,"upnp":false,"can_host":false,"host_ready":false,)"
            R"("needs_port_forward":false,"rating":1,"blockers":["cgnat"],)"
            R"("summary":"Your ISP shares your address (CGNAT). You can't host — have your friend host.",)"
            R"("advice":["CGNAT can't be port-forwarded. Ask your ISP for a public/bridged IP, or let the friend with a normal connection host."]})"},
        Row{"offline",
            R"({"online":false,"local_ips":["192.168.77.10","2001:db8:77::10"],"public_ip":null,)"
            R"("nat_type":"unknown","cgnat":false,"double_nat":false,"upnp":false,"can_host":false,)"
            R"("host_ready":false,"needs_port_forward":false,"rating":0,"blockers":[],)"
            R"("summary":"Couldn't reach any STUN server — check your internet connection.",)"
            R"("advice":["Make sure you're online, then run the check again."]})"}),
    [](const ::testing::TestParamInfo<Row>& info) { return std::string(info.param.mode); });

}  // namespace
