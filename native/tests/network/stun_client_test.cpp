// The STUN client against fixture servers on loopback that answer what a real server never
// would: truncated, not STUN, from another address, for another transaction, or only to a
// retransmitted request.
#include "native/network/stun_client.hpp"
#include "native/network/stun_codec.hpp"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stun/stunagent.h>
#include <stun/usages/bind.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace brisel::network {
namespace {

using namespace std::chrono_literals;
using Bytes = std::vector<uint8_t>;

int boundSocket(int family) {
  int fd = ::socket(family, SOCK_DGRAM, 0);
  if (family == AF_INET) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
  } else {
    sockaddr_in6 a{};
    a.sin6_family = AF_INET6;
    a.sin6_addr = in6addr_loopback;
    ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
  }
  return fd;
}

unsigned portOf(int fd) {
  sockaddr_storage a{};
  socklen_t len = sizeof a;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
  return a.ss_family == AF_INET ? ntohs(reinterpret_cast<sockaddr_in&>(a).sin_port)
                                : ntohs(reinterpret_cast<sockaddr_in6&>(a).sin6_port);
}

// A success answer to `request` carrying `ip:port` as the mapped address.
Bytes bindingAnswer(const Bytes& request, const char* ip, unsigned port) {
  StunAgent agent;
  static const uint16_t known[] = {STUN_ATTRIBUTE_XOR_MAPPED_ADDRESS, STUN_ATTRIBUTE_FINGERPRINT, 0};
  stun_agent_init(&agent, known, STUN_COMPATIBILITY_RFC5389, (StunAgentUsageFlags)0);
  StunMessage req;
  if (stun_agent_validate(&agent, &req, request.data(), request.size(), nullptr, nullptr) != STUN_VALIDATION_SUCCESS)
    return {};
  uint8_t out[STUN_MAX_MESSAGE_SIZE];
  StunMessage answer;
  stun_agent_init_response(&agent, &answer, out, sizeof out, &req);
  sockaddr_in mapped{};
  mapped.sin_family = AF_INET;
  mapped.sin_port = htons(static_cast<uint16_t>(port));
  inet_pton(AF_INET, ip, &mapped.sin_addr);
  stun_message_append_xor_addr(&answer, STUN_ATTRIBUTE_XOR_MAPPED_ADDRESS, reinterpret_cast<sockaddr_storage*>(&mapped),
                               sizeof mapped);
  size_t len = stun_agent_finish_message(&agent, &answer, nullptr, 0);
  return Bytes(out, out + len);
}

// A loopback UDP server whose `reply` decides what goes back for the n-th request (from this
// socket, or from a second socket of its own).
class FixtureServer {
 public:
  struct Send {
    Bytes bytes;
    bool fromOtherSocket = false;
  };
  using Reply = std::function<std::vector<Send>(int n, const Bytes& request)>;

  FixtureServer(int family, Reply reply) : fd_(boundSocket(family)), other_(boundSocket(family)), reply_(std::move(reply)) {
    thread_ = std::thread([this] { serve(); });
  }
  ~FixtureServer() {
    stop_ = true;
    thread_.join();
    ::close(fd_);
    ::close(other_);
  }
  std::string endpoint(bool v6 = false) const {
    return (v6 ? "[::1]:" : "127.0.0.1:") + std::to_string(portOf(fd_));
  }
  int requests() const { return requests_; }
  std::vector<unsigned> sourcePorts() {
    std::lock_guard lock(mutex_);
    return sourcePorts_;
  }

 private:
  void serve() {
    while (!stop_) {
      pollfd p{fd_, POLLIN, 0};
      if (::poll(&p, 1, 20) <= 0) continue;
      uint8_t buf[2048];
      sockaddr_storage from{};
      socklen_t len = sizeof from;
      ssize_t got = ::recvfrom(fd_, buf, sizeof buf, 0, reinterpret_cast<sockaddr*>(&from), &len);
      if (got <= 0) continue;
      {
        std::lock_guard lock(mutex_);
        sourcePorts_.push_back(from.ss_family == AF_INET ? ntohs(reinterpret_cast<sockaddr_in&>(from).sin_port) : 0);
      }
      int n = ++requests_;
      for (const Send& s : reply_(n, Bytes(buf, buf + got)))
        ::sendto(s.fromOtherSocket ? other_ : fd_, s.bytes.data(), s.bytes.size(), 0, reinterpret_cast<sockaddr*>(&from),
                 len);
    }
  }
  int fd_, other_;
  Reply reply_;
  std::atomic<bool> stop_{false};
  std::atomic<int> requests_{0};
  std::mutex mutex_;
  std::vector<unsigned> sourcePorts_;
  std::thread thread_;
};

