// The operations that the session fetcher and the older connection-based fetcher both answer: what a
// caller may use on a fetcher that creation handed out in place of a session fetcher when the
// platform offers no URL sessions.
//
// Threads and ownership are those of the fetcher behind the interface.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/base/bytes.h"
#include "platform/base/error.h"
#include "platform/net/http_headers.h"
#include "platform/net/url_request.h"

class NFKFetcherAuthorizationProtocol;

class NFKFetcherSharedOperations {
 public:
  using Data = std::shared_ptr<const platform::Bytes>;
  using CompletionHandler = std::function<void(Data data, std::optional<platform::Error> error)>;

  virtual ~NFKFetcherSharedOperations() = default;

  // The completion runs once with the body or an error, never after stopFetching.
  virtual void beginFetchWithCompletionHandler(CompletionHandler handler) = 0;
  virtual void stopFetching() = 0;
  // False when the time ran out first.
  virtual bool waitForCompletionWithTimeout(double timeoutInSeconds) = 0;
  virtual bool isFetching() const = 0;
  virtual std::int64_t statusCode() const = 0;
  virtual std::optional<platform::HttpHeaderFields> responseHeaders() const = 0;
  virtual Data downloadedData() const = 0;

  virtual void setRequest(std::optional<platform::UrlRequest> request) = 0;
  virtual void setBodyData(Data data) = 0;
  virtual void setAuthorizer(std::shared_ptr<NFKFetcherAuthorizationProtocol> authorizer) = 0;
  virtual void setAllowLocalhostRequest(bool value) = 0;
  virtual void setAllowedInsecureSchemes(std::optional<std::vector<std::string>> schemes) = 0;
  virtual void setRetryEnabled(bool enabled) = 0;
  virtual void setMinRetryInterval(double seconds) = 0;
  virtual void setMaxRetryInterval(double seconds) = 0;
  virtual std::uint64_t retryCount() const = 0;
  virtual std::optional<std::string> comment() const = 0;
  virtual void setComment(std::optional<std::string> comment) = 0;
  virtual std::optional<std::string> log() const = 0;
  virtual std::string description() const = 0;
};
