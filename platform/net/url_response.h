// Responses of URL loads. Every load has a UrlResponse; loads over HTTP have an HttpUrlResponse.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <string>

#include "platform/base/bytes.h"
#include "platform/base/url.h"
#include "platform/net/http_headers.h"

namespace platform {

inline constexpr std::int64_t kURLResponseUnknownLength = -1;

class UrlResponse {
 public:
  UrlResponse(Url url, std::optional<std::string> mimeType, std::int64_t expectedContentLength,
              std::optional<std::string> textEncodingName = std::nullopt);
  virtual ~UrlResponse() = default;

  // The URL the response came from (after redirects).
  const Url& url() const { return url_; }
  const std::optional<std::string>& mimeType() const { return mimeType_; }
  // The announced body length, or kURLResponseUnknownLength.
  std::int64_t expectedContentLength() const { return expectedContentLength_; }
  const std::optional<std::string>& textEncodingName() const { return textEncodingName_; }

 private:
  Url url_;
  std::optional<std::string> mimeType_;
  std::int64_t expectedContentLength_;
  std::optional<std::string> textEncodingName_;
};

class HttpUrlResponse : public UrlResponse {
 public:
  // MIME type, encoding and expected length are read from the header fields.
  HttpUrlResponse(Url url, int statusCode, std::string httpVersion, const HttpHeaderFields& headerFields);
  HttpUrlResponse(Url url, int statusCode, std::string httpVersion, HttpHeaderFields&& headerFields);

  int statusCode() const { return statusCode_; }
  const std::string& httpVersion() const { return httpVersion_; }
  const HttpHeaderFields& allHeaderFields() const { return headerFields_; }
  std::optional<std::string> valueForHttpHeaderField(std::string_view name) const { return headerFields_.value(name); }

  // The standard reason phrase in lower case ("not found"), as the platform reports it.
  static std::string localizedStringForStatusCode(int statusCode);

 private:
  // What the entity fields say, read in one pass over the fields.
  struct Entity {
    std::optional<std::string> mimeType;
    std::optional<std::string> charset;
    std::int64_t expectedContentLength = kURLResponseUnknownLength;
  };
  static Entity readEntity(const HttpHeaderFields& fields);
  HttpUrlResponse(Url&& url, int statusCode, std::string&& httpVersion, HttpHeaderFields&& headerFields,
                  Entity&& entity);

  int statusCode_;
  std::string httpVersion_;
  HttpHeaderFields headerFields_;
};

// The HTTP status of a response, or 0 for none or a response that is not an HTTP one.
int statusCodeOf(const std::shared_ptr<const UrlResponse>& response);

// A response and its body as a cache would keep them.
struct CachedUrlResponse {
  std::shared_ptr<const UrlResponse> response;
  std::shared_ptr<const Bytes> data;
};

}  // namespace platform
