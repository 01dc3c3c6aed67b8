// Hashes one file with the Windows build's SHA-256 (the package check's own function) and
// prints "SECONDS HEX": the time of the hashing alone, without Wine's start-up.
#include "native/net/sha256.hpp"

#include <chrono>
#include <cstdio>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: brisel-bench-sha256 FILE\n");
    return 2;
  }
  auto start = std::chrono::steady_clock::now();
  std::string error;
  std::string hex = brisel::net::sha256HexOfFile(argv[1], error);
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (hex.empty()) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  std::printf("%.3f %s\n", seconds, hex.c_str());
  return 0;
}
