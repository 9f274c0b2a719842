#include "tools/testserver/raw_request_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <stdexcept>

#include "tools/testserver/loopback_listener.h"

namespace testserver {

namespace {

std::string lowercase(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

// How often a wait for the client's bytes looks at whether the server is stopping.
constexpr int kStopCheckMs = 50;

// Waits for the client's next bytes, however slow it is; false at the end of the stream, on an
// error, or once the server stops.
bool receiveMore(int socket, std::string& into, const std::atomic<bool>& stopping) {
  while (!stopping.load()) {
    pollfd fd{socket, POLLIN, 0};
    const int ready = poll(&fd, 1, kStopCheckMs);
    if (ready < 0) return false;
    if (ready == 0) continue;
    char buffer[16384];
    ssize_t count = recv(socket, buffer, sizeof buffer, 0);
    if (count <= 0) return false;
    into.append(buffer, static_cast<std::size_t>(count));
    return true;
  }
  return false;
}

void sendAll(int socket, const std::string& bytes) {
  std::size_t sent = 0;
  while (sent < bytes.size()) {
    ssize_t count = send(socket, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
    if (count <= 0) return;
    sent += static_cast<std::size_t>(count);
  }
}

}  // namespace

std::string RawRequest::header(const std::string& name) const {
  std::string wanted = lowercase(name) + ":";
  std::size_t start = 0;
  while (start < head.size()) {
    std::size_t end = head.find("\r\n", start);
    if (end == std::string::npos) end = head.size();
    std::string line = head.substr(start, end - start);
    if (lowercase(line.substr(0, wanted.size())) == wanted) {
      std::string value = line.substr(wanted.size());
      value.erase(0, value.find_first_not_of(" \t"));
      return value;
    }
    start = end + 2;
  }
  return {};
}

RawRequestServer::RawRequestServer() {
  listener_ = listenOnLoopback(port_, "RawRequestServer");
  thread_ = std::thread([this] {
    while (!stopping_.load()) {
      pollfd fd{listener_, POLLIN, 0};
      if (poll(&fd, 1, kStopCheckMs) <= 0) continue;
      int client = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
      if (client < 0) continue;
      serve(client);
      close(client);
    }
  });
}

RawRequestServer::~RawRequestServer() {
  stopping_.store(true);
  if (thread_.joinable()) thread_.join();
  close(listener_);
}

std::string RawRequestServer::url(const std::string& path) const {
  return "http://127.0.0.1:" + std::to_string(port_) + path;
}

std::vector<RawRequest> RawRequestServer::requests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

void RawRequestServer::serve(int client) {
  std::string bytes;
  std::size_t headEnd;
  while ((headEnd = bytes.find("\r\n\r\n")) == std::string::npos)
    if (!receiveMore(client, bytes, stopping_)) return;
  RawRequest request;
  request.head = bytes.substr(0, headEnd);
  std::size_t length = 0;
  try {
    length = std::stoul(request.header("Content-Length").empty() ? "0" : request.header("Content-Length"));
  } catch (...) {
    return;
  }
  if (lowercase(request.header("Expect")) == "100-continue") sendAll(client, "HTTP/1.1 100 Continue\r\n\r\n");
  std::string body = bytes.substr(headEnd + 4);
  while (body.size() < length)
    if (!receiveMore(client, body, stopping_)) return;
  request.body = body.substr(0, length);
  {
    std::lock_guard lock(mutex_);
    requests_.push_back(std::move(request));
  }
  sendAll(client, "HTTP/1.1 200 OK\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
}

}  // namespace testserver
