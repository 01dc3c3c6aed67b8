#pragma once
// The real brisel-server of this build on a free loopback port with its own data folder, for
// publishing and launching end to end. Tests skip when this build has no server.
#include "server/tests/server_process.hpp"
#include "native/net/http_client.hpp"

#include <nlohmann/json.hpp>

#include <cstdlib>
#include <filesystem>
#include <fstream>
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

  // Creates an account the way the sign-in screen does and answers its session (empty on
  // failure); `scratch` is a folder for the request body, `invite` the server's token if any.
  std::string createAccount(const std::string& name, const std::filesystem::path& scratch,
                            const std::string& invite = "") const {
    std::filesystem::create_directories(scratch);
    const auto body = scratch / ("register-" + name + ".json");
    std::ofstream(body) << R"({"name":")" << name << R"(","password":"secret","mode":"create"})";
    net::HttpRequest request{base() + "/friends/register", {{"Content-Type", "application/json"}}, {}};
    if (!invite.empty()) request.headers.push_back({"X-Brisel-Invite", invite});
    net::HttpResult answer = net::HttpClient().postFile(request, body);
    auto json = nlohmann::json::parse(answer.body, nullptr, false);
    return json.is_object() && json.contains("session") && json["session"].is_string() ? json["session"].get<std::string>()
                                                                                      : std::string();
  }

 private:
  brisel::test::ServerProcess process_;
};

}  // namespace brisel::games::testing
