#pragma once
// The real brisel-server of this build on a free loopback port with its own data folder, for
// publishing and launching end to end. Tests skip when this build has no server.
#include "server/tests/server_process.hpp"

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace brisel::games::testing {

inline std::optional<std::string> serverBinary() {
  if (const char* env = std::getenv("BRISEL_SERVER_BIN"); env && *env) return std::string(env);
#ifdef BRISEL_SERVER_BINARY
  return std::string(BRISEL_SERVER_BINARY);
#else
  return std::nullopt;
#endif
}

// The server protocol suite's launcher, named the way these tests use it.
class BriselServer {
 public:
  explicit BriselServer(const std::string& binary, std::vector<std::string> extra = {})
      : process_(std::move(extra), "", binary) {}

  std::string base() const { return process_.base(); }
  std::filesystem::path dataDir() const { return process_.data_dir(); }
  std::string log() const { return process_.log(); }

 private:
  brisel::test::ServerProcess process_;
};

}  // namespace brisel::games::testing
