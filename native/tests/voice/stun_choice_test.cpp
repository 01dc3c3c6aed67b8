// The STUN server a call hands to webrtcbin, chosen against a real coturn on loopback.
#include "native/voice/stun_choice.hpp"

#include "native/network/stun_client.hpp"
#include "native/tests/support/portable.hpp"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

extern char** environ;

namespace brisel::voice {
namespace {

using namespace std::chrono_literals;

// A loopback UDP port nobody holds once this returns.
unsigned freeUdpPort() {
  int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  socklen_t len = sizeof addr;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
  ::close(fd);
  return ntohs(addr.sin_port);
}

class StunChoice : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (brisel::testsupport::runCommandLine("command -v turnserver >/dev/null").exitCode != 0) return;
    folder_ = brisel::testsupport::makeTempFolder("brisel-stun-choice");
    port_ = freeUdpPort();
    std::vector<std::string> args{"turnserver", "-n", "--stun-only", "-L", "127.0.0.1", "-p", std::to_string(port_),
                                  "--no-cli", "--no-tls", "--no-dtls", "--no-rfc5780", "--simple-log",
                                  "--pidfile", (folder_ / "stun.pid").string(), "--log-file", (folder_ / "stun.log").string(),
                                  "--db", (folder_ / "stun.db").string()};
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    if (posix_spawnp(&pid_, "turnserver", nullptr, nullptr, argv.data(), environ) != 0) pid_ = 0;
    // Ready once it answers.
    auto deadline = std::chrono::steady_clock::now() + 10s;
    while (pid_ && std::chrono::steady_clock::now() < deadline)
      if (!network::queryStunServers({"127.0.0.1:" + std::to_string(port_)}, {200ms, 100ms}).empty()) return;
    stopServer();
  }
  static void TearDownTestSuite() { stopServer(); }
  static void stopServer() {
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      ::waitpid(pid_, nullptr, 0);
    }
    pid_ = 0;
    if (!folder_.empty()) std::filesystem::remove_all(folder_);
    folder_.clear();
  }
  void SetUp() override {
    if (pid_ == 0) GTEST_SKIP() << "needs coturn's turnserver answering on loopback";
  }
  static std::string server() { return "stun://127.0.0.1:" + std::to_string(port_); }

  static inline pid_t pid_ = 0;
  static inline unsigned port_ = 0;
  static inline std::filesystem::path folder_;
};

TEST_F(StunChoice, TakesTheFirstServerThatAnswers) {
  const std::string silent = "stun://127.0.0.1:" + std::to_string(freeUdpPort());
  struct Case {
    const char* what;
    std::vector<std::string> servers;
    std::string chosen;
  };
  const std::vector<Case> cases{
      {"the first answers", {server(), silent}, server()},
      {"a silent first is passed over", {silent, server()}, server()},
      {"two silent ones before it", {silent, silent, server()}, server()},
      {"none answers: the first", {silent, silent}, silent},
  };
  for (const Case& c : cases) {
    auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(reachableStunServer(c.servers, 400ms), c.chosen) << c.what;
    // All are asked at once: a silent server costs the wait once, not once per server.
    EXPECT_LT(std::chrono::steady_clock::now() - started, 1500ms) << c.what;
  }
}

TEST(StunChoiceWithoutServers, GivesNothing) { EXPECT_EQ(reachableStunServer({}, 400ms), std::nullopt); }

}  // namespace
}  // namespace brisel::voice
