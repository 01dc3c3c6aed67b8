// system_identity through brisel-cli, with a stand-in `tailscale` program first on PATH: its
// output, its exit status, a hang bounded by the time-out, and a tailnet address on an interface
// of a namespace of the test's own.
#include <gtest/gtest.h>

#include "native/tests/support/portable.hpp"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using brisel::testsupport::runCommandLine;

namespace {

class SystemIdentityCli : public ::testing::Test {
 protected:
  void SetUp() override { dir_ = brisel::testsupport::makeTempFolder("brisel-identity"); }
  void TearDown() override { fs::remove_all(dir_); }

  void fakeTailscale(const std::string& body) {
    fs::path script = dir_ / "tailscale";
    std::ofstream(script) << "#!/bin/sh\n" << body << "\n";
    fs::permissions(script, fs::perms::owner_all);
  }
  // The answer line of one call; `prefix` wraps the program (e.g. a namespace of its own).
  std::string identity(const std::string& user, const std::string& prefix = "") {
    return runCommandLine(prefix + "env -i PATH=" + dir_.string() + ":/usr/bin:/bin " + user +
                          " BRISEL_TAILSCALE_TIMEOUT_MS=500 " BRISEL_CLI_PATH " invoke system_identity 2>&1")
        .output;
  }
  fs::path dir_;
};

TEST_F(SystemIdentityCli, TailscaleOutputAndExitStatus) {
  struct Case {
    const char* name;
    std::string script;
    std::string answer;
  };
  // The loopback-only namespace of the tests has no tailnet address to fall back on.
  const std::vector<Case> cases = {
      {"carriage returns", "printf 'fd7a:115c:a1e0::1\\r\\n100.101.102.103\\r\\n'",
       R"({"os_user":"dev","tailscale_ip":"100.101.102.103"})"},
      {"no matching line", "printf '100.128.0.1\\n10.0.0.1\\n'", R"({"os_user":"dev","tailscale_ip":""})"},
      {"failing exit", "echo 100.64.0.1; exit 1", R"({"os_user":"dev","tailscale_ip":""})"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fakeTailscale(c.script);
    EXPECT_EQ(identity("USER=' dev '"), c.answer + "\n");
  }
}

TEST_F(SystemIdentityCli, HangingTailscaleIsEnded) {
  fakeTailscale("echo 100.64.0.1; exec sleep 60");
  auto started = std::chrono::steady_clock::now();
  EXPECT_EQ(identity("USERNAME=pat"), R"({"os_user":"pat","tailscale_ip":""})" "\n");
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(20));
}

TEST_F(SystemIdentityCli, InterfaceAddressInTheTailnetRange) {
  if (runCommandLine("unshare -n true 2>/dev/null").exitCode != 0)
    GTEST_SKIP() << "no network namespace of its own can be made here (needs root)";
  fakeTailscale("exit 1");  // Tailscale stopped
  std::string answer = identity(
      "USER=dev", "unshare -n sh -c 'ip link set lo up && ip addr add 100.100.7.8/32 dev lo && exec \"$0\" \"$@\"' ");
  EXPECT_EQ(answer, R"({"os_user":"dev","tailscale_ip":"100.100.7.8"})" "\n");
}

}  // namespace
