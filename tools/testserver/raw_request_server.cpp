/*
 * Serves one connection at a time on its own thread: serve reads the head up to the blank line,
 * reads Content-Length bytes of body, records both, and answers 200 with Connection: close.
 * stopping_ is passed to each wait, so the destructor's join ends a wait that is in progress.
 */
#include "tools/testserver/raw_request_server.h"

#include <sys/socket.h>
#include <unistd.h>

#include "tools/testserver/client_socket.h"
#include "tools/testserver/loopback_listener.h"

namespace testserver {

// Scans the CRLF-separated lines, the request line included; the name is compared in lowercase and
// the first match wins. Only leading blanks are trimmed from the value.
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
    // Past the last line end is head.size(), so start runs beyond the size and the loop ends.
    start = end + 2;
  }
  return {};
}

RawRequestServer::RawRequestServer() {
  listener_ = listenOnLoopback(port_, "RawRequestServer");
  thread_ = std::thread([this] {
    while (waitUntilReadable(listener_, stopping_)) {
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
  // stoul throws on a value that is not numeric; the request is then left unrecorded and the
  // connection is closed unanswered.
  try {
    length = std::stoul(request.header("Content-Length").empty() ? "0" : request.header("Content-Length"));
  } catch (...) {
    return;
  }
  // A client that sent "Expect: 100-continue" may hold back its body until it gets this interim
  // answer.
  if (lowercase(request.header("Expect")) == "100-continue") sendAll(client, "HTTP/1.1 100 Continue\r\n\r\n");
  // Bytes read past the blank line already begin the body; anything beyond Content-Length is cut
  // off below.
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
