// A STUN binding request and the reading of its answer, for the build without the STUN library
// (Windows): the same checks the library makes on an answer to our own request.
#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace brisel::network {

using TransactionId = std::array<uint8_t, 12>;

// A 20-byte binding request with `id`.
std::vector<uint8_t> bindingRequest(const TransactionId& id);

struct StunMapped {
  std::string ip;
  unsigned port = 0;
};

// The mapped address of a binding success answer to `id` (XOR-MAPPED-ADDRESS before
// MAPPED-ADDRESS); nothing for a truncated message, something not STUN, another transaction,
// an error answer, or an answer without an address.
std::optional<StunMapped> mappedAddressOf(const uint8_t* data, std::size_t size, const TransactionId& id);

}  // namespace brisel::network
