#pragma once
// The few socket calls whose form differs between POSIX and Winsock, for the loopback fixture
// servers of the native tests. Sockets are kept as int (a Winsock handle fits).
#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

#ifndef MSG_NOSIGNAL
#define MSG_NOSIGNAL 0  // Winsock never raises a signal on a closed peer
#endif

namespace brisel::testsupport {

inline void startSockets() {
#ifdef _WIN32
  static const bool started = [] {
    WSADATA data;
    return WSAStartup(MAKEWORD(2, 2), &data) == 0;
  }();
  (void)started;
#endif
}

inline void closeSocket(int fd) {
#ifdef _WIN32
  ::closesocket(static_cast<SOCKET>(fd));
#else
  ::close(fd);
#endif
}

// Wakes the threads blocked on the socket. Winsock's accept() wakes only when the listening
// socket is closed, so there it is closed here and `closeListener` does nothing.
inline void wakeListener(int fd) {
#ifdef _WIN32
  ::closesocket(static_cast<SOCKET>(fd));
#else
  ::shutdown(fd, SHUT_RDWR);
#endif
}

inline void closeListener(int fd) {
#ifndef _WIN32
  ::close(fd);
#else
  (void)fd;
#endif
}

inline void shutdownSocket(int fd) {
#ifdef _WIN32
  ::shutdown(static_cast<SOCKET>(fd), SD_BOTH);
#else
  ::shutdown(fd, SHUT_RDWR);
#endif
}

}  // namespace brisel::testsupport
