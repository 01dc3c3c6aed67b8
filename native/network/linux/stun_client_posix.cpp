#include "native/network/stun_client.hpp"
#include "native/network/endpoint_address.hpp"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stun/stunagent.h>
#include <stun/usages/bind.h>

#include <chrono>
#include <cstring>
#include <optional>

namespace brisel::network {
namespace {

using Clock = std::chrono::steady_clock;

class UdpSocket {
 public:
  UdpSocket() : fd_(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0)) {}
  ~UdpSocket() {
    if (fd_ >= 0) ::close(fd_);
  }
  UdpSocket(const UdpSocket&) = delete;
  UdpSocket& operator=(const UdpSocket&) = delete;
  int fd() const { return fd_; }

 private:
  int fd_;
};

std::optional<MappedAddress> mappedOf(const sockaddr_storage& addr) {
  char text[INET6_ADDRSTRLEN] = {};
  if (addr.ss_family == AF_INET) {
    auto& in = reinterpret_cast<const sockaddr_in&>(addr);
    if (!inet_ntop(AF_INET, &in.sin_addr, text, sizeof text)) return std::nullopt;
    return MappedAddress{text, ntohs(in.sin_port)};
  }
  if (addr.ss_family == AF_INET6) {
    auto& in6 = reinterpret_cast<const sockaddr_in6&>(addr);
    if (!inet_ntop(AF_INET6, &in6.sin6_addr, text, sizeof text)) return std::nullopt;
    return MappedAddress{text, ntohs(in6.sin6_port)};
  }
  return std::nullopt;
}

// One binding transaction: the request is sent again every `retransmit` until a valid answer
// from `server` arrives or `total` has passed.
std::optional<MappedAddress> bindingRequest(int fd, const sockaddr_in& server, const StunTiming& timing) {
  StunAgent agent;
  static const uint16_t known[] = {STUN_ATTRIBUTE_MAPPED_ADDRESS, STUN_ATTRIBUTE_XOR_MAPPED_ADDRESS,
                                   STUN_ATTRIBUTE_SOFTWARE, STUN_ATTRIBUTE_FINGERPRINT, 0};
  stun_agent_init(&agent, known, STUN_COMPATIBILITY_RFC5389, (StunAgentUsageFlags)0);
  StunMessage request;
  uint8_t requestBytes[STUN_MAX_MESSAGE_SIZE];
  size_t requestLen = stun_usage_bind_create(&agent, &request, requestBytes, sizeof requestBytes);
  if (requestLen == 0) return std::nullopt;

  const auto end = Clock::now() + timing.total;
  auto nextSend = Clock::now();
  while (true) {
    auto now = Clock::now();
    if (now >= end) return std::nullopt;
    if (now >= nextSend) {
      if (::sendto(fd, requestBytes, requestLen, 0, reinterpret_cast<const sockaddr*>(&server), sizeof server) < 0)
        return std::nullopt;  // no route, no interface: this server cannot be reached
      nextSend = now + timing.retransmit;
    }
    auto wait = std::min(end, nextSend) - Clock::now();
    int waitMs = static_cast<int>(std::max<long long>(0, std::chrono::ceil<std::chrono::milliseconds>(wait).count()));
    pollfd p{fd, POLLIN, 0};
    int ready = ::poll(&p, 1, waitMs);
    if (ready <= 0) continue;
    uint8_t buffer[STUN_MAX_MESSAGE_SIZE];
    sockaddr_in from{};
    socklen_t fromLen = sizeof from;
    ssize_t got = ::recvfrom(fd, buffer, sizeof buffer, MSG_DONTWAIT, reinterpret_cast<sockaddr*>(&from), &fromLen);
    if (got <= 0) continue;
    if (fromLen != sizeof from || from.sin_family != AF_INET || from.sin_addr.s_addr != server.sin_addr.s_addr ||
        from.sin_port != server.sin_port)
      continue;  // only the server asked may answer
    StunMessage answer;
    if (stun_agent_validate(&agent, &answer, buffer, static_cast<size_t>(got), nullptr, nullptr) !=
        STUN_VALIDATION_SUCCESS)
      continue;  // truncated, not STUN, or another transaction
    sockaddr_storage mapped{};
    socklen_t mappedLen = sizeof mapped;
    sockaddr_storage alternate{};
    socklen_t alternateLen = sizeof alternate;
    if (stun_usage_bind_process(&answer, reinterpret_cast<sockaddr*>(&mapped), &mappedLen,
                                reinterpret_cast<sockaddr*>(&alternate), &alternateLen) != STUN_USAGE_BIND_RETURN_SUCCESS)
      continue;
    if (auto result = mappedOf(mapped)) return result;
  }
}

}  // namespace

std::vector<MappedAddress> queryStunServers(const std::vector<std::string>& endpoints, const StunTiming& timing) {
  std::vector<MappedAddress> answers;
  UdpSocket socket;
  if (socket.fd() < 0) return answers;
  sockaddr_in any{};
  any.sin_family = AF_INET;
  any.sin_addr.s_addr = htonl(INADDR_ANY);
  any.sin_port = 0;
  if (::bind(socket.fd(), reinterpret_cast<sockaddr*>(&any), sizeof any) != 0) return answers;
  timeval receiveTimeout{3, 0};  // bounds any single read; the schedule itself is polled
  (void)::setsockopt(socket.fd(), SOL_SOCKET, SO_RCVTIMEO, &receiveTimeout, sizeof receiveTimeout);
  for (const std::string& endpoint : endpoints) {
    std::optional<sockaddr_in> server = firstIpv4(endpoint);
    if (!server) continue;
    if (auto mapped = bindingRequest(socket.fd(), *server, timing)) answers.push_back(*mapped);
  }
  return answers;
}

}  // namespace brisel::network