FixtureServer::Reply answering(const char* ip, unsigned port) {
  return [=](int, const Bytes& request) { return std::vector<FixtureServer::Send>{{bindingAnswer(request, ip, port)}}; };
}

const StunTiming kShort{400ms, 100ms};

TEST(StunClient, OneSocketForAllServersAnswersInOrder) {
  FixtureServer a(AF_INET, answering("11.22.33.2", 50000));
  FixtureServer b(AF_INET, answering("11.22.33.2", 50001));
  FixtureServer c(AF_INET, answering("11.22.33.3", 50002));
  std::vector<MappedAddress> got = queryStunServers({a.endpoint(), b.endpoint(), c.endpoint()}, kShort);
  ASSERT_EQ(got.size(), 3u);
  EXPECT_EQ(got[0].ip + ":" + std::to_string(got[0].port), "11.22.33.2:50000");
  EXPECT_EQ(got[1].ip + ":" + std::to_string(got[1].port), "11.22.33.2:50001");
  EXPECT_EQ(got[2].ip + ":" + std::to_string(got[2].port), "11.22.33.3:50002");
  ASSERT_EQ(a.sourcePorts().size(), 1u);
  EXPECT_EQ(a.sourcePorts(), b.sourcePorts());
  EXPECT_EQ(a.sourcePorts(), c.sourcePorts());
}

TEST(StunClient, BadAnswersAreIgnoredUntilAValidOne) {
  struct Case {
    const char* name;
    std::function<Bytes(const Bytes& valid)> bad;
    bool fromOtherSocket;
  };
  const std::vector<Case> cases = {
      {"truncated", [](const Bytes& v) { return Bytes(v.begin(), v.begin() + 26); }, false},
      {"header only", [](const Bytes& v) { return Bytes(v.begin(), v.begin() + 20); }, false},
      {"not STUN", [](const Bytes&) { return Bytes{'h', 'e', 'l', 'l', 'o', '\n'}; }, false},
      {"another transaction",
       [](const Bytes& v) {
         Bytes b = v;
         b[19] ^= 0x5a;
         return b;
       },
       false},
      {"from another address", [](const Bytes& v) { return v; }, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // First the bad answer (carrying another port), then, for the retransmitted request, the good one.
    FixtureServer server(AF_INET, [&](int n, const Bytes& request) {
      std::vector<FixtureServer::Send> out{{c.bad(bindingAnswer(request, "11.22.33.9", 1111)), c.fromOtherSocket}};
      if (n >= 2) out.push_back({bindingAnswer(request, "11.22.33.2", 50000)});
      return out;
    });
    std::vector<MappedAddress> got = queryStunServers({server.endpoint()}, {2000ms, 100ms});
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].ip + ":" + std::to_string(got[0].port), "11.22.33.2:50000");

    // Only bad answers: the server counts as not answering, and the request was sent again.
    FixtureServer bad(AF_INET, [&](int, const Bytes& request) {
      return std::vector<FixtureServer::Send>{{c.bad(bindingAnswer(request, "11.22.33.9", 1111)), c.fromOtherSocket}};
    });
    EXPECT_TRUE(queryStunServers({bad.endpoint()}, kShort).empty());
    EXPECT_GE(bad.requests(), 2);
  }
}

TEST(StunClient, SilentMalformedAndIpv6OnlyServersAreSkipped) {
  FixtureServer silent(AF_INET, [](int, const Bytes&) { return std::vector<FixtureServer::Send>{}; });
  FixtureServer v6(AF_INET6, answering("11.22.33.6", 6666));
  FixtureServer last(AF_INET, answering("11.22.33.2", 50000));
  auto started = std::chrono::steady_clock::now();
  std::vector<MappedAddress> got =
      queryStunServers({silent.endpoint(), v6.endpoint(true), "missing-port", last.endpoint()},
                       kShort);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].ip + ":" + std::to_string(got[0].port), "11.22.33.2:50000");
  EXPECT_EQ(v6.requests(), 0);
  // The silent server got the request and its retransmissions until its time-out.
  EXPECT_GE(silent.requests(), 3);
  EXPECT_GE(std::chrono::steady_clock::now() - started, 400ms);
}

// The codec of the build without the library asks in a form the library accepts, and reads
// what the library answers.
TEST(StunClient, CodecAndLibraryAgree) {
  const TransactionId id = {9, 8, 7, 6, 5, 4, 3, 2, 1, 0, 1, 2};
  Bytes answer = bindingAnswer(bindingRequest(id), "11.22.33.2", 50000);
  ASSERT_FALSE(answer.empty());
  auto mapped = mappedAddressOf(answer.data(), answer.size(), id);
  ASSERT_TRUE(mapped.has_value());
  EXPECT_EQ(mapped->ip + ":" + std::to_string(mapped->port), "11.22.33.2:50000");
}

}  // namespace
}  // namespace brisel::network
