#include "native/net/sha256.hpp"

#include <windows.h>
#include <bcrypt.h>

#include <climits>
#include <stdexcept>

namespace brisel::net {
namespace {

// One algorithm provider for the whole process: opening it is the expensive part, and a
// provider handle may be shared by hashes on any thread.
BCRYPT_ALG_HANDLE sha256Provider() {
  static BCRYPT_ALG_HANDLE provider = [] {
    BCRYPT_ALG_HANDLE handle = nullptr;
    if (BCryptOpenAlgorithmProvider(&handle, BCRYPT_SHA256_ALGORITHM, nullptr, 0) < 0) return BCRYPT_ALG_HANDLE{};
    return handle;
  }();
  if (!provider) throw std::runtime_error("SHA-256 is not available.");
  return provider;
}

}  // namespace

// Windows' own CNG digest: it uses the CPU's SHA extensions where they exist, which package checks
// of gigabytes need.
struct Sha256::State {
  State() {
    if (BCryptCreateHash(sha256Provider(), &hash, nullptr, 0, nullptr, 0, 0) < 0)
      throw std::runtime_error("SHA-256 is not available.");
  }
  ~State() { BCryptDestroyHash(hash); }
  State(const State&) = delete;
  State& operator=(const State&) = delete;
  BCRYPT_HASH_HANDLE hash = nullptr;
};

Sha256::Sha256() : state_(std::make_unique<State>()) {}
Sha256::~Sha256() = default;
Sha256::Sha256(Sha256&&) noexcept = default;
Sha256& Sha256::operator=(Sha256&&) noexcept = default;

void Sha256::update(const void* data, std::size_t size) {
  auto* bytes = static_cast<PUCHAR>(const_cast<void*>(data));
  while (size > 0) {  // BCryptHashData takes at most a ULONG at a time
    ULONG piece = size > ULONG_MAX ? ULONG_MAX : static_cast<ULONG>(size);
    BCryptHashData(state_->hash, bytes, piece, 0);
    bytes += piece;
    size -= piece;
  }
}

std::string Sha256::hexDigest() {
  UCHAR digest[32];
  BCryptFinishHash(state_->hash, digest, sizeof digest, 0);
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(64);
  for (UCHAR byte : digest) {
    out += kHex[byte >> 4];
    out += kHex[byte & 0xF];
  }
  return out;
}

}  // namespace brisel::net
