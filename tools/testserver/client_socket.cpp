/*
 * Implements the connection helpers the test servers share. Every wait polls in 50 ms slices so
 * that a set stopping flag is noticed soon. receiveMore waits, then takes at most one 16 KiB read
 * per call, and sendAll loops over partial sends.
 */
#include "tools/testserver/client_socket.h"

#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <cctype>
#include <cerrno>

namespace testserver {

namespace {
// How often a wait looks at whether the server is stopping.
constexpr int kStoppingLookMs = 50;
}  // namespace

bool waitUntilReadable(int socket, const std::atomic<bool>& stopping) {
  while (!stopping.load()) {
    pollfd ready{socket, POLLIN, 0};
    const int count = ::poll(&ready, 1, kStoppingLookMs);
    if (count > 0) return true;
    // An interrupted poll (EINTR) just tries again; any other poll error ends the wait.
    if (count < 0 && errno != EINTR) return false;
  }
  return false;
}

bool receiveMore(int socket, std::string& into, const std::atomic<bool>& stopping) {
  if (!waitUntilReadable(socket, stopping)) return false;
  char buffer[16384];
  const ssize_t count = ::recv(socket, buffer, sizeof buffer, 0);
  // Zero means the client closed and a negative count is an error; both report the end of the
  // stream.
  if (count <= 0) return false;
  into.append(buffer, static_cast<std::size_t>(count));
  return true;
}

void sendAll(int socket, std::string_view bytes) {
  std::size_t sent = 0;
  while (sent < bytes.size()) {
    // MSG_NOSIGNAL makes a send to a closed connection fail here instead of raising SIGPIPE.
    const ssize_t count = ::send(socket, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
    if (count <= 0) return;
    sent += static_cast<std::size_t>(count);
  }
}

std::string lowercase(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

}  // namespace testserver
