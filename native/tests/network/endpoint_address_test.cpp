// The probe's endpoint texts turned into the IPv4 address its UDP socket sends to, on loopback
// names only.
#include "native/network/endpoint_address.hpp"
#include "native/tests/support/sockets.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace brisel::network {
namespace {

// "a.b.c.d:port" of an answer, read byte by byte (no system formatting).
std::string text(const sockaddr_in& address) {
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(&address.sin_addr);
  const auto* port = reinterpret_cast<const std::uint8_t*>(&address.sin_port);
  return std::to_string(bytes[0]) + "." + std::to_string(bytes[1]) + "." + std::to_string(bytes[2]) + "." +
         std::to_string(bytes[3]) + ":" + std::to_string(port[0] * 256 + port[1]);
}

TEST(EndpointAddress, FirstIpv4OfHostAndPort) {
  testsupport::startSockets();
  struct Case {
    const char* endpoint;
    const char* expected;  // "" for none
  };
  const Case cases[] = {
      {"127.0.0.1:3478", "127.0.0.1:3478"},
      {"localhost:19302", "127.0.0.1:19302"},
      {"[127.0.0.1]:3478", "127.0.0.1:3478"},
      {"127.0.0.1:1", "127.0.0.1:1"},
      {"127.0.0.1:65535", "127.0.0.1:65535"},
      // Resolves to IPv6 only.
      {"[::1]:3478", ""},
      // Host or port missing.
      {"127.0.0.1", ""},
      {"localhost", ""},
      {"127.0.0.1:", ""},
      {":3478", ""},
      {"[]:3478", ""},
      {"", ""},
      // Bad ports: out of range, not decimal, service names, signs and spaces.
      {"127.0.0.1:0", ""},
      {"127.0.0.1:65536", ""},
      {"127.0.0.1:034780", ""},
      {"127.0.0.1:http", ""},
      {"127.0.0.1:0x50", ""},
      {"127.0.0.1:+80", ""},
      {"127.0.0.1:-1", ""},
      {"127.0.0.1: 80", ""},
      // A name that does not resolve: a label longer than 63 characters cannot even be asked for.
      {"localhost-aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa.localhost:3478", ""},
  };
  for (const Case& c : cases) {
    std::optional<sockaddr_in> found = firstIpv4(c.endpoint);
    EXPECT_EQ(found ? text(*found) : "", c.expected) << c.endpoint;
  }
}

}  // namespace
}  // namespace brisel::network
