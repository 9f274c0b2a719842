// Authorising requests: the refresh rule, the queue of requests that wait for one refresh, and
// stamping a request with the token.
#include "fetcher/NFKOAuth2Authentication.h"

#include "platform/base/notification_center.h"
#include "platform/base/optional_text.h"
#include "platform/dispatch/main_queue.h"
#include "platform/net/http_headers.h"

using platform::Error;

namespace {

// Seconds before its expiry from which an access token counts as expired.
constexpr double kRefreshMargin = 60;

}  // namespace

// ---- NFKOAuth2AuthorizationArgs

std::shared_ptr<NFKOAuth2AuthorizationArgs> NFKOAuth2AuthorizationArgs::argsWithRequest(
    std::shared_ptr<platform::UrlRequest> request, Selector selector, CompletionHandler completionHandler,
    std::thread::id thread) {
  // Every entry starts with no error; the thread recorded here later decides whether
  // invokeCallbacks calls back at once or posts the calls to the callback queue.
  auto args = std::make_shared<NFKOAuth2AuthorizationArgs>();
  args->request_ = std::move(request);
  args->selector_ = std::move(selector);
  args->completionHandler_ = std::move(completionHandler);
  args->thread_ = thread;
  return args;
}

// Each accessor takes the entry's own mutex, because an entry is written on the caller's thread
// and read again when the refresh ends, possibly on another thread.
std::shared_ptr<platform::UrlRequest> NFKOAuth2AuthorizationArgs::request() const {
  std::lock_guard lock(mutex_);
  return request_;
}

NFKOAuth2AuthorizationArgs::Selector NFKOAuth2AuthorizationArgs::selector() const {
  std::lock_guard lock(mutex_);
  return selector_;
}

NFKOAuth2AuthorizationArgs::CompletionHandler NFKOAuth2AuthorizationArgs::completionHandler() const {
  std::lock_guard lock(mutex_);
  return completionHandler_;
}

std::thread::id NFKOAuth2AuthorizationArgs::thread() const {
  std::lock_guard lock(mutex_);
  return thread_;
}

std::optional<Error> NFKOAuth2AuthorizationArgs::error() const {
  std::lock_guard lock(mutex_);
  return error_;
}

void NFKOAuth2AuthorizationArgs::setError(std::optional<Error> error) {
  std::lock_guard lock(mutex_);
  error_ = std::move(error);
}

// ---- Entry points

void NFKOAuth2Authentication::authorizeRequest(platform::UrlRequest request, DidFinishHandler didFinish) {
  // Adapts the fetcher's handler to a Selector; the handler receives the stamped copy, so the
  // caller's own request value is never changed.
  NFKOAuth2AuthorizationArgs::Selector selector;
  if (didFinish) {
    selector = [didFinish = std::move(didFinish)](const std::shared_ptr<NFKOAuth2Authentication>& auth,
                                                  const std::shared_ptr<platform::UrlRequest>& stamped,
                                                  const std::optional<Error>& error) {
      didFinish(auth, stamped ? *stamped : platform::UrlRequest(), error);
    };
  }
  // The boolean result is dropped: the outcome reaches the caller only through didFinish.
  authorizeRequestArgs(NFKOAuth2AuthorizationArgs::argsWithRequest(
      std::make_shared<platform::UrlRequest>(std::move(request)), std::move(selector), nullptr,
      std::this_thread::get_id()));
}

void NFKOAuth2Authentication::authorizeRequest(std::shared_ptr<platform::UrlRequest> request,
                                               NFKOAuth2AuthorizationArgs::CompletionHandler completionHandler) {
  // Unlike the fetcher entry, this stamps the caller's own request object, so the header is
  // visible to the caller once the handler runs.
  authorizeRequestArgs(NFKOAuth2AuthorizationArgs::argsWithRequest(std::move(request), nullptr,
                                                                   std::move(completionHandler),
                                                                   std::this_thread::get_id()));
}

bool NFKOAuth2Authentication::authorizeRequest(const std::shared_ptr<platform::UrlRequest>& request) {
  // No selector and no handler, so no callback is made; this entry never waits for a refresh.
  return authorizeRequestImmediateArgs(
      NFKOAuth2AuthorizationArgs::argsWithRequest(request, nullptr, nullptr, std::this_thread::get_id()));
}

// ---- The refresh rule

bool NFKOAuth2Authentication::shouldRefreshAccessToken() const {
  // Example: an access token, a refresh token and an expiry 30 seconds away give 30 < 60, so the
  // token is refreshed; 120 seconds away keeps it.
  bool hasGrant = platform::hasText(refreshToken()) || platform::hasText(assertion()) || platform::hasText(code());
  if (!platform::hasText(accessToken())) return hasGrant;
  if (!hasGrant) return false;  // the token is sent until the server rejects it
  auto expiry = expirationDate();
  // A missing expiry always refreshes, and an expiry already in the past gives a negative
  // distance, which also refreshes.
  return !expiry || expiry->secondsSince(platform::Date::now()) < kRefreshMargin;
}

