// SHA-256 against the published test vectors, fed whole and in awkward pieces, and of files.
#include "native/net/sha256.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <cstdint>
#include <random>
#include <stdexcept>
#include <string>

namespace brisel::net {
namespace {

struct Vector {
  std::string message;
  const char* digest;
};

std::vector<Vector> knownVectors() {
  return {
      {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
      {"abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqrlmnopqrsmnopqrstnopqrstu",
       "cf5b16a778af8380036ce59e7b0492370b249b11e8f07a51afac45037afee9d1"},
      {std::string(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
      // Lengths around the padding boundary (55, 56 and 64 bytes).
      {std::string(55, 'a'), "9f4390f8d30c2dd92ec9f095b65e2b9ae9b0a925a5258e241c9f1e910f734318"},
      {std::string(56, 'a'), "b35439a4ac6f0948b6d6f9e3c6af0f5f590ce20f1bde7090ef7970686ec6738a"},
      {std::string(64, 'a'), "ffe054fe7ae0cb6dc65c3af9b61d5209f439851db43d0ba5997337df154668eb"},
  };
}

TEST(NetSha256, MatchesKnownVectors) {
  for (const Vector& v : knownVectors()) {
    EXPECT_EQ(sha256Hex(v.message), v.digest) << "length " << v.message.size();
  }
}

TEST(NetSha256, PiecesGiveTheSameDigestAsTheWhole) {
  for (const Vector& v : knownVectors()) {
    for (std::size_t piece : {1u, 3u, 63u, 64u, 65u, 1000u}) {
      Sha256 digest;
      for (std::size_t at = 0; at < v.message.size(); at += piece) {
        digest.update(std::string_view(v.message).substr(at, piece));
      }
      EXPECT_EQ(digest.hexDigest(), v.digest) << "length " << v.message.size() << " in pieces of " << piece;
    }
  }
}

// A folder of its own under the system's temporary folder: two test programs run this test, and
// ctest may run them at once. create_directory is atomic, so a name already taken is never shared.
class OwnTempFolder {
 public:
  OwnTempFolder() {
    std::random_device seed;
    std::mt19937_64 random((std::uint64_t(seed()) << 32) ^ seed());
    for (int attempt = 0; attempt < 100 && path_.empty(); ++attempt) {
      auto candidate = std::filesystem::temp_directory_path() / ("brisel-sha256-" + std::to_string(random()));
      if (std::filesystem::create_directory(candidate)) path_ = candidate;
    }
    if (path_.empty()) throw std::runtime_error("no free temporary folder name");
  }
  ~OwnTempFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

TEST(NetSha256, DigestOfAFileAndOfAMissingFile) {
  OwnTempFolder folder;
  auto file = folder.path() / "brisel-sha256-test.bin";
  {
    std::ofstream out(file, std::ios::binary);
    out << std::string(1000000, 'a');  // several 64 KiB blocks and a short last one
  }
  std::string error;
  EXPECT_EQ(sha256HexOfFile(file, error), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0");
  EXPECT_EQ(error, "");
  std::filesystem::remove(file);

  EXPECT_EQ(sha256HexOfFile(file, error), "");
  EXPECT_NE(error.find("brisel-sha256-test.bin"), std::string::npos) << error;
}

}  // namespace
}  // namespace brisel::net
