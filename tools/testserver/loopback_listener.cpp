#include "tools/testserver/loopback_listener.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>
#include <string>

namespace testserver {

int listenOnLoopback(int& port, const char* who) {
  const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  // The checks short-circuit, so no later call runs on a failed step, and the socket is closed
  // before the throw.
  if (listener < 0 || ::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(listener, 16) != 0 || ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    if (listener >= 0) ::close(listener);
    throw std::runtime_error(std::string(who) + ": cannot listen on 127.0.0.1");
  }
  // sin_port is in network byte order; ntohs gives the number a client connects to.
  port = ntohs(address.sin_port);
  return listener;
}

}  // namespace testserver
