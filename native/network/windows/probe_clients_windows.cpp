// The Windows STUN client. No MinGW build of the ICE library exists here: STUN uses the small
// codec of stun_codec.hpp over a Winsock socket. (The gateway search is shared: upnp_gateway.cpp.)
#include "native/network/stun_client.hpp"
#include "native/network/stun_codec.hpp"
#include "native/network/endpoint_address.hpp"

#include <winsock2.h>
#include <ws2tcpip.h>

#include <chrono>
#include <cstring>
#include <random>

namespace brisel::network {
namespace {

using Clock = std::chrono::steady_clock;

struct Winsock {
  Winsock() { ok = WSAStartup(MAKEWORD(2, 2), &data) == 0; }
  ~Winsock() {
    if (ok) WSACleanup();
  }
  WSADATA data{};
  bool ok = false;
};

std::optional<MappedAddress> binding(SOCKET s, const sockaddr_in& server, const StunTiming& timing) {
  static std::mt19937 random{std::random_device{}()};
  TransactionId id;
  for (uint8_t& b : id) b = static_cast<uint8_t>(random());
  std::vector<uint8_t> request = bindingRequest(id);
  const auto end = Clock::now() + timing.total;
  auto nextSend = Clock::now();
  while (true) {
    auto now = Clock::now();
    if (now >= end) return std::nullopt;
    if (now >= nextSend) {
      if (sendto(s, reinterpret_cast<const char*>(request.data()), static_cast<int>(request.size()), 0,
                 reinterpret_cast<const sockaddr*>(&server), sizeof server) == SOCKET_ERROR)
        return std::nullopt;
      nextSend = now + timing.retransmit;
    }
    auto wait = std::chrono::ceil<std::chrono::milliseconds>(std::min(end, nextSend) - Clock::now()).count();
    WSAPOLLFD p{s, POLLRDNORM, 0};
    if (WSAPoll(&p, 1, static_cast<INT>(wait < 0 ? 0 : wait)) <= 0) continue;
    uint8_t buffer[1500];
    sockaddr_in from{};
    int fromLen = sizeof from;
    int got = recvfrom(s, reinterpret_cast<char*>(buffer), sizeof buffer, 0, reinterpret_cast<sockaddr*>(&from), &fromLen);
    if (got <= 0) continue;  // includes the ICMP "port unreachable" reported as WSAECONNRESET
    if (from.sin_family != AF_INET || from.sin_addr.s_addr != server.sin_addr.s_addr || from.sin_port != server.sin_port)
      continue;
    if (auto mapped = mappedAddressOf(buffer, static_cast<std::size_t>(got), id)) return MappedAddress{mapped->ip, mapped->port};
  }
}

}  // namespace

std::vector<MappedAddress> queryStunServers(const std::vector<std::string>& endpoints, const StunTiming& timing) {
  std::vector<MappedAddress> answers;
  Winsock winsock;
  if (!winsock.ok) return answers;
  SOCKET s = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
  if (s == INVALID_SOCKET) return answers;
  sockaddr_in any{};
  any.sin_family = AF_INET;
  any.sin_addr.s_addr = htonl(INADDR_ANY);
  if (bind(s, reinterpret_cast<sockaddr*>(&any), sizeof any) == 0) {
    DWORD receiveTimeoutMs = 3000;
    (void)setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&receiveTimeoutMs), sizeof receiveTimeoutMs);
    for (const std::string& endpoint : endpoints) {
      std::optional<sockaddr_in> server = firstIpv4(endpoint);
      if (!server) continue;
      if (auto mapped = binding(s, *server, timing)) answers.push_back(*mapped);
    }
  }
  closesocket(s);
  return answers;
}

}  // namespace brisel::network
