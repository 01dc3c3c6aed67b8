#pragma once
// Endpoint texts of the probe's servers ("host:port", or "[v6]:port") turned into the IPv4
// address a UDP socket sends to. One form for POSIX and Winsock (both have getaddrinfo); on
// Windows the caller has started Winsock.
#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <netinet/in.h>
#endif

#include <optional>
#include <string>

namespace brisel::network {

// The endpoint split at its last colon (a host between "[" and "]" loses the brackets); the
// first IPv4 address the host resolves to, with the port, a decimal number from 1 to 65535 (no
// service names). None when the host or the port is missing, the port is bad, the name does not
// resolve, or it resolves to IPv6 addresses only.
std::optional<sockaddr_in> firstIpv4(const std::string& endpoint);

}  // namespace brisel::network
