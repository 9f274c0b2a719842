// A server that asks to renegotiate TLS 1.2 on a connection kept from an earlier request: the client
// declines (the certificate was checked for the transfer that opened the connection, which is gone),
// and every request is still answered.
#include <gtest/gtest.h>

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <openssl/ssl.h>

#include <atomic>
#include <chrono>
#include <future>
#include <string>
#include <thread>

#include "platform/net/server_trust.h"
#include "platform/net/tests/session_recorder.h"
#include "platform/net/tests/test_ca_trusted.h"
#include "tools/testserver/loopback_server.h"
#include "tools/testserver/test_ca.h"

namespace platform {
namespace {

using testing::makeSession;
using testing::Recorder;

// Serves three requests over TLS 1.2 on 127.0.0.1, on as many connections as the client opens: it
// answers the first once released, and asks to renegotiate before it answers the second.
class RenegotiatingServer {
 public:
  explicit RenegotiatingServer(const testserver::TestCertificate& certificate) {
    context_ = SSL_CTX_new(TLS_server_method());
    SSL_CTX_set_max_proto_version(context_, TLS1_2_VERSION);
    // A full handshake, certificate and all, when renegotiating.
    SSL_CTX_set_options(context_, SSL_OP_NO_SESSION_RESUMPTION_ON_RENEGOTIATION);
    SSL_CTX_use_certificate(context_, certificate.certificate.get());
    SSL_CTX_use_PrivateKey(context_, certificate.key.get());
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), length) != 0 || ::listen(listener_, 4) != 0 ||
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
      ADD_FAILURE() << "no loopback port";
      return;
    }
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] { serve(); });
  }
  ~RenegotiatingServer() {
    if (thread_.joinable()) thread_.join();
    ::close(listener_);
    SSL_CTX_free(context_);
  }
  RenegotiatingServer(const RenegotiatingServer&) = delete;
  RenegotiatingServer& operator=(const RenegotiatingServer&) = delete;

  void releaseFirstAnswer() { release_.set_value(); }
  std::string url() const { return "https://localhost:" + std::to_string(port_) + "/"; }
  int connections() const { return connections_; }

 private:
  static constexpr int kRequests = 3;
  static constexpr int kRenegotiatedRequest = 2;

  void serve() {
    int served = 0;
    while (served < kRequests) {
      pollfd waiting{listener_, POLLIN, 0};
      if (::poll(&waiting, 1, 10000) <= 0) return;
      const int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
      if (fd < 0) return;
      ++connections_;
      const timeval timeout{5, 0};
      ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
      SSL* ssl = SSL_new(context_);
      SSL_set_fd(ssl, fd);
      if (SSL_accept(ssl) == 1) {
        while (served < kRequests && readRequest(ssl)) {
          if (served == 0) released_.wait_for(std::chrono::seconds(20));
          if (served + 1 == kRenegotiatedRequest) {
            SSL_renegotiate(ssl);
            SSL_do_handshake(ssl);  // sends the request; the client answers on its next read
          }
          const std::string answer = "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok";
          SSL_write(ssl, answer.data(), static_cast<int>(answer.size()));
          ++served;
        }
      }
      SSL_free(ssl);
      ::close(fd);
    }
  }
  static bool readRequest(SSL* ssl) {
    std::string request;
    char buffer[1024];
    while (request.find("\r\n\r\n") == std::string::npos) {
      const int n = SSL_read(ssl, buffer, sizeof buffer);
      if (n <= 0) return false;
      request.append(buffer, static_cast<std::size_t>(n));
    }
    return true;
  }

  SSL_CTX* context_ = nullptr;
  int listener_ = -1;
  int port_ = 0;
  std::atomic<int> connections_{0};
  std::promise<void> release_;
  std::shared_future<void> released_ = release_.get_future().share();
  std::thread thread_;
};

using TlsRenegotiationTest = testing::TestCATrustedTest;

TEST_F(TlsRenegotiationTest, AServerAskingToRenegotiateAKeptConnectionIsDeclinedAndEveryRequestIsAnswered) {
  RenegotiatingServer server(authority_.issueLoopback());
  {
    auto other = testserver::LoopbackServer::http();
    other->on("GET", "/other", testserver::respond::with(200, "other"));
    auto recorder = std::make_shared<Recorder>();
    auto session = makeSession(recorder);
    auto expectAnswered = [&](const char* body) {
      ASSERT_TRUE(recorder->waitForCompletion());
      EXPECT_FALSE(recorder->error) << recorder->error->description();
      EXPECT_EQ(recorder->body(), body);
      recorder->completions = 0;
      recorder->data.clear();
    };
    // The first request opens the connection. Another request runs beside it and ends first, so the
    // first one's own state is gone by the time the connection serves the next request.
    session->dataTaskWithRequest(UrlRequest(testing::url(server.url())))->resume();
    auto otherRecorder = std::make_shared<Recorder>();
    auto otherSession = makeSession(otherRecorder);
    otherSession->dataTaskWithRequest(UrlRequest(testing::url(other->url("/other"))))->resume();
    ASSERT_TRUE(otherRecorder->waitForCompletion());
    server.releaseFirstAnswer();
    expectAnswered("ok");
    for (int request = 2; request <= 3; ++request) {
      SCOPED_TRACE(request);
      session->dataTaskWithRequest(UrlRequest(testing::url(server.url())))->resume();
      expectAnswered("ok");
    }
    // The certificate was offered to the delegate once per connection, at its first handshake (the
    // server drops a connection whose renegotiation was declined, so the last request may open one).
    EXPECT_EQ(recorder->challenges.size(), static_cast<std::size_t>(server.connections()));
    session->invalidateAndCancel();
    otherSession->invalidateAndCancel();
  }
}

}  // namespace
}  // namespace platform
