#pragma once
// Tests on addresses in text form (the probe and the identity compare texts, as they report them).
#include <string_view>

namespace brisel::network {

// "100.x" with x an unsigned 8-bit decimal (one leading "+" allowed) from 64 to 127; only the
// first two dot-separated pieces are examined.
bool isTailnetAddress(std::string_view text);

// A dotted-decimal IPv4 address in 100.64.0.0/10.
bool isCarrierGradeNat(std::string_view ipv4);

// A dotted-decimal IPv4 address in 10/8, 100.64/10, 127/8, 169.254/16, 172.16/12 or 192.168/16:
// a gateway reporting one sits behind another NAT itself.
bool isPrivateOrSharedIpv4(std::string_view ipv4);

}  // namespace brisel::network
