#include "platform/net/url_request.h"

namespace platform {

void UrlRequest::setValueForHttpHeaderField(std::optional<std::string> value, std::string_view name) {
  if (value) {
    headers_.set(name, std::move(*value));
  } else {
    headers_.remove(name);
  }
}

void UrlRequest::removeCredentialHeaderFields() {
  for (const char* name : {"Authorization", "Cookie", "Proxy-Authorization"}) setValueForHttpHeaderField(std::nullopt, name);
}

void UrlRequest::setHttpBody(std::optional<Bytes> body) {
  body_ = body ? std::make_shared<const Bytes>(std::move(*body)) : nullptr;
  if (body_) bodyStream_.reset();
}

void UrlRequest::setHttpBody(std::shared_ptr<const Bytes> body) {
  body_ = std::move(body);
  if (body_) bodyStream_.reset();
}

void UrlRequest::setHttpBodyStream(std::shared_ptr<InputStream> stream) {
  bodyStream_ = std::move(stream);
  if (bodyStream_) body_.reset();
}

std::string UrlRequest::description() const {
  return "<UrlRequest: " + (url_ ? url_->absoluteString() : std::string("(no URL)")) + ">";
}

}  // namespace platform
