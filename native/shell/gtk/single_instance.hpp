#pragma once
// At most one instance per user: a flock on a lock file plus a Unix socket beside it, in the
// runtime folder. A second start hands its command line and working folder to the running
// instance over the socket and exits; the running instance ignores both and calls `onHandOver`.
// (GtkApplication's uniqueness needs a session bus and silently fails without one.)
#include <functional>
#include <string>
#include <vector>

namespace brisel::shell {

class SingleInstance {
 public:
  enum class Role { Primary, HandedOver, Failed };

  // Takes the lock, or hands over to the instance that holds it.
  Role acquire(const std::vector<std::string>& args);
  // Primary only: listens for hand-overs on the main loop from now on.
  void listen(std::function<void()> onHandOver);

  const std::string& error() const { return error_; }

 private:
  static int onConnection(int fd, unsigned condition, void* self);
  bool handOver(const std::string& socketPath, const std::vector<std::string>& args);

  int lockFd_ = -1;
  int listenFd_ = -1;
  std::string error_;
  std::function<void()> onHandOver_;
};

}  // namespace brisel::shell
