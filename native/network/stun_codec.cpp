#include "native/network/stun_codec.hpp"

#include <cstdio>
#include <cstring>

namespace brisel::network {
namespace {

constexpr uint32_t kMagicCookie = 0x2112A442;
constexpr uint16_t kBindingRequest = 0x0001;
constexpr uint16_t kBindingSuccess = 0x0101;
constexpr uint16_t kMappedAddress = 0x0001;
constexpr uint16_t kXorMappedAddress = 0x0020;

uint16_t read16(const uint8_t* p) { return static_cast<uint16_t>(p[0] << 8 | p[1]); }
uint32_t read32(const uint8_t* p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }

std::optional<StunMapped> addressOf(const uint8_t* value, uint16_t length, bool xored, const uint8_t* header) {
  if (length < 4) return std::nullopt;
  uint8_t family = value[1];
  unsigned port = read16(value + 2);
  if (xored) port ^= kMagicCookie >> 16;
  if (family == 0x01 && length >= 8) {
    uint8_t ip[4];
    for (int i = 0; i < 4; ++i) ip[i] = value[4 + i] ^ (xored ? header[4 + i] : 0);
    char text[16];
    std::snprintf(text, sizeof text, "%u.%u.%u.%u", ip[0], ip[1], ip[2], ip[3]);
    return StunMapped{text, port};
  }
  if (family == 0x02 && length >= 20) {
    uint8_t ip[16];
    for (int i = 0; i < 16; ++i) ip[i] = value[4 + i] ^ (xored ? header[4 + i] : 0);  // cookie then id
    // The standard compressed text form: the longest run of two or more zero groups becomes "::".
    uint16_t groups[8];
    for (int i = 0; i < 8; ++i) groups[i] = read16(ip + 2 * i);
    int bestStart = -1, bestLength = 0;
    for (int i = 0; i < 8;) {
      if (groups[i] != 0) {
        ++i;
        continue;
      }
      int j = i;
      while (j < 8 && groups[j] == 0) ++j;
      if (j - i > bestLength && j - i >= 2) bestStart = i, bestLength = j - i;
      i = j;
    }
    std::string text;
    for (int i = 0; i < 8; ++i) {
      if (i == bestStart) {
        text += "::";
        i += bestLength - 1;
        continue;
      }
      if (!text.empty() && text.back() != ':') text += ':';
      char group[5];
      std::snprintf(group, sizeof group, "%x", groups[i]);
      text += group;
    }
    return StunMapped{text, port};
  }
  return std::nullopt;
}

}  // namespace

std::vector<uint8_t> bindingRequest(const TransactionId& id) {
  std::vector<uint8_t> message = {0x00, 0x01, 0x00, 0x00, 0x21, 0x12, 0xA4, 0x42};
  static_assert(kBindingRequest == 0x0001);
  message.insert(message.end(), id.begin(), id.end());
  return message;
}

std::optional<StunMapped> mappedAddressOf(const uint8_t* data, std::size_t size, const TransactionId& id) {
  if (size < 20 || (data[0] & 0xC0) != 0) return std::nullopt;
  uint16_t length = read16(data + 2);
  if (read32(data + 4) != kMagicCookie || length % 4 != 0 || 20u + length > size) return std::nullopt;
  if (std::memcmp(data + 8, id.data(), id.size()) != 0) return std::nullopt;
  if (read16(data) != kBindingSuccess) return std::nullopt;
  std::optional<StunMapped> plain;
  for (std::size_t at = 20; at + 4 <= 20u + length;) {
    uint16_t type = read16(data + at), attributeLength = read16(data + at + 2);
    if (at + 4 + attributeLength > 20u + length) return std::nullopt;  // an attribute runs past the end
    const uint8_t* value = data + at + 4;
    if (type == kXorMappedAddress) {
      if (auto found = addressOf(value, attributeLength, true, data)) return found;
    } else if (type == kMappedAddress && !plain) {
      plain = addressOf(value, attributeLength, false, data);
    }
    at += 4 + ((attributeLength + 3u) & ~3u);
  }
  return plain;
}

}  // namespace brisel::network
