#include "native/network/endpoint_address.hpp"

#ifndef _WIN32
#include <netdb.h>
#include <sys/socket.h>
#endif

#include <cstring>

namespace brisel::network {
namespace {

bool isPort(const std::string& text) {
  if (text.empty() || text.size() > 5) return false;
  unsigned value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + static_cast<unsigned>(c - '0');
  }
  return value >= 1 && value <= 65535;
}

// "host:port" or "[v6]:port" split at the last colon.
bool splitEndpoint(const std::string& endpoint, std::string& host, std::string& port) {
  std::size_t colon = endpoint.rfind(':');
  if (colon == std::string::npos || colon == 0 || colon + 1 == endpoint.size()) return false;
  host = endpoint.substr(0, colon);
  port = endpoint.substr(colon + 1);
  if (host.size() >= 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
  return !host.empty();
}

}  // namespace

std::optional<sockaddr_in> firstIpv4(const std::string& endpoint) {
  std::string host, port;
  if (!splitEndpoint(endpoint, host, port) || !isPort(port)) return std::nullopt;
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_DGRAM;
  hints.ai_flags = AI_NUMERICSERV;
  addrinfo* found = nullptr;
  if (getaddrinfo(host.c_str(), port.c_str(), &hints, &found) != 0) return std::nullopt;
  std::optional<sockaddr_in> result;
  for (addrinfo* it = found; it; it = it->ai_next) {
    if (it->ai_family == AF_INET && it->ai_addrlen >= sizeof(sockaddr_in)) {
      sockaddr_in in{};
      std::memcpy(&in, it->ai_addr, sizeof in);
      result = in;
      break;
    }
  }
  freeaddrinfo(found);
  return result;
}

}  // namespace brisel::network
