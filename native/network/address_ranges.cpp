#include "native/network/address_ranges.hpp"

#include <array>
#include <charconv>
#include <optional>
#include <string>

namespace brisel::network {
namespace {

// An unsigned 8-bit decimal with one optional leading "+", nothing else.
std::optional<unsigned> octetOf(std::string_view piece) {
  if (!piece.empty() && piece.front() == '+') piece.remove_prefix(1);
  if (piece.empty() || piece.front() < '0' || piece.front() > '9') return std::nullopt;
  unsigned value = 0;
  auto [end, ec] = std::from_chars(piece.data(), piece.data() + piece.size(), value);
  if (ec != std::errc() || end != piece.data() + piece.size() || value > 255) return std::nullopt;
  return value;
}

std::optional<std::array<unsigned, 4>> parseIpv4(std::string_view text) {
  std::array<unsigned, 4> octets{};
  for (std::size_t i = 0; i < 4; ++i) {
    std::size_t dot = text.find('.');
    if ((i < 3) != (dot != std::string_view::npos)) return std::nullopt;
    std::string_view piece = text.substr(0, dot);
    if (piece.empty() || piece.front() == '+') return std::nullopt;
    auto octet = octetOf(piece);
    if (!octet) return std::nullopt;
    octets[i] = *octet;
    text = dot == std::string_view::npos ? std::string_view() : text.substr(dot + 1);
  }
  return octets;
}

}  // namespace

bool isTailnetAddress(std::string_view text) {
  std::size_t dot = text.find('.');
  if (dot == std::string_view::npos || text.substr(0, dot) != "100") return false;
  std::string_view rest = text.substr(dot + 1);
  auto second = octetOf(rest.substr(0, rest.find('.')));
  return second && *second >= 64 && *second <= 127;
}

bool isCarrierGradeNat(std::string_view ipv4) {
  auto o = parseIpv4(ipv4);
  return o && (*o)[0] == 100 && (*o)[1] >= 64 && (*o)[1] <= 127;
}

bool isPrivateOrSharedIpv4(std::string_view ipv4) {
  auto o = parseIpv4(ipv4);
  if (!o) return false;
  auto [a, b, c, d] = *o;
  (void)c;
  (void)d;
  return a == 10 || (a == 100 && b >= 64 && b <= 127) || a == 127 || (a == 169 && b == 254) ||
         (a == 172 && b >= 16 && b <= 31) || (a == 192 && b == 168);
}

}  // namespace brisel::network
