#include "platform/net/url_request.h"

namespace platform {

UrlRequest::UrlRequest(Url url, UrlRequestCachePolicy cachePolicy, double timeoutInterval) {
  State& own = edit();
  own.url = std::move(url);
  own.cachePolicy = cachePolicy;
  own.timeoutInterval = timeoutInterval;
}

const UrlRequest::State& UrlRequest::defaultState() {
  // Never destroyed: requests are made and read on any thread, also while the program exits.
  static const auto* state = new State;
  return *state;
}

void UrlRequest::assignNewIdentity() {
  static std::atomic<std::uint64_t> last{0};
  edit().identity = last.fetch_add(1, std::memory_order_relaxed) + 1;
}

UrlRequest::State& UrlRequest::edit() {
  if (!shared_) {
    shared_ = new Shared{};
  } else if (shared_->references.load(std::memory_order_acquire) != 1) {
    // Other requests share the state: copy it and leave theirs alone. The acquire above orders the
    // in-place writes of a sole owner after the reads of owners that have dropped their copies.
    auto* own = new Shared{shared_->state};
    release();
    shared_ = own;
  }
  return shared_->state;
}

void UrlRequest::setHttpMethod(std::string method) {
  edit().method = method.empty() ? "GET" : std::move(method);
}

void UrlRequest::setValueForHttpHeaderField(std::optional<std::string> value, std::string_view name) {
  if (value) {
    edit().headers.set(name, std::move(*value));
  } else if (state().headers.contains(name)) {
    edit().headers.remove(name);
  }
}

void UrlRequest::removeCredentialHeaderFields() {
  for (const char* name : {"Authorization", "Cookie", "Proxy-Authorization"}) setValueForHttpHeaderField(std::nullopt, name);
}

void UrlRequest::setHttpBody(std::optional<Bytes> body) {
  setHttpBody(body ? std::make_shared<const Bytes>(std::move(*body)) : nullptr);
}

void UrlRequest::setHttpBody(std::shared_ptr<const Bytes> body) {
  State& own = edit();
  own.body = std::move(body);
  if (own.body) own.bodyStream.reset();
}

void UrlRequest::setHttpBodyStream(std::shared_ptr<InputStream> stream) {
  State& own = edit();
  own.bodyStream = std::move(stream);
  if (own.bodyStream) own.body.reset();
}

std::string UrlRequest::description() const {
  const auto& url = state().url;
  return "<UrlRequest: " + (url ? url->absoluteString() : std::string("(no URL)")) + ">";
}

}  // namespace platform