std::optional<bool> NFKOAuth2Authentication::primeForRefresh() {
  // Only a refresh token counts here; a code or assertion alone returns false and keeps the
  // current access token.
  if (!platform::hasText(refreshToken())) return false;
  setAccessToken(std::nullopt);
  // The lifetime is cleared before the date because setting it recomputes the expiry; the date is
  // cleared last so that it ends up empty.
  setExpiresIn(std::nullopt);
  setExpirationDate(std::nullopt);
  setErrorString(std::nullopt);
  return true;
}

// ---- Queue

bool NFKOAuth2Authentication::authorizeRequestArgs(const std::shared_ptr<NFKOAuth2AuthorizationArgs>& args) {
  {
    std::lock_guard lock(queueMutex_);
    // The check and the start of the fetch happen under one lock, so two callers arriving together
    // cannot start two refreshes.
    if (shouldRefreshAccessToken()) {
      if (refreshFetcher_) {
        authorizationQueue_.push_back(args);
      } else {
        // One refresh serves every request that arrives while it runs.
        auto fetcher = beginTokenFetchWithDelegate(
            [](const std::shared_ptr<NFKOAuth2Authentication>& authentication,
               const std::shared_ptr<NFKSessionFetcher>& finished, const std::optional<Error>& error) {
              // The fetch's delegate forwards to auth(), which drains the queue built here.
              authentication->auth(authentication, finished, error);
            });
        // beginTokenFetchWithDelegate returns nothing when there is no grant to exchange; then
        // nothing is queued and the request falls through to immediate stamping, which uses
        // whatever token is present or fails.
        refreshFetcher_ = fetcher;
        if (fetcher) authorizationQueue_.push_back(args);
      }
      // True means "waiting": the stamping result later arrives only through the entry's
      // callbacks.
      if (refreshFetcher_) return true;
    }
  }
  // Immediate stamping runs after the queue lock is released, so callbacks made on this thread run
  // without it held.
  return authorizeRequestImmediateArgs(args);
}

void NFKOAuth2Authentication::auth(const std::shared_ptr<NFKOAuth2Authentication>&,
                                   const std::shared_ptr<NFKSessionFetcher>& fetcher,
                                   const std::optional<Error>& error) {
  std::vector<std::shared_ptr<NFKOAuth2AuthorizationArgs>> waiting;
  {
    std::lock_guard lock(queueMutex_);
    // stopAuthorization() clears refreshFetcher_, so a stopped fetch that still completes is
    // ignored here and posts no notification.
    if (fetcher != refreshFetcher_) return;  // a refresh that was stopped
    refreshFetcher_.reset();
    // Taken and emptied first: the callbacks may queue new requests.
    waiting.swap(authorizationQueue_);
  }
  auto& center = platform::NotificationCenter::defaultCenter();
  // Success needs both no error and a non-empty access token; a fetch that ended cleanly but left
  // no token counts as a failure.
  if (!error && platform::hasText(accessToken())) {
    center.post(kNFKOAuth2AccessTokenRefreshed, self());
  } else {
    platform::InfoDictionary userInfo;
    if (error) {
      userInfo[kNFKOAuth2ErrorObjectKey] = *error;
      // Only an HTTP 400 answer is searched for the OAuth "error" string in the JSON body the
      // fetch stored in its error.
      if (error->code() == 400) {
        if (auto* json = platform::infoValue<platform::json::Value>(error->userInfo(), kNFKOAuth2ErrorJSONKey)) {
          if (json->object()) {
            if (const auto* oauthError = json->object()->find(kNFKOAuth2ErrorKey); oauthError && oauthError->string()) {
              userInfo[kNFKOAuth2ErrorMessageKey] = *oauthError->string();
            }
          }
        }
      }
    }
    center.post(kNFKOAuth2AccessTokenRefreshFailed, self(), std::move(userInfo));
  }
  // Entries are stamped in arrival order.
  for (const auto& args : waiting) {
    // After a failed refresh an older access token is still used; without one the request fails
    // with the fetch's error.
    if (!platform::hasText(accessToken()) && !args->error()) args->setError(error);
    authorizeRequestImmediateArgs(args);
  }
}

void NFKOAuth2Authentication::stopAuthorization() {
  std::shared_ptr<NFKSessionFetcher> fetcher;
  {
    std::lock_guard lock(queueMutex_);
    authorizationQueue_.clear();
    // The fetcher is taken out under the lock but stopped outside it.
    fetcher = std::move(refreshFetcher_);
    refreshFetcher_.reset();
  }
  if (fetcher) fetcher->stopFetching();
}

