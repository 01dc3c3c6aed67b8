// The STUN codec of the build without the STUN library, on hand-made messages: the request's
// bytes, the mapped address of a success answer in both families, and every answer that must
// be ignored.
#include "native/network/stun_codec.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace brisel::network {
namespace {

const TransactionId kId = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
using Bytes = std::vector<uint8_t>;

// A binding success header for kId with `attributes` after it.
Bytes answer(const Bytes& attributes, uint16_t type = 0x0101) {
  Bytes m = {uint8_t(type >> 8), uint8_t(type), uint8_t(attributes.size() >> 8), uint8_t(attributes.size()), 0x21, 0x12, 0xA4, 0x42};
  m.insert(m.end(), kId.begin(), kId.end());
  m.insert(m.end(), attributes.begin(), attributes.end());
  return m;
}

const Bytes kXorV4 = {0x00, 0x20, 0x00, 0x08, 0x00, 0x01, 0xE2, 0x42, 0x2A, 0x04, 0x85, 0x40};       // 11.22.33.2:50000
const Bytes kPlainV4 = {0x00, 0x01, 0x00, 0x08, 0x00, 0x01, 0x0D, 0x3D, 0x0A, 0x00, 0x00, 0x07};     // 10.0.0.7:3389
const Bytes kXorV6 = {0x00, 0x20, 0x00, 0x14, 0x00, 0x02, 0x20, 0xA9, 0x01, 0x13, 0xA9, 0xFA, 0x01, 0x02,
                      0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A, 0x0B, 0x0D};                    // [2001:db8::1]:443
const Bytes kSoftware = {0x80, 0x22, 0x00, 0x03, 'a', 'b', 'c', 0x00};

std::string read(const Bytes& m, const TransactionId& id = kId) {
  auto found = mappedAddressOf(m.data(), m.size(), id);
  return found ? found->ip + " " + std::to_string(found->port) : "none";
}

Bytes join(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

TEST(StunCodec, RequestBytes) {
  EXPECT_EQ(bindingRequest(kId), (Bytes{0x00, 0x01, 0x00, 0x00, 0x21, 0x12, 0xA4, 0x42, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}));
}

TEST(StunCodec, AnswersReadAndIgnored) {
  Bytes good = answer(join({kSoftware, kXorV4}));
  Bytes otherId = good;
  otherId[19] ^= 0x5A;
  Bytes badCookie = good;
  badCookie[5] = 0x13;
  Bytes longAttribute = answer(join({kXorV4}));
  longAttribute[23] = 0x0C;  // the address claims more bytes than the message holds
  const std::vector<std::pair<std::string, Bytes>> cases = {
      {"11.22.33.2 50000", good},
      {"11.22.33.2 50000", answer(join({kPlainV4, kXorV4}))},  // the XOR form wins
      {"10.0.0.7 3389", answer(kPlainV4)},
      {"2001:db8::1 443", answer(kXorV6)},
      {"none", Bytes(good.begin(), good.begin() + 26)},  // truncated
      {"none", Bytes(good.begin(), good.begin() + 19)},
      {"none", Bytes{'h', 'e', 'l', 'l', 'o'}},
      {"none", otherId},
      {"none", badCookie},
      {"none", answer(kXorV4, 0x0111)},  // an error answer
      {"none", answer(kXorV4, 0x0001)},  // a request, not an answer
      {"none", answer(kSoftware)},       // no address
      {"none", longAttribute},
  };
  for (const auto& [expected, message] : cases) EXPECT_EQ(read(message), expected);
}

}  // namespace
}  // namespace brisel::network
