// A URL load request: a value that copies cheaply (the body is shared, never copied).
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/base/bytes.h"
#include "platform/base/url.h"
#include "platform/net/http_headers.h"
#include "platform/net/input_stream.h"

namespace platform {

enum class UrlRequestCachePolicy {
  UseProtocolCachePolicy = 0,
  ReloadIgnoringLocalCacheData = 1,
  ReturnCacheDataElseLoad = 2,
  ReturnCacheDataDontLoad = 3,
};

class UrlRequest {
 public:
  static constexpr double kDefaultTimeoutInterval = 60.0;

  UrlRequest() = default;
  explicit UrlRequest(Url url, UrlRequestCachePolicy cachePolicy = UrlRequestCachePolicy::UseProtocolCachePolicy,
                      double timeoutInterval = kDefaultTimeoutInterval)
      : url_(std::move(url)), cachePolicy_(cachePolicy), timeoutInterval_(timeoutInterval) {}

  // Nothing for a request without URL.
  const std::optional<Url>& url() const { return url_; }
  void setUrl(std::optional<Url> url) { url_ = std::move(url); }

  // The method; "GET" unless set.
  const std::string& httpMethod() const { return method_; }
  void setHttpMethod(std::string method) { method_ = method.empty() ? "GET" : std::move(method); }

  const HttpHeaderFields& allHttpHeaderFields() const { return headers_; }
  void setAllHttpHeaderFields(HttpHeaderFields headers) { headers_ = std::move(headers); }
  std::optional<std::string> valueForHttpHeaderField(std::string_view name) const { return headers_.value(name); }
  // Sets the field; nothing removes it.
  void setValueForHttpHeaderField(std::optional<std::string> value, std::string_view name);
  // Drops the fields that carry credentials (see isCredentialHeaderField).
  void removeCredentialHeaderFields();
  void addValueForHttpHeaderField(std::string value, std::string_view name) { headers_.add(name, std::move(value)); }

  // The body in memory; setting one drops a body stream, and the reverse.
  const std::shared_ptr<const Bytes>& httpBody() const { return body_; }
  void setHttpBody(std::optional<Bytes> body);
  void setHttpBody(std::shared_ptr<const Bytes> body);
  const std::shared_ptr<InputStream>& httpBodyStream() const { return bodyStream_; }
  void setHttpBodyStream(std::shared_ptr<InputStream> stream);

  // Seconds without progress after which the load fails with a timeout.
  double timeoutInterval() const { return timeoutInterval_; }
  void setTimeoutInterval(double seconds) { timeoutInterval_ = seconds; }

  UrlRequestCachePolicy cachePolicy() const { return cachePolicy_; }
  void setCachePolicy(UrlRequestCachePolicy policy) { cachePolicy_ = policy; }

  // Whether the session adds stored cookies to this request and stores the response's cookies.
  bool httpShouldHandleCookies() const { return shouldHandleCookies_; }
  void setHttpShouldHandleCookies(bool value) { shouldHandleCookies_ = value; }

  // "<UrlRequest: url>" (no header values: they may hold secrets).
  std::string description() const;

 private:
  std::optional<Url> url_;
  std::string method_ = "GET";
  HttpHeaderFields headers_;
  std::shared_ptr<const Bytes> body_;
  std::shared_ptr<InputStream> bodyStream_;
  UrlRequestCachePolicy cachePolicy_ = UrlRequestCachePolicy::UseProtocolCachePolicy;
  double timeoutInterval_ = kDefaultTimeoutInterval;
  bool shouldHandleCookies_ = true;
};

}  // namespace platform