void NFKOAuth2Authentication::stopAuthorizationForRequest(const platform::UrlRequest& request) {
  bool empty;
  {
    std::lock_guard lock(queueMutex_);
    for (auto it = authorizationQueue_.begin(); it != authorizationQueue_.end(); ++it) {
      // Matching uses isSameRequest, and only the first match is removed.
      if ((*it)->request() && (*it)->request()->isSameRequest(request)) {
        authorizationQueue_.erase(it);
        break;
      }
    }
    empty = authorizationQueue_.empty();
  }
  // An empty queue also stops a running refresh; this includes the case where the request was
  // never queued and the queue was already empty.
  if (empty) stopAuthorization();
}

void NFKOAuth2Authentication::stopAuthorizationForRequest(const std::shared_ptr<platform::UrlRequest>& request) {
  if (request) stopAuthorizationForRequest(*request);
}

bool NFKOAuth2Authentication::isAuthorizingRequest(const platform::UrlRequest& request) {
  std::lock_guard lock(queueMutex_);
  for (const auto& args : authorizationQueue_) {
    if (args->request() && args->request()->isSameRequest(request)) return true;
  }
  return false;
}

bool NFKOAuth2Authentication::isAuthorizingRequest(const std::shared_ptr<platform::UrlRequest>& request) {
  return request && isAuthorizingRequest(*request);
}

bool NFKOAuth2Authentication::isAuthorizedRequest(const platform::UrlRequest& request) {
  // Any non-empty Authorization header counts, even one this grant did not set.
  return platform::hasText(request.valueForHttpHeaderField("Authorization"));
}

bool NFKOAuth2Authentication::waitForCompletionWithTimeout(double timeoutInSeconds) {
  // Uses a snapshot of the refresh fetcher, so a refresh started after this call is not waited
  // for.
  auto fetcher = refreshFetcher();
  return !fetcher || fetcher->waitForCompletionWithTimeout(timeoutInSeconds);
}

// ---- Stamping

bool NFKOAuth2Authentication::mayAuthorizeURL(const std::optional<platform::Url>& url) const {
  // A request without a URL can send the token nowhere, so it is allowed.
  if (!url) return true;
  auto scheme = url->scheme();
  if (scheme && platform::equalsIgnoringCase(*scheme, "https")) return true;
  if (url->isFileUrl()) return true;
  // A token never travels in the clear to another machine; the opt-in covers plain http to the
  // local host only.
  bool all;
  {
    std::lock_guard lock(fieldsMutex_);
    all = shouldAuthorizeAllRequests_;
  }
  return all && scheme && platform::equalsIgnoringCase(*scheme, "http") && IsLocalhost(url->host());
}

bool NFKOAuth2Authentication::authorizeRequestImmediateArgs(const std::shared_ptr<NFKOAuth2AuthorizationArgs>& args) {
  auto request = args->request();
  std::optional<std::int64_t> failure;
  // The URL is checked before the token, so a refused scheme reports UnauthorizableRequest even
  // when no token exists.
  if (request && !mayAuthorizeURL(request->url())) {
    failure = NFKOAuth2ErrorUnauthorizableRequest;
  } else if (auto token = authorizationToken(); platform::hasText(token)) {
    // The token may be the parameter named by authorizationTokenKey rather than the access token.
    if (request) request->setValueForHttpHeaderField("Bearer " + *token, "Authorization");
    args->setError(std::nullopt);  // also one a failed refresh left
  } else {
    failure = NFKOAuth2ErrorAuthorizationFailed;
  }
  // An error already present, such as a failed refresh's, is kept instead of the generic code.
  if (failure && !args->error()) {
    platform::InfoDictionary userInfo;
    if (request) userInfo[kNFKOAuth2ErrorRequestKey] = *request;
    args->setError(Error(kNFKOAuth2ErrorDomain, *failure, std::move(userInfo)));
  }
  bool stamped = !args->error();
  if (args->selector() || args->completionHandler()) invokeCallbacks(args);
  return stamped;
}

// Uses the fetcher service's queue when the service is still alive and has one, else the main
// queue; the weak reference does not keep the service alive.
std::shared_ptr<platform::Executor> NFKOAuth2Authentication::callbackQueue() const {
  std::shared_ptr<NFKSessionFetcherServiceProtocol> service;
  {
    std::lock_guard lock(fieldsMutex_);
    service = fetcherService_.lock();
  }
  if (service) {
    if (auto queue = service->callbackQueue()) return queue;
  }
  return platform::MainQueue::instance();
}

void NFKOAuth2Authentication::invokeCallbacks(const std::shared_ptr<NFKOAuth2AuthorizationArgs>& args) {
  // Capturing self keeps the authentication alive until queued calls run; the error is read once
  // so both callbacks see the same value, selector first.
  auto calls = [self = self(), args] {
    auto error = args->error();
    if (auto selector = args->selector()) selector(self, args->request(), error);
    if (auto handler = args->completionHandler()) handler(error);
  };
  // On the requesting thread the calls run synchronously, before authorizeRequestArgs returns.
  if (args->thread() == std::this_thread::get_id()) {
    calls();
  } else {
    callbackQueue()->async(std::move(calls));
  }
}
