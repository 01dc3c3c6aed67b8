#include "native/net/sha256.hpp"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <vector>

namespace brisel::net {

std::string sha256Hex(std::string_view bytes) {
  Sha256 digest;
  digest.update(bytes);
  return digest.hexDigest();
}

std::string sha256HexOfFile(const std::filesystem::path& file, std::string& error) {
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    error = "Could not open " + file.string() + ": " + std::strerror(errno);
    return "";
  }
  Sha256 digest;
  std::vector<char> block(65536);
  while (in) {
    in.read(block.data(), static_cast<std::streamsize>(block.size()));
    digest.update(block.data(), static_cast<std::size_t>(in.gcount()));
  }
  if (in.bad()) {
    error = "Could not read " + file.string() + ".";
    return "";
  }
  return digest.hexDigest();
}

}  // namespace brisel::net
