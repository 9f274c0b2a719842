// A loopback HTTP listener that keeps each request's bytes exactly as they arrived (head and body),
// for tests that check a client's raw output; cpp-httplib parses some bodies (multipart form data)
// before a handler sees them. It answers every request with 200 and an empty body, one request per
// connection.
#pragma once

#include <atomic>
#include <cstddef>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace testserver {

struct RawRequest {
  std::string head;  // request line and header fields, without the blank line
  std::string body;  // exactly Content-Length bytes

  // The value of a header field (name compared without case), or "".
  std::string header(const std::string& name) const;
};

class RawRequestServer {
 public:
  RawRequestServer();
  ~RawRequestServer();
  RawRequestServer(const RawRequestServer&) = delete;
  RawRequestServer& operator=(const RawRequestServer&) = delete;

  int port() const { return port_; }
  std::string url(const std::string& path) const;
  std::vector<RawRequest> requests() const;

 private:
  void serve(int client);

  int listener_ = -1;
  int port_ = 0;
  std::atomic<bool> stopping_{false};
  std::thread thread_;
  mutable std::mutex mutex_;
  std::vector<RawRequest> requests_;
};

}  // namespace testserver
