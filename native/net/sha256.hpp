#pragma once
// SHA-256 (FIPS 180-4), incremental, with the lower-case hexadecimal form the game packages and
// update manifests carry.
#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

namespace brisel::net {

// The Linux build uses libcrypto, the Windows build Windows' own CNG (both use the CPU's SHA
// extensions where it has them: package checks hash gigabytes).
class Sha256 {
 public:
  Sha256();
  ~Sha256();
  Sha256(Sha256&&) noexcept;
  Sha256& operator=(Sha256&&) noexcept;
  void update(const void* data, std::size_t size);
  void update(std::string_view bytes) { update(bytes.data(), bytes.size()); }
  // The digest of everything fed so far as 64 lower-case hexadecimal digits. Ends this digest:
  // feed nothing more afterwards (start a new Sha256 instead).
  std::string hexDigest();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

std::string sha256Hex(std::string_view bytes);

// The file's digest, read in blocks of 65536 bytes. Fills `error` (and answers "") when the file
// cannot be opened or read.
std::string sha256HexOfFile(const std::filesystem::path& file, std::string& error);

}  // namespace brisel::net
