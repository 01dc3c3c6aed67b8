#pragma once
// A real HTTPS update channel on loopback for the update tests: channel_server.mjs (Node) serving
// a folder, with a certificate from a certificate authority made for the run. The authority is
// trusted through the BRISEL_CA_BUNDLE setting, never by turning verification off.
#include "native/net/http_client.hpp"
#include "native/tests/support/portable.hpp"

#include <nlohmann/json.hpp>

#include <signal.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace brisel::update::testing {

namespace fs = std::filesystem;

class UpdateChannel {
 public:
  UpdateChannel() : folder_(testsupport::makeTempFolder("brisel-update-channel")) {
    fs::create_directories(root());
    makeCertificates();
    const std::string command = "exec node " + std::string(BRISEL_CHANNEL_SERVER_SCRIPT) + " " + root().string() + " " +
                                (folder_ / "leaf.pem").string() + " " + (folder_ / "leaf.key").string();
    pipe_ = popen(command.c_str(), "r");
    if (!pipe_) throw std::runtime_error("cannot start the channel server");
    char line[256] = {};
    if (!std::fgets(line, sizeof line, pipe_)) throw std::runtime_error("the channel server did not start");
    auto started = nlohmann::json::parse(line);
    port_ = started["port"].get<int>();
    pid_ = started["pid"].get<long>();
  }
  ~UpdateChannel() {
    if (pid_ > 0) kill(static_cast<pid_t>(pid_), SIGTERM);
    if (pipe_) pclose(pipe_);
    std::error_code ec;
    fs::remove_all(folder_, ec);
  }
  UpdateChannel(const UpdateChannel&) = delete;
  UpdateChannel& operator=(const UpdateChannel&) = delete;

  std::string base() const { return "https://127.0.0.1:" + std::to_string(port_); }
  fs::path root() const { return folder_ / "root"; }
  fs::path authority() const { return folder_ / "ca.pem"; }

  // Writes a file the channel serves at "/" + relative.
  void publish(const std::string& relative, const std::string& content) const {
    fs::path file = root() / relative;
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary | std::ios::trunc) << content;
  }
  void unpublish(const std::string& relative) const { fs::remove(root() / relative); }

  // The paths requested since the last clearLog(), in order.
  nlohmann::json requests() const {
    net::HttpResult answer = net::HttpClient().get(net::HttpRequest{base() + "/__log", {}, {}});
    if (!answer.answered()) throw std::runtime_error("channel log unreadable: " + answer.error);
    return nlohmann::json::parse(answer.body);
  }
  std::vector<std::string> requestedPaths() const {
    std::vector<std::string> paths;
    for (const auto& entry : requests()) paths.push_back(entry["path"].get<std::string>());
    return paths;
  }
  void clearLog() const {
    std::string command = "curl -s -o /dev/null -X DELETE --cacert " + authority().string() + " " + base() + "/__log";
    if (std::system(command.c_str()) != 0) throw std::runtime_error("channel log not cleared");
  }

 private:
  void run(const std::string& command) const {
    if (std::system((command + " >/dev/null 2>&1").c_str()) != 0) throw std::runtime_error("failed: " + command);
  }
  void makeCertificates() const {
    const std::string f = folder_.string() + "/";
    std::ofstream(f + "leaf.ext") << "subjectAltName=IP:127.0.0.1\nbasicConstraints=CA:FALSE\n"
                                     "keyUsage=digitalSignature\nextendedKeyUsage=serverAuth\n";
    run("openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 2 -subj /CN=Brisel-Test-Authority"
        " -addext basicConstraints=critical,CA:TRUE -addext keyUsage=critical,keyCertSign"
        " -keyout " + f + "ca.key -out " + f + "ca.pem");
    run("openssl req -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -subj /CN=127.0.0.1 -keyout " + f +
        "leaf.key -out " + f + "leaf.csr");
    run("openssl x509 -req -days 2 -in " + f + "leaf.csr -CA " + f + "ca.pem -CAkey " + f + "ca.key -CAcreateserial"
        " -extfile " + f + "leaf.ext -out " + f + "leaf.pem");
  }

  fs::path folder_;
  FILE* pipe_ = nullptr;
  int port_ = 0;
  long pid_ = 0;
};

// Trusts the channel's authority for the life of the object (and no longer).
class TrustedAuthority {
 public:
  explicit TrustedAuthority(const fs::path& bundle) { setenv("BRISEL_CA_BUNDLE", bundle.c_str(), 1); }
  ~TrustedAuthority() { unsetenv("BRISEL_CA_BUNDLE"); }
};

}  // namespace brisel::update::testing
