#pragma once
// The real brisel-server of this build on a free loopback port with its own data folder, for
// publishing and launching end to end. Tests skip when this build has no server.
#include "native/tests/games/temp_tree.hpp"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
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

class BriselServer {
 public:
  explicit BriselServer(const std::string& binary, std::vector<std::string> extra = {}) {
    port_ = freePort();
    std::vector<std::string> argv{binary, "--listen", "127.0.0.1:" + std::to_string(port_), "--data", dataDir().string()};
    argv.insert(argv.end(), extra.begin(), extra.end());
    std::string log = (dir_ / "server.log").string();
    pid_ = ::fork();
    if (pid_ == 0) {
      int fd = ::open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
      ::dup2(fd, 2);
      std::vector<char*> args;
      for (std::string& a : argv) args.push_back(a.data());
      args.push_back(nullptr);
      ::execv(args[0], args.data());
      ::_exit(127);
    }
    for (int i = 0; i < 1000; ++i) {
      if (healthy()) return;
      int status = 0;
      if (::waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;
        throw std::runtime_error("brisel-server exited at start: " + this->log());
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    throw std::runtime_error("brisel-server did not answer /health: " + this->log());
  }
  ~BriselServer() {
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
  }
  BriselServer(const BriselServer&) = delete;
  BriselServer& operator=(const BriselServer&) = delete;

  std::string base() const { return "http://127.0.0.1:" + std::to_string(port_); }
  std::filesystem::path dataDir() const { return dir_.root() / "data"; }
  std::string log() const {
    std::ifstream in(dir_.root() / "server.log");
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

 private:
  static int freePort() {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    int port = ntohs(a.sin_port);
    ::close(fd);
    return port;
  }
  bool healthy() const {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(static_cast<uint16_t>(port_));
    bool ok = false;
    if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) {
      const char* req = "GET /health HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n";
      if (::send(fd, req, std::strlen(req), MSG_NOSIGNAL) > 0) {
        char buf[64] = {};
        ok = ::recv(fd, buf, sizeof buf - 1, 0) > 12 && std::string(buf).find(" 200 ") != std::string::npos;
      }
    }
    ::close(fd);
    return ok;
  }

  TempTree dir_;
  int port_ = 0;
  pid_t pid_ = -1;
};

}  // namespace brisel::games::testing
