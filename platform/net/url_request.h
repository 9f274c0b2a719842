// A URL load request: a value that copies cheaply. Copies share one immutable state until one of them
// is changed; every mutator first makes the state its own (copy-on-write), so a change to one copy never
// shows in another. Copies may be made and dropped on different threads at once.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>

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
                      double timeoutInterval = kDefaultTimeoutInterval);

  UrlRequest(const UrlRequest& other) noexcept : shared_(other.shared_) { retain(); }
  UrlRequest(UrlRequest&& other) noexcept : shared_(std::exchange(other.shared_, nullptr)) {}
  UrlRequest& operator=(const UrlRequest& other) noexcept {
    UrlRequest(other).swap(*this);
    return *this;
  }
  UrlRequest& operator=(UrlRequest&& other) noexcept {
    UrlRequest(std::move(other)).swap(*this);
    return *this;
  }
  ~UrlRequest() { release(); }

  // Nothing for a request without URL.
  const std::optional<Url>& url() const { return state().url; }
  void setUrl(std::optional<Url> url) { edit().url = std::move(url); }

  // The method; "GET" unless set.
  const std::string& httpMethod() const { return state().method; }
  void setHttpMethod(std::string method);

  const HttpHeaderFields& allHttpHeaderFields() const { return state().headers; }
  void setAllHttpHeaderFields(HttpHeaderFields headers) { edit().headers = std::move(headers); }
  std::optional<std::string> valueForHttpHeaderField(std::string_view name) const { return state().headers.value(name); }
  // Sets the field; nothing removes it.
  void setValueForHttpHeaderField(std::optional<std::string> value, std::string_view name);
  // Drops the fields that carry credentials (see isCredentialHeaderField).
  void removeCredentialHeaderFields();
  void addValueForHttpHeaderField(std::string value, std::string_view name) { edit().headers.add(name, std::move(value)); }

  // The body in memory; setting one drops a body stream, and the reverse.
  const std::shared_ptr<const Bytes>& httpBody() const { return state().body; }
  void setHttpBody(std::optional<Bytes> body);
  void setHttpBody(std::shared_ptr<const Bytes> body);
  const std::shared_ptr<InputStream>& httpBodyStream() const { return state().bodyStream; }
  void setHttpBodyStream(std::shared_ptr<InputStream> stream);

  // Seconds without progress after which the load fails with a timeout.
  double timeoutInterval() const { return state().timeoutInterval; }
  void setTimeoutInterval(double seconds) { edit().timeoutInterval = seconds; }

  UrlRequestCachePolicy cachePolicy() const { return state().cachePolicy; }
  void setCachePolicy(UrlRequestCachePolicy policy) { edit().cachePolicy = policy; }

  // Whether the session adds stored cookies to this request and stores the response's cookies.
  bool httpShouldHandleCookies() const { return state().shouldHandleCookies; }
  void setHttpShouldHandleCookies(bool value) { edit().shouldHandleCookies = value; }

  // An identity that copies keep, through their later changes too, so that a request handed on as a
  // copy can be named again by its owner (an authoriser told to stop one request among those it was
  // given). Zero until assigned.
  std::uint64_t identity() const { return state().identity; }
  // Gives this request an identity no other request of the process has had.
  void assignNewIdentity();
  // The same object, or copies of a request that carry one assigned identity.
  bool isSameRequest(const UrlRequest& other) const {
    return this == &other || (identity() != 0 && identity() == other.identity());
  }

  // "<UrlRequest: url>" (no header values: they may hold secrets).
  std::string description() const;

  void swap(UrlRequest& other) noexcept { std::swap(shared_, other.shared_); }

 private:
  struct State {
    std::optional<Url> url;
    std::string method = "GET";
    HttpHeaderFields headers;
    std::shared_ptr<const Bytes> body;
    std::shared_ptr<InputStream> bodyStream;
    UrlRequestCachePolicy cachePolicy = UrlRequestCachePolicy::UseProtocolCachePolicy;
    double timeoutInterval = kDefaultTimeoutInterval;
    bool shouldHandleCookies = true;
    std::uint64_t identity = 0;
  };
  // A state and the number of requests that share it.
  struct Shared {
    State state;
    std::atomic<long> references{1};
  };

  // The state every request without its own starts from.
  static const State& defaultState();
  const State& state() const { return shared_ ? shared_->state : defaultState(); }
  // The state, made this request's own first (a copy when another request shares it).
  State& edit();

  void retain() const noexcept {
    if (shared_) shared_->references.fetch_add(1, std::memory_order_relaxed);
  }
  // The last owner's release sees every other owner's reads done (acquire) before it deletes.
  void release() noexcept {
    if (shared_ && shared_->references.fetch_sub(1, std::memory_order_acq_rel) == 1) delete shared_;
  }

  // Null until the first change: the request then reads defaultState().
  Shared* shared_ = nullptr;
};

}  // namespace platform
