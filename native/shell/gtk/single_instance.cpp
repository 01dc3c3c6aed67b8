#include "native/shell/gtk/single_instance.hpp"

#include "native/bridge/answer.hpp"
#include "native/shell/gtk/app_config.hpp"
#include "native/shell/gtk/instance_folder.hpp"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <glib-unix.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

namespace brisel::shell {

namespace {

constexpr std::size_t kMaxHandOverBytes = 1u << 20;

bool socketAddress(const std::string& path, sockaddr_un& address) {
  std::memset(&address, 0, sizeof address);
  address.sun_family = AF_UNIX;
  if (path.size() >= sizeof address.sun_path) return false;
  std::memcpy(address.sun_path, path.c_str(), path.size());
  return true;
}

bool writeAll(int fd, const std::string& text) {
  std::size_t sent = 0;
  while (sent < text.size()) {
    ssize_t n = ::send(fd, text.data() + sent, text.size() - sent, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    sent += static_cast<std::size_t>(n);
  }
  return true;
}

// Reads one hand-over on its own connection; the content is not used, only its arrival. A
// connection that does not finish within a few seconds is dropped.
struct Connection {
  int fd = -1;
  guint watch = 0;
  guint timer = 0;
  std::size_t received = 0;
  std::function<void()>* onHandOver = nullptr;

  void close() {
    ::close(fd);
    delete this;
  }
};

gboolean onReadable(gint fd, GIOCondition, gpointer data) {
  auto* connection = static_cast<Connection*>(data);
  char buffer[4096];
  ssize_t n = ::recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
  if (n < 0 && (errno == EAGAIN || errno == EINTR)) return G_SOURCE_CONTINUE;
  if (n > 0) {
    connection->received += static_cast<std::size_t>(n);
    if (connection->received <= kMaxHandOverBytes) return G_SOURCE_CONTINUE;
  }
  // End of the message (or an error, or too much): the second start has spoken.
  if (n == 0 && connection->received > 0 && *connection->onHandOver) (*connection->onHandOver)();
  g_source_remove(connection->timer);
  connection->close();
  return G_SOURCE_REMOVE;
}

gboolean onStalled(gpointer data) {
  auto* connection = static_cast<Connection*>(data);
  g_source_remove(connection->watch);
  connection->close();
  return G_SOURCE_REMOVE;
}

}  // namespace

SingleInstance::Role SingleInstance::acquire(const std::vector<std::string>& args) {
  InstanceFolder folder = instanceFolder(platform::processEnv, getuid());
  if (!folder.error.empty()) {
    error_ = folder.error;
    return Role::Failed;
  }
  const std::string base = (folder.folder / std::string(kAppId)).string();
  const std::string lockPath = base + ".lock";
  const std::string socketPath = base + ".sock";

  lockFd_ = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (lockFd_ < 0) {
    error_ = "cannot open " + lockPath + ": " + std::strerror(errno);
    return Role::Failed;
  }
  if (::flock(lockFd_, LOCK_EX | LOCK_NB) != 0) {
    ::close(lockFd_);
    lockFd_ = -1;
    if (errno != EWOULDBLOCK) {
      error_ = "cannot lock " + lockPath + ": " + std::strerror(errno);
      return Role::Failed;
    }
    if (handOver(socketPath, args)) return Role::HandedOver;
    return Role::Failed;
  }

  // We hold the lock: any socket left there belongs to an instance that has ended.
  sockaddr_un address;
  if (!socketAddress(socketPath, address)) {
    error_ = "the socket path " + socketPath + " is too long";
    return Role::Failed;
  }
  ::unlink(socketPath.c_str());
  listenFd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (listenFd_ < 0 || ::bind(listenFd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(listenFd_, 8) != 0) {
    error_ = "cannot listen on " + socketPath + ": " + std::strerror(errno);
    return Role::Failed;
  }
  ::chmod(socketPath.c_str(), 0600);
  return Role::Primary;
}

bool SingleInstance::handOver(const std::string& socketPath, const std::vector<std::string>& args) {
  sockaddr_un address;
  if (!socketAddress(socketPath, address)) {
    error_ = "the socket path " + socketPath + " is too long";
    return false;
  }
  Json message = Json::object();
  message["args"] = args;
  char cwd[4096];
  message["cwd"] = ::getcwd(cwd, sizeof cwd) ? cwd : "";
  const std::string text = message.dump(-1, ' ', false, Json::error_handler_t::replace) + "\n";

  // The running instance binds its socket right after taking the lock; give it a moment.
  for (int attempt = 0; attempt < 30; ++attempt) {
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) break;
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
      bool ok = writeAll(fd, text);
      ::shutdown(fd, SHUT_WR);
      ::close(fd);
      if (ok) return true;
    } else {
      ::close(fd);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  error_ = "Brisel is already running but did not answer on " + socketPath;
  return false;
}

void SingleInstance::listen(std::function<void()> onHandOver) {
  onHandOver_ = std::move(onHandOver);
  g_unix_fd_add(listenFd_, G_IO_IN, reinterpret_cast<GUnixFDSourceFunc>(onConnection), this);
}

int SingleInstance::onConnection(int fd, unsigned, void* data) {
  auto* self = static_cast<SingleInstance*>(data);
  for (;;) {
    int client = ::accept4(fd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (client < 0) break;
    // Only the same user may hand over.
    ucred peer{};
    socklen_t length = sizeof peer;
    if (::getsockopt(client, SOL_SOCKET, SO_PEERCRED, &peer, &length) != 0 || peer.uid != getuid()) {
      ::close(client);
      continue;
    }
    auto* connection = new Connection{client, 0, 0, 0, &self->onHandOver_};
    connection->watch =
        g_unix_fd_add(client, static_cast<GIOCondition>(G_IO_IN | G_IO_HUP | G_IO_ERR), onReadable, connection);
    connection->timer = g_timeout_add_seconds(5, onStalled, connection);
  }
  return G_SOURCE_CONTINUE;
}

}  // namespace brisel::shell
