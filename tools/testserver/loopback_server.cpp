/*
 * Runs cpp-httplib servers on loopback whose every request goes through dispatch, which records it
 * and runs the latest matching scripted handler, plus the respond:: factories that build those
 * handlers and a ClosingServer that drops each connection. A factory builds the server, and the
 * constructor sets timeouts and routes every method and path to dispatch. start then binds and
 * runs the listen loop on its own thread, and stop, also run by the destructor, ends that loop and
 * joins it. The request log and route table sit behind one mutex, because the server's worker
 * threads and the test thread both use them.
 */
#include "tools/testserver/loopback_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <set>
#include <stdexcept>

#include "tools/testserver/loopback_listener.h"

namespace testserver {

namespace {
// How long the server waits for a client's next bytes, or for room to send to it.
constexpr time_t kClientWaitSeconds = 60;
}  // namespace

// Gives an empty string both for an absent field and for one sent empty; hasHeader tells the two
// apart.
std::string RecordedRequest::header(const std::string& name) const {
  auto it = headers.find(name);
  return it == headers.end() ? std::string() : it->second;
}

// The constructor is private, hence new rather than make_unique; start runs before returning, so
// the caller gets a server that already listens.
std::unique_ptr<LoopbackServer> LoopbackServer::http() {
  auto server = std::unique_ptr<LoopbackServer>(new LoopbackServer(std::make_unique<httplib::Server>(), false));
  server->start();
  return server;
}

// is_valid is false when cpp-httplib could not set up TLS from the certificate and key; the throw
// comes before start, so no thread is left running.
std::unique_ptr<LoopbackServer> LoopbackServer::https(const TestCertificate& certificate) {
  auto ssl = std::make_unique<httplib::SSLServer>(certificate.certificate.get(), certificate.key.get());
  if (!ssl->is_valid()) throw std::runtime_error("LoopbackServer: TLS setup failed");
  auto server = std::unique_ptr<LoopbackServer>(new LoopbackServer(std::move(ssl), true));
  server->start();
  return server;
}

LoopbackServer::LoopbackServer(std::unique_ptr<httplib::Server> server, bool secure)
    : server_(std::move(server)), secure_(secure) {
  // Benchmarks send thousands of requests over one connection.
  server_->set_keep_alive_max_count(1000000);
  // Stopping waits for every open connection's keep-alive to run out, and libcurl may still hold
  // one: a short keep-alive keeps that wait short.
  server_->set_keep_alive_timeout(1);
  // A client in the middle of its handshake or request is waited for longer than any test waits
  // for an answer, so that the server never gives up on a slow client first (cpp-httplib's 5 s
  // would drop a client whose certificate check, or a delegate's answer to it, takes that long on
  // a loaded machine). A client that goes away ends the wait at once.
  server_->set_read_timeout(kClientWaitSeconds);
  server_->set_write_timeout(kClientWaitSeconds);
  server_->set_tcp_nodelay(true);  // answers in several writes must not wait for ACKs
  // The lambda captures this, so dispatch runs on the server's threads; the destructor's stop
  // joins them before any member goes away.
  auto route = [this](const httplib::Request& request, httplib::Response& response) { dispatch(request, response); };
  // The regex ".*" matches every path, so path matching is left to the routes in dispatch.
  const std::string any = ".*";
  server_->Get(any, route);
  server_->Post(any, route);
  server_->Put(any, route);
  server_->Delete(any, route);
  server_->Patch(any, route);
  server_->Options(any, route);
}

void LoopbackServer::start() {
  // bind_to_any_port gives the bound port, or a value of 0 or less when binding fails.
  port_ = server_->bind_to_any_port("127.0.0.1");
  if (port_ <= 0) throw std::runtime_error("LoopbackServer: cannot bind 127.0.0.1");
  // listen_after_bind blocks until stop; the polling that follows holds start back until the
  // server runs, so that a test's first request or an early stop does not race the startup.
  thread_ = std::thread([this] { server_->listen_after_bind(); });
  while (!server_->is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

LoopbackServer::~LoopbackServer() { stop(); }

void LoopbackServer::stop() {
  // server_->stop makes listen_after_bind return. On a second call the thread is no longer
  // joinable, so the join is skipped.
  server_->stop();
  if (thread_.joinable()) thread_.join();
}

// Takes the mutex because dispatch reads routes_ on the server's threads while tests add routes.
void LoopbackServer::on(const std::string& method, const std::string& pattern, Handler handler) {
  std::lock_guard lock(mutex_);
  routes_.push_back({method, pattern, std::move(handler)});
}

void LoopbackServer::dispatch(const httplib::Request& request, httplib::Response& response) {
  Handler handler;
  {
    std::lock_guard lock(mutex_);
    // target keeps the query ("/a?x=1"); when it is empty the path stands in.
    std::string target = request.target.empty() ? request.path : request.target;
    // The request is recorded before any route is matched, so the 404 answers below are recorded
    // too.
    requests_.push_back({request.method, request.path, target, request.headers, request.body, request.remote_port,
                         std::chrono::steady_clock::now()});
    // The latest matching registration wins, so a test can replace an answer.
    for (auto it = routes_.rbegin(); it != routes_.rend(); ++it) {
      if (it->method != "*" && it->method != request.method) continue;
      bool prefix = !it->pattern.empty() && it->pattern.back() == '*' &&
                    request.path.compare(0, it->pattern.size() - 1, it->pattern, 0, it->pattern.size() - 1) == 0;
      if (it->pattern == request.path || prefix) {
        // The handler is copied so that it runs after the lock is released: a slow handler
        // (respond::after) does not hold up other requests, and a handler may call on() without
        // deadlocking.
        handler = it->handler;
        break;
      }
    }
  }
  if (handler) {
    handler(request, response);
  } else {
    response.status = 404;
    response.set_content("not found", "text/plain");
  }
}

std::string LoopbackServer::baseURL(const std::string& host) const {
  // port_ is 0 until start has run.
  return std::string(secure_ ? "https" : "http") + "://" + host + ":" + std::to_string(port_);
}

std::string LoopbackServer::url(const std::string& path, const std::string& host) const {
  return baseURL(host) + path;
}

std::vector<RecordedRequest> LoopbackServer::requests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

// Connections are told apart by client port alone, so a later connection that reuses a port counts
// once.
std::size_t LoopbackServer::connectionCount() const {
  std::lock_guard lock(mutex_);
  std::set<int> ports;
  for (const auto& request : requests_) ports.insert(request.remotePort);
  return ports.size();
}

std::size_t LoopbackServer::requestCount() const {
  std::lock_guard lock(mutex_);
  return requests_.size();
}

namespace respond {

// Every argument is captured by value, so the handler can answer any number of requests.
Handler with(int status, std::string body, httplib::Headers headers, std::string contentType) {
  return [=](const httplib::Request&, httplib::Response& response) {
    response.status = status;
    for (const auto& [name, value] : headers) response.set_header(name, value);
    response.set_content(body, contentType);
  };
}

Handler json(int status, std::string body) {
  return with(status, std::move(body), {}, "application/json; charset=UTF-8");
}

// The announced length is body.size(). With a 100-byte body and bytesBeforeDrop 40, the first call
// (offset 0) writes 40 bytes, and the next call (offset 40) returns false. With bytesBeforeDrop 0
// only the headers go out.
Handler truncated(std::string body, std::size_t bytesBeforeDrop, std::string contentType) {
  return [=](const httplib::Request&, httplib::Response& response) {
    response.status = 200;
    response.set_content_provider(body.size(), contentType,
                                  [=](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                                    if (offset >= bytesBeforeDrop) return false;  // closes the connection
                                    sink.write(body.data() + offset, std::min(bytesBeforeDrop, body.size()) - offset);
                                    return true;
                                  });
  };
}

// The body is built once, when the handler is made; each part starts with "--boundary" and the
// last line "--boundary--" closes the multipart body.
Handler batch(std::vector<BatchPart> parts, std::string boundary) {
  std::string body;
  for (const auto& part : parts) {
    body += "--" + boundary + "\r\nContent-Type: application/http\r\nContent-ID: response-" + part.contentID +
            "\r\n\r\nHTTP/1.1 " + std::to_string(part.status) + " " + part.statusText +
            "\r\nContent-Type: application/json; charset=UTF-8\r\n\r\n" + part.payload + "\r\n";
  }
  body += "--" + boundary + "--\r\n";
  return with(200, body, {}, "multipart/mixed; boundary=" + boundary);
}

// The sleep runs on the server's worker thread that serves this request.
Handler after(int milliseconds, Handler then) {
  return [=](const httplib::Request& request, httplib::Response& response) {
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
    then(request, response);
  };
}

// The body is "moved", labelled text/plain by with's default.
Handler redirect(int status, std::string location) {
  return with(status, "moved", {{"Location", location}});
}

Handler sequence(std::vector<Handler> handlers) {
  // The counter sits behind a shared_ptr, so every copy of the returned std::function advances the
  // same count; it is atomic because requests may arrive on several threads.
  auto next = std::make_shared<std::atomic<std::size_t>>(0);
  return [handlers, next](const httplib::Request& request, httplib::Response& response) {
    // With three handlers, requests 0, 1 and 2 take handlers 0, 1 and 2, and every later request
    // takes handler 2.
    std::size_t index = next->fetch_add(1);
    if (index >= handlers.size()) index = handlers.size() - 1;
    handlers[index](request, response);
  };
}

Handler basicAuth(std::string user, std::string password, std::string realm, Handler then) {
  // Base64 of "user:password", written out here to keep the server free of other helpers.
  static const char* alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  // Encoding happens once, when the handler is made. Each group of 3 input bytes gives 4
  // characters; a short last group pads with '='. For 4 input bytes: i=0 gives 4 characters, and
  // i=3 has 1 byte, giving 2 characters and "==", 8 in all.
  std::string plain = user + ":" + password, encoded;
  for (std::size_t i = 0; i < plain.size(); i += 3) {
    std::uint32_t n = static_cast<std::uint8_t>(plain[i]) << 16;
    if (i + 1 < plain.size()) n |= static_cast<std::uint8_t>(plain[i + 1]) << 8;
    if (i + 2 < plain.size()) n |= static_cast<std::uint8_t>(plain[i + 2]);
    encoded += alphabet[(n >> 18) & 63];
    encoded += alphabet[(n >> 12) & 63];
    encoded += i + 1 < plain.size() ? alphabet[(n >> 6) & 63] : '=';
    encoded += i + 2 < plain.size() ? alphabet[n & 63] : '=';
  }
  std::string expected = "Basic " + encoded;
  return [=](const httplib::Request& request, httplib::Response& response) {
    // The comparison is exact, so a header with different case in "Basic" or extra spaces gets the
    // 401.
    if (request.get_header_value("Authorization") == expected) {
      then(request, response);
      return;
    }
    response.status = 401;
    response.set_header("WWW-Authenticate", "Basic realm=\"" + realm + "\"");
    response.set_content("authentication required", "text/plain");
  };
}

// Content-Length announces announcedLength, but only bytesBeforeDrop 'x' bytes are written. With
// 1000 and 100, the first call writes 100 bytes, and the second (offset 100) returns false, so the
// client sees 100 of 1000.
Handler dropAfter(std::size_t announcedLength, std::size_t bytesBeforeDrop) {
  return [=](const httplib::Request&, httplib::Response& response) {
    response.status = 200;
    response.set_content_provider(
        announcedLength, "application/octet-stream",
        [=](std::size_t offset, std::size_t, httplib::DataSink& sink) {
          if (offset >= bytesBeforeDrop) return false;  // closes the connection
          std::string part(bytesBeforeDrop - offset, 'x');
          sink.write(part.data(), part.size());
          return true;
        });
  };
}

// Each call writes at most chunkSize bytes, and the next offset follows what was written: a length
// of 10 and a chunkSize of 4 give writes of 4, 4 and 2. patternByte lets a client check each byte
// against its offset.
Handler largeBody(std::size_t length, std::size_t chunkSize) {
  return [=](const httplib::Request&, httplib::Response& response) {
    response.status = 200;
    response.set_content_provider(
        length, "application/octet-stream",
        [=](std::size_t offset, std::size_t, httplib::DataSink& sink) {
          std::size_t count = std::min(chunkSize, length - offset);
          std::string part(count, '\0');
          for (std::size_t i = 0; i < count; ++i) part[i] = static_cast<char>(patternByte(offset + i));
          sink.write(part.data(), part.size());
          return true;
        });
  };
}

Handler endless(std::string contentType, char filler) {
  return [=](const httplib::Request&, httplib::Response& response) {
    response.status = 200;
    // Each call writes 64 KiB; once the client is gone sink.write returns false, and the
    // provider's false return ends the answer.
    response.set_chunked_content_provider(contentType, [filler](std::size_t, httplib::DataSink& sink) {
      const std::string part(64 * 1024, filler);
      return sink.write(part.data(), part.size());
    });
  };
}

Handler echo() {
  return [](const httplib::Request& request, httplib::Response& response) {
    std::string text = request.method + "\n";
    // Fields come out in the header map's order, which follows field names rather than the order
    // they were sent in.
    for (const auto& [name, value] : request.headers) text += name + ": " + value + "\n";
    text += "\n" + request.body;
    response.status = 200;
    response.set_content(text, "text/plain");
  };
}

}  // namespace respond

// The 50 ms poll timeout lets the loop see stopping_ at least that often, so the destructor's join
// does not wait on a blocked accept.
ClosingServer::ClosingServer() {
  listener_ = listenOnLoopback(port_, "ClosingServer");
  thread_ = std::thread([this] {
    while (!stopping_.load()) {
      pollfd fd{listener_, POLLIN, 0};
      if (poll(&fd, 1, 50) <= 0) continue;
      int client = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
      if (client < 0) continue;
      // Read what the client sent, so that the close is seen as an empty reply, not a reset.
      char buffer[4096];
      pollfd in{client, POLLIN, 0};
      // Waits up to 200 ms for the request; MSG_DONTWAIT keeps recv from blocking, and up to 4096
      // bytes are drained.
      if (poll(&in, 1, 200) > 0) (void)recv(client, buffer, sizeof buffer, MSG_DONTWAIT);
      close(client);
    }
  });
}

// The join comes before the close, so the thread never polls a closed descriptor.
ClosingServer::~ClosingServer() {
  stopping_.store(true);
  if (thread_.joinable()) thread_.join();
  close(listener_);
}

}  // namespace testserver
