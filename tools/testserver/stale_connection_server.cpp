/*
 * Serves connections one after another on its own thread. serve answers the first request on each,
 * then drops the second, read whole or left unread. Connection does the byte work: it buffers what
 * arrives, splits off heads, and reads Content-Length or chunked bodies. Each request is logged
 * under the mutex.
 */
#include "tools/testserver/stale_connection_server.h"

#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>

#include "tools/testserver/client_socket.h"
#include "tools/testserver/loopback_listener.h"

namespace testserver {

namespace {

class Connection {
 public:
  Connection(int socket, const std::atomic<bool>& stopping) : socket_(socket), stopping_(stopping) {}

  // The next request's method and body; nothing once the client closed or the server stops.
  std::optional<StaleConnectionServer::Request> readRequest() {
    std::size_t headEnd;
    while ((headEnd = buffer_.find("\r\n\r\n")) == std::string::npos)
      if (!receiveMore()) return std::nullopt;
    // Only the head leaves the buffer; bytes past the blank line stay there for the body or the
    // next request.
    const std::string head = buffer_.substr(0, headEnd);
    buffer_.erase(0, headEnd + 4);
    StaleConnectionServer::Request request;
    request.method = head.substr(0, head.find(' '));
    // The head is lowercased only for field lookup; the method is taken from the head as sent.
    const std::string lower = lowercase(head);
    if (auto length = fieldValue(lower, "content-length")) {
      // strtoul gives 0 for a value that is not numeric, which leaves the body empty.
      const std::size_t count = std::strtoul(length->c_str(), nullptr, 10);
      if (!take(count, request.body)) return std::nullopt;
    } else if (fieldValue(lower, "transfer-encoding") == "chunked") {
      while (true) {
        std::string sizeLine;
        if (!takeLine(sizeLine)) return std::nullopt;
        // Sizes are hexadecimal. For "5\r\nhello\r\n0\r\n\r\n" the first turn takes "hello" and
        // its CRLF, and the second takes size 0, then the empty line, and stops.
        const std::size_t size = std::strtoul(sizeLine.c_str(), nullptr, 16);
        std::string chunk, end;
        if (!take(size, chunk) || !takeLine(end)) return std::nullopt;
        if (size == 0) break;
        request.body += chunk;
      }
    }
    return request;
  }

  // Waits until bytes are there to read, without reading them; false when the client closed first
  // or the server stops.
  bool waitForBytes() {
    // Bytes already buffered count as arrived. MSG_PEEK leaves the byte in the socket, so closing
    // with it unread makes the kernel send a reset.
    if (!buffer_.empty()) return true;
    char byte;
    return waitUntilReadable(socket_, stopping_) && ::recv(socket_, &byte, 1, MSG_PEEK) > 0;
  }

  void send(const std::string& bytes) { sendAll(socket_, bytes); }

 private:
  // The value of a field in a lowercased head.
  static std::optional<std::string> fieldValue(const std::string& head, const std::string& name) {
    // Searching for CRLF, the name and ':' makes the name start a line and keeps the request line
    // out; for "content-length" start skips 14+3 characters past the match.
    const std::size_t at = head.find("\r\n" + name + ":");
    if (at == std::string::npos) return std::nullopt;
    const std::size_t start = head.find_first_not_of(" \t", at + name.size() + 3);
    const std::size_t end = head.find("\r\n", start);
    // The last field of a head has no CRLF after it, so its value runs to the end.
    return head.substr(start, end == std::string::npos ? std::string::npos : end - start);
  }

  bool receiveMore() { return testserver::receiveMore(socket_, buffer_, stopping_); }

  bool take(std::size_t count, std::string& into) {
    while (buffer_.size() < count)
      if (!receiveMore()) return false;
    into.append(buffer_, 0, count);
    buffer_.erase(0, count);
    return true;
  }

  bool takeLine(std::string& line) {
    std::size_t end;
    while ((end = buffer_.find("\r\n")) == std::string::npos)
      if (!receiveMore()) return false;
    line = buffer_.substr(0, end);
    buffer_.erase(0, end + 2);
    return true;
  }

  int socket_;
  const std::atomic<bool>& stopping_;
  std::string buffer_;
};

}  // namespace

StaleConnectionServer::StaleConnectionServer(std::string body, Drop drop) : body_(std::move(body)), drop_(drop) {
  listener_ = listenOnLoopback(port_, "StaleConnectionServer");
  thread_ = std::thread([this] {
    int connections = 0;
    while (waitUntilReadable(listener_, stopping_)) {
      const int client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
      if (client < 0) continue;
      // connections is local to the accept thread and counts from 0 in accept order.
      serve(client, connections++);
      ::close(client);
    }
  });
}

StaleConnectionServer::~StaleConnectionServer() {
  stopping_.store(true);
  if (thread_.joinable()) thread_.join();
  ::close(listener_);
}

std::string StaleConnectionServer::url(const std::string& path) const {
  return "http://127.0.0.1:" + std::to_string(port_) + path;
}

std::vector<StaleConnectionServer::Request> StaleConnectionServer::requests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

void StaleConnectionServer::serve(int client, int connection) {
  Connection stream(client, stopping_);
  // Turn 0 is answered; turn 1 is dropped, either unread or after reading.
  for (int index = 0; index < 2; ++index) {
    if (index == 1 && drop_ == Drop::Unread) {
      if (!stream.waitForBytes()) return;
      std::lock_guard lock(mutex_);
      // The unread request is logged with an empty method and body, and answered false.
      requests_.push_back({connection, "", "", false});
      return;  // closed with the request unread: a reset
    }
    auto request = stream.readRequest();
    if (!request) return;
    request->connection = connection;
    // Only the first request on a connection is marked answered; the second is logged and then the
    // connection is closed without an answer.
    request->answered = index == 0;
    {
      std::lock_guard lock(mutex_);
      requests_.push_back(*request);
    }
    if (!request->answered) return;  // closed unanswered
    stream.send("HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: " + std::to_string(body_.size()) +
                "\r\n\r\n" + body_);
  }
}

}  // namespace testserver
