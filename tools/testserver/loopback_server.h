// Loopback HTTP and HTTPS servers for tests and benchmarks, on cpp-httplib. They listen on 127.0.0.1
// only, on a port the kernel picks, and record every request they answer. Tests script the answers
// with handlers; the helpers below cover the usual scripts (status codes, delays, redirects,
// Retry-After, Set-Cookie, Basic challenges, dropped connections and large bodies in small chunks).
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <httplib.h>

#include "tools/testserver/test_ca.h"

namespace testserver {

// One request as the server saw it.
struct RecordedRequest {
  std::string method;
  std::string path;    // without the query
  std::string target;  // path and query as sent
  httplib::Headers headers;
  std::string body;
  int remotePort = 0;  // tells connections apart
  std::chrono::steady_clock::time_point arrived;  // orders requests across servers

  bool hasHeader(const std::string& name) const { return headers.find(name) != headers.end(); }
  std::string header(const std::string& name) const;
};

using Handler = std::function<void(const httplib::Request&, httplib::Response&)>;

class LoopbackServer {
 public:
  // A plain HTTP server.
  static std::unique_ptr<LoopbackServer> http();
  // An HTTPS server presenting `certificate`.
  static std::unique_ptr<LoopbackServer> https(const TestCertificate& certificate);

  ~LoopbackServer();  // stops
  LoopbackServer(const LoopbackServer&) = delete;
  LoopbackServer& operator=(const LoopbackServer&) = delete;

  // Registers a handler for a method ("GET", "POST", ...; "*" for any) and an exact path, or a
  // path prefix ending in "*" ("/files/*"). Handlers may be added while the server runs.
  void on(const std::string& method, const std::string& pattern, Handler handler);

  // Stops listening and returns once no handler runs any more; later calls do nothing. An owner
  // whose handlers use its other members stops the server first, while they are all still there.
  void stop();

  int port() const { return port_; }
  bool isSecure() const { return secure_; }
  // "http://127.0.0.1:<port>" (or https, or another host name that reaches 127.0.0.1).
  std::string baseURL(const std::string& host = "127.0.0.1") const;
  std::string url(const std::string& path, const std::string& host = "127.0.0.1") const;

  std::vector<RecordedRequest> requests() const;
  std::size_t requestCount() const;
  // The number of client connections that sent the recorded requests.
  std::size_t connectionCount() const;

  httplib::Server& server() { return *server_; }

 private:
  LoopbackServer(std::unique_ptr<httplib::Server> server, bool secure);
  void start();
  void dispatch(const httplib::Request& request, httplib::Response& response);

  std::unique_ptr<httplib::Server> server_;
  bool secure_;
  int port_ = 0;
  std::thread thread_;
  mutable std::mutex mutex_;
  std::vector<RecordedRequest> requests_;
  struct Route {
    std::string method;
    std::string pattern;
    Handler handler;
  };
  std::vector<Route> routes_;
};

// Scripts for handlers.
namespace respond {

// A fixed answer.
Handler with(int status, std::string body = "", httplib::Headers headers = {},
             std::string contentType = "text/plain");
// A JSON answer: `body` labelled "application/json; charset=UTF-8".
Handler json(int status, std::string body);
// An answer of status 200 and `contentType` whose body stops after `bytesBeforeDrop` of the
// announced `body`, then closes the connection (a truncated answer).
Handler truncated(std::string body, std::size_t bytesBeforeDrop, std::string contentType);
// One embedded response of a batch answer: the Content-ID it answers (sent as "response-<id>"),
// its status line's code and text, and its JSON payload ("" for none).
struct BatchPart {
  std::string contentID;
  int status = 200;
  std::string statusText = "OK";
  std::string payload;
};
// A "multipart/mixed" batch answer with these parts, separated by `boundary`.
Handler batch(std::vector<BatchPart> parts, std::string boundary = "batch_test_boundary");
// Waits, then answers as `then` does.
Handler after(int milliseconds, Handler then);
// A redirect to `location` with the given status.
Handler redirect(int status, std::string location);
// Each request takes the next handler of the list; the last one repeats.
Handler sequence(std::vector<Handler> handlers);
// Answers 401 with a Basic challenge unless the request carries these credentials; then `then`.
Handler basicAuth(std::string user, std::string password, std::string realm, Handler then);
// Sends the headers and `bytesBeforeDrop` body bytes of a body announced as `announcedLength`, then
// closes the connection.
Handler dropAfter(std::size_t announcedLength, std::size_t bytesBeforeDrop);
// A body of `length` bytes of patternByte(i), written `chunkSize` bytes at a time.
Handler largeBody(std::size_t length, std::size_t chunkSize);
// An answer of status 200 and `contentType` whose chunked body never ends: 64 KiB of `filler` at a
// time until the client goes away (a hostile server).
Handler endless(std::string contentType, char filler = 'x');
// Echoes the request: method, headers and body as a JSON-free text "METHOD\nname: value\n...\n\nbody".
Handler echo();

}  // namespace respond

// The byte at offset i of respond::largeBody's body.
inline std::uint8_t patternByte(std::size_t i) { return static_cast<std::uint8_t>((i * 31 + 7) & 0xff); }

// A TCP listener on 127.0.0.1 that accepts every connection and closes it at once, unanswered.
class ClosingServer {
 public:
  ClosingServer();
  ~ClosingServer();
  ClosingServer(const ClosingServer&) = delete;
  ClosingServer& operator=(const ClosingServer&) = delete;
  int port() const { return port_; }

 private:
  int listener_ = -1;
  int port_ = 0;
  std::atomic<bool> stopping_{false};
  std::thread thread_;
};

}  // namespace testserver
