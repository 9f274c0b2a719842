// A loopback HTTP listener that plays a server whose keep-alive runs out just as a client reuses the
// connection: on each connection it answers the first request and keeps the connection open, then
// closes it on the next request without a byte of answer. A client that sends its request again on
// a fresh connection gets the answer there. Connections are served one after another.
#pragma once

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace testserver {

class StaleConnectionServer {
 public:
  // One request as it arrived: the connection it came on (counted from 0), its method, and its
  // body (Content-Length bytes or the decoded chunks; both empty for a request closed unread);
  // `answered` is false for the dropped ones.
  struct Request {
    int connection = 0;
    std::string method;
    std::string body;
    bool answered = false;
  };

  // How the second request on a connection is dropped: read whole, then the connection closed (the
  // client sees the end of the stream); or the connection closed as the request's first bytes
  // arrive, unread (the client sees a reset).
  enum class Drop { AfterReading, Unread };

  // Answers with status 200 and `body`.
  explicit StaleConnectionServer(std::string body, Drop drop = Drop::AfterReading);
  ~StaleConnectionServer();
  StaleConnectionServer(const StaleConnectionServer&) = delete;
  StaleConnectionServer& operator=(const StaleConnectionServer&) = delete;

  std::string url(const std::string& path) const;
  std::vector<Request> requests() const;

 private:
  void serve(int client, int connection);

  std::string body_;
  Drop drop_;
  int listener_ = -1;
  int port_ = 0;
  std::atomic<bool> stopping_{false};
  std::thread thread_;
  mutable std::mutex mutex_;
  std::vector<Request> requests_;
};

}  // namespace testserver
