// What a session fetcher asks of a request authoriser.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/base/error.h"
#include "platform/net/url_request.h"

class NFKSessionFetcherServiceProtocol;

class NFKFetcherAuthorizationProtocol : public std::enable_shared_from_this<NFKFetcherAuthorizationProtocol> {
 public:
  virtual ~NFKFetcherAuthorizationProtocol() = default;

  // The delegate's finishing operation: (authoriser, the authorised request, error or none).
  using DidFinishHandler = std::function<void(const std::shared_ptr<NFKFetcherAuthorizationProtocol>& auth,
                                              platform::UrlRequest request, std::optional<platform::Error> error)>;

  // Authorises `request` asynchronously and then calls `didFinish` once.
  virtual void authorizeRequest(platform::UrlRequest request, DidFinishHandler didFinish) = 0;
  // Abandons every pending authorisation.
  virtual void stopAuthorization() = 0;
  // Abandons the pending authorisation of one request.
  virtual void stopAuthorizationForRequest(const platform::UrlRequest& request) = 0;
  virtual bool isAuthorizingRequest(const platform::UrlRequest& request) = 0;
  // True when the request already carries this authoriser's authorisation.
  virtual bool isAuthorizedRequest(const platform::UrlRequest& request) = 0;
  virtual std::optional<std::string> userEmail() = 0;

  // Optional operations: nothing means the authoriser does not offer them.
  // authorizeRequest:completionHandler:; false when not offered.
  virtual bool authorizeRequestWithCompletionHandler(platform::UrlRequest& /*request*/,
                                                     std::function<void(std::optional<platform::Error>)> /*handler*/) {
    return false;
  }
  // Prepares to fetch a new token at the next authorisation; true when it will.
  virtual std::optional<bool> primeForRefresh() { return std::nullopt; }
  virtual std::optional<bool> canAuthorize() { return std::nullopt; }
  virtual std::optional<bool> shouldAuthorizeAllRequests() { return std::nullopt; }
  // False when not offered.
  virtual bool setShouldAuthorizeAllRequests(bool /*value*/) { return false; }
  // The fetcher service from which the authoriser makes its own fetchers; nothing when not offered.
  virtual std::optional<std::shared_ptr<NFKSessionFetcherServiceProtocol>> fetcherService() { return std::nullopt; }
  virtual bool setFetcherService(const std::shared_ptr<NFKSessionFetcherServiceProtocol>& /*service*/) { return false; }
};
