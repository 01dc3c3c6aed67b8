#pragma once
// SHA-256 (FIPS 180-4), incremental, with the lower-case hexadecimal form the game packages and
// update manifests carry.
#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace brisel::net {

class Sha256 {
 public:
  Sha256();
  void update(const void* data, std::size_t size);
  void update(std::string_view bytes) { update(bytes.data(), bytes.size()); }
  // The digest of everything fed so far as 64 lower-case hexadecimal digits. Ends this digest:
  // feed nothing more afterwards (start a new Sha256 instead).
  std::string hexDigest();

 private:
  void compress(const std::uint8_t* block);
  std::array<std::uint32_t, 8> state_;
  std::array<std::uint8_t, 64> buffer_{};
  std::size_t buffered_ = 0;
  std::uint64_t length_ = 0;
};

std::string sha256Hex(std::string_view bytes);

// The file's digest, read in blocks of 65536 bytes. Fills `error` (and answers "") when the file
// cannot be opened or read.
std::string sha256HexOfFile(const std::filesystem::path& file, std::string& error);

}  // namespace brisel::net
