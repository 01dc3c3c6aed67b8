#pragma once
// The operating system's list of network interface addresses, in its own order.
#include <optional>
#include <string>
#include <vector>

namespace brisel::network {

// Every IPv4 and IPv6 interface address in text form (loopback included); nothing when the
// list cannot be read.
std::optional<std::vector<std::string>> interfaceAddresses();

// `addresses` without 127.x.x.x and ::1.
std::vector<std::string> withoutLoopback(const std::vector<std::string>& addresses);

}  // namespace brisel::network
