// The settings a URL session is made with; the session keeps its own copy.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/net/http_cookie_storage.h"
#include "platform/net/http_headers.h"

namespace platform {

enum class TlsProtocolVersion { TLSv12 = 0x0303, TLSv13 = 0x0304 };

class UrlSessionConfiguration {
 public:
  // Cookies in the process's shared storage.
  static UrlSessionConfiguration defaultSessionConfiguration();
  // Cookies in a storage of the session's own, which nothing else sees.
  static UrlSessionConfiguration ephemeralSessionConfiguration();
  // A session named by `identifier`. Its transfers run while this process runs; they do not
  // outlive it, so a later process that makes a session with the same identifier finds no tasks.
  static UrlSessionConfiguration backgroundSessionConfiguration(std::string identifier);

  const std::optional<std::string>& identifier() const { return identifier_; }
  bool isBackground() const { return identifier_.has_value(); }

  const std::shared_ptr<HttpCookieStorage>& httpCookieStorage() const { return cookieStorage_; }
  void setHttpCookieStorage(std::shared_ptr<HttpCookieStorage> storage) { cookieStorage_ = std::move(storage); }
  bool httpShouldSetCookies() const { return shouldSetCookies_; }
  void setHttpShouldSetCookies(bool value) { shouldSetCookies_ = value; }

  // Header fields sent with every request that does not set them itself.
  const HttpHeaderFields& httpAdditionalHeaders() const { return additionalHeaders_; }
  void setHttpAdditionalHeaders(HttpHeaderFields headers) { additionalHeaders_ = std::move(headers); }

  // Seconds without progress before a request fails (used when the request's own is not above 0),
  // and seconds a whole transfer may take.
  double timeoutIntervalForRequest() const { return requestTimeout_; }
  void setTimeoutIntervalForRequest(double seconds) { requestTimeout_ = seconds; }
  double timeoutIntervalForResource() const { return resourceTimeout_; }
  void setTimeoutIntervalForResource(double seconds) { resourceTimeout_ = seconds; }

  // The oldest TLS version offered; never below TLS 1.2.
  TlsProtocolVersion tlsMinimumSupportedProtocolVersion() const { return tlsMinimum_; }
  void setTlsMinimumSupportedProtocolVersion(TlsProtocolVersion version) { tlsMinimum_ = version; }

  int httpMaximumConnectionsPerHost() const { return maxConnectionsPerHost_; }
  void setHttpMaximumConnectionsPerHost(int count) { maxConnectionsPerHost_ = count; }

  // A session whose delegate queue is the main queue runs its transfers on the main run loop: its
  // events reach the delegate without a thread hop, but its sockets are served only when the main
  // thread turns its loop. With this set, its transfers run on the network thread instead: a
  // connection, its TLS handshake and the request go on while the main thread works, and each batch
  // of events then crosses once to the main queue. For a session made for one request whose reply
  // the main thread does not wait for idly (a token request sent before other work). No effect on
  // sessions with another delegate queue, which always run on the network thread.
  bool runsOffMainLoop() const { return runsOffMainLoop_; }
  void setRunsOffMainLoop(bool value) { runsOffMainLoop_ = value; }

 private:
  std::optional<std::string> identifier_;
  std::shared_ptr<HttpCookieStorage> cookieStorage_;
  bool shouldSetCookies_ = true;
  HttpHeaderFields additionalHeaders_;
  double requestTimeout_ = 60.0;
  double resourceTimeout_ = 7 * 24 * 3600.0;
  TlsProtocolVersion tlsMinimum_ = TlsProtocolVersion::TLSv12;
  int maxConnectionsPerHost_ = 6;
  bool runsOffMainLoop_ = false;
};

}  // namespace platform
