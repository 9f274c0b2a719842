// The request authoriser of one account and one set of OAuth scopes: it stamps requests with
// "Authorization: Bearer <access token>", fetching the token from the account provider at most once
// at a time and queueing every request that arrives meanwhile behind that one fetch. After each
// fetch it posts the OAuth2 token notifications (object: the authoriser).
//
// Only https and file requests are stamped. `shouldAuthorizeAllRequests` widens that to plain http
// to the local host only: a bearer token never crosses the network in the clear. Other requests fail
// with "com.zantor.sso" -208 and are left untouched.
//
// Threads: any thread may call. One recursive lock guards the token, its expiry, the pending mark and
// the queue. A request authorised while a valid token is held is answered at once on the calling
// thread; queued requests are answered in arrival order when the token arrives, on the calling
// thread when it is the thread of the arrival, else on the fetcher service's callback queue (the main
// queue when there is none).
// Ownership: the sign-in service's cache and the fetchers that use an authoriser hold it; it holds
// its identity, and itself while its token fetch runs so that every queued request gets its answer.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "fetcher/NFKFetcherAuthorizationProtocol.h"
#include "platform/base/date.h"
#include "platform/base/error.h"
#include "platform/net/url_request.h"

class SSOIdentity;
class SSOIdentityPrivate;

// The token notifications; the same names as the OAuth2 library's.
extern const char* const kSSOAuthAccessTokenRefreshed;
extern const char* const kSSOAuthAccessTokenRefreshFailed;

// The library's authoriser interface.
class SSOAuthorization : public NFKFetcherAuthorizationProtocol {
 public:
  using CompletionHandler = std::function<void(std::optional<platform::Error>)>;

  // Stamps `*request` (when given) and then calls `handler` once.
  virtual void authorizeRequest(std::shared_ptr<platform::UrlRequest> request, CompletionHandler handler) = 0;
  using NFKFetcherAuthorizationProtocol::authorizeRequest;
  virtual std::optional<std::string> accessToken() = 0;
  virtual std::optional<platform::Date> tokenExpirationDate() = 0;
  virtual std::shared_ptr<SSOIdentityPrivate> identity() const = 0;
  virtual bool isLibraryAuth() const = 0;
  virtual const std::vector<std::string>& scopes() const = 0;
};

class SSOAuthorizationImpl final : public SSOAuthorization {
  struct Passkey {};

 public:
  // initWithSSOIdentity:scopes:
  static std::shared_ptr<SSOAuthorizationImpl> make(std::shared_ptr<SSOIdentityPrivate> identity,
                                                    std::vector<std::string> scopes);
  // Tokens from the library's own client; cached nowhere.
  static std::shared_ptr<SSOAuthorizationImpl> libraryAuthorizationWithIdentity(
      std::shared_ptr<SSOIdentityPrivate> identity, std::vector<std::string> scopes);
  // The live authoriser at `object` (a notification's sender), else nullptr.
  static std::shared_ptr<SSOAuthorizationImpl> authorizerAt(const void* object);
  // Sets "Authorization" to "Bearer <token>", replacing any earlier value.
  static void authorizeRequest(platform::UrlRequest& request, const std::string& token);

  SSOAuthorizationImpl(Passkey, std::shared_ptr<SSOIdentityPrivate> identity, std::vector<std::string> scopes,
                       bool libraryAuth);
  ~SSOAuthorizationImpl() override;
  SSOAuthorizationImpl(const SSOAuthorizationImpl&) = delete;
  SSOAuthorizationImpl& operator=(const SSOAuthorizationImpl&) = delete;

  // ---- The fetcher's interface (a fetcher passes a copy of its request)
  void authorizeRequest(platform::UrlRequest request, DidFinishHandler didFinish) override;
  void authorizeRequest(std::shared_ptr<platform::UrlRequest> request, CompletionHandler handler) override;
  // Removes every queued callback; they are never called. A token fetch under way goes on.
  void stopAuthorization() override;
  // Removes the queued callback of that very request object (not an equal one).
  void stopAuthorizationForRequest(const platform::UrlRequest& request) override;
  bool isAuthorizingRequest(const platform::UrlRequest& request) override;
  bool isAuthorizedRequest(const platform::UrlRequest& request) override;
  std::optional<std::string> userEmail() override;
  // Forgets the cached token so that the next request fetches a new one; always true.
  std::optional<bool> primeForRefresh() override;
  std::optional<bool> canAuthorize() override;
  std::optional<bool> shouldAuthorizeAllRequests() override;
  bool setShouldAuthorizeAllRequests(bool value) override;
  std::optional<std::shared_ptr<NFKSessionFetcherServiceProtocol>> fetcherService() override;
  bool setFetcherService(const std::shared_ptr<NFKSessionFetcherServiceProtocol>& service) override;

  // ---- Accessors
  std::optional<std::string> accessToken() override;
  std::optional<platform::Date> tokenExpirationDate() override;
  std::shared_ptr<SSOIdentityPrivate> identity() const override { return identity_; }
  bool isLibraryAuth() const override { return libraryAuth_; }
  const std::vector<std::string>& scopes() const override { return scopes_; }
  bool isRequestPending();

 private:
  // One queued authorisation: the request and either the fetcher's finishing call or a handler.
  struct Callback {
    std::shared_ptr<platform::UrlRequest> request;
    DidFinishHandler didFinish;
    CompletionHandler handler;
    std::thread::id thread;
    std::optional<platform::Error> error;
  };

  void authorize(std::shared_ptr<Callback> callback);
  bool mayAuthorize(const platform::UrlRequest& request);
  bool hasValidTokenLocked() const;
  void tokenArrived(std::optional<std::string> token, std::optional<platform::Date> expiry,
                    std::optional<platform::Error> error);
  void deliver(const std::shared_ptr<Callback>& callback);
  void invokeCallback(const std::shared_ptr<Callback>& callback);
  void postTokenRefreshNotification(const std::optional<platform::Error>& error);
  std::shared_ptr<SSOAuthorizationImpl> self() {
    return std::static_pointer_cast<SSOAuthorizationImpl>(shared_from_this());
  }

  const std::shared_ptr<SSOIdentityPrivate> identity_;
  const std::vector<std::string> scopes_;
  const bool libraryAuth_;

  std::recursive_mutex mutex_;  // guards the fields below
  bool shouldAuthorizeAllRequests_ = false;
  bool requestPending_ = false;
  std::weak_ptr<NFKSessionFetcherServiceProtocol> fetcherService_;
  std::vector<std::shared_ptr<Callback>> authorizationQueue_;
  std::optional<std::string> accessToken_;
  std::optional<platform::Date> tokenExpirationDate_;
};
