// The request authoriser: the valid-token rule, the queue of requests waiting for one token fetch,
// delivery of their answers and the token notifications.
#include "SSOAuth/SSOAuthorization.h"

#include <unordered_map>

#include "SSOAuth/SSOError.h"
#include "SSOAuth/SSOIdentity.h"
#include "SSOAuth/internal/SSORequests.h"
#include "fetcher/NFKLogger.h"
#include "fetcher/NFKOAuth2Authentication.h"
#include "fetcher/NFKSessionFetcher.h"
#include "fetcher/NFKSessionFetcherServiceProtocol.h"
#include "platform/base/json_value.h"
#include "platform/base/notification_center.h"
#include "platform/dispatch/main_queue.h"

using platform::Error;

// These alias the fetcher's OAuth2 notification names, so observers of either name receive the
// posts made below.
const char* const kSSOAuthAccessTokenRefreshed = kNFKOAuth2AccessTokenRefreshed;
const char* const kSSOAuthAccessTokenRefreshFailed = kNFKOAuth2AccessTokenRefreshFailed;

namespace {

// The live authorisers by address, so that a notification's sender can be recognised as one (the
// notification carries its sender untyped).
struct LiveAuthorizers {
  std::mutex mutex;
  // The map is keyed by raw address and holds weak pointers, so the registry never keeps an
  // authoriser alive. authorizerAt turns an untyped sender back into an authoriser.
  std::unordered_map<const void*, std::weak_ptr<SSOAuthorizationImpl>> byAddress;
};

LiveAuthorizers& liveAuthorizers() {
  static auto* live = new LiveAuthorizers();  // outlives every authoriser, also at exit
  return *live;
}

// Both factories pass each new authoriser through here, so it can be found by address before the
// caller receives it.
std::shared_ptr<SSOAuthorizationImpl> registered(std::shared_ptr<SSOAuthorizationImpl> authorizer) {
  auto& live = liveAuthorizers();
  std::lock_guard lock(live.mutex);
  live.byAddress[authorizer.get()] = authorizer;
  return authorizer;
}

}  // namespace

// ---- Creation

SSOAuthorizationImpl::SSOAuthorizationImpl(Passkey, std::shared_ptr<SSOIdentityPrivate> identity,
                                           std::vector<std::string> scopes, bool libraryAuth)
    : identity_(std::move(identity)), scopes_(std::move(scopes)), libraryAuth_(libraryAuth) {}

// By the time the destructor runs, the weak entry has already expired, so a lookup in the gap
// before this erase gets nullptr from lock() rather than a dying object.
SSOAuthorizationImpl::~SSOAuthorizationImpl() {
  auto& live = liveAuthorizers();
  std::lock_guard lock(live.mutex);
  live.byAddress.erase(this);
}

std::shared_ptr<SSOAuthorizationImpl> SSOAuthorizationImpl::make(std::shared_ptr<SSOIdentityPrivate> identity,
                                                                 std::vector<std::string> scopes) {
  return registered(std::make_shared<SSOAuthorizationImpl>(Passkey{}, std::move(identity), std::move(scopes), false));
}

std::shared_ptr<SSOAuthorizationImpl> SSOAuthorizationImpl::libraryAuthorizationWithIdentity(
    std::shared_ptr<SSOIdentityPrivate> identity, std::vector<std::string> scopes) {
  return registered(std::make_shared<SSOAuthorizationImpl>(Passkey{}, std::move(identity), std::move(scopes), true));
}

// Returns nullptr for a null address, an unregistered address, or an authoriser that is already
// gone.
std::shared_ptr<SSOAuthorizationImpl> SSOAuthorizationImpl::authorizerAt(const void* object) {
  if (!object) return nullptr;
  auto& live = liveAuthorizers();
  std::lock_guard lock(live.mutex);
  auto it = live.byAddress.find(object);
  return it == live.byAddress.end() ? nullptr : it->second.lock();
}

void SSOAuthorizationImpl::authorizeRequest(platform::UrlRequest& request, const std::string& token) {
  request.setValueForHttpHeaderField("Bearer " + token, "Authorization");
}

// ---- Entry points

void SSOAuthorizationImpl::authorizeRequest(platform::UrlRequest request, DidFinishHandler didFinish) {
  // The calling thread is recorded so that deliver can answer on this same thread if the token
  // arrives there.
  auto callback = std::make_shared<Callback>();
  callback->request = std::make_shared<platform::UrlRequest>(std::move(request));
  callback->didFinish = std::move(didFinish);
  callback->thread = std::this_thread::get_id();
  authorize(std::move(callback));
}

// With a shared request, the Authorization header is written into the caller's own object.
void SSOAuthorizationImpl::authorizeRequest(std::shared_ptr<platform::UrlRequest> request, CompletionHandler handler) {
  auto callback = std::make_shared<Callback>();
  callback->request = std::move(request);
  callback->handler = std::move(handler);
  callback->thread = std::this_thread::get_id();
  authorize(std::move(callback));
}

bool SSOAuthorizationImpl::mayAuthorize(const platform::UrlRequest& request) {
  auto url = request.url();
  if (!url) return false;
  auto scheme = url->scheme();
  if (scheme && *scheme == "https") return true;
  if (url->isFileUrl()) return true;
  std::lock_guard lock(mutex_);
  return shouldAuthorizeAllRequests_ && scheme && *scheme == "http" && IsLocalhost(url->host());
}

// The caller must hold mutex_. The token counts only if present and its expiry lies strictly in
// the future; a missing expiry makes it invalid.
bool SSOAuthorizationImpl::hasValidTokenLocked() const {
  return accessToken_ && tokenExpirationDate_ && *tokenExpirationDate_ > platform::Date::now();
}

// An insecure request fails at once with SSOErrorCodeInsecureRequest on the calling thread. With a
// valid token the header is set under the lock. Otherwise the callback joins the queue, and only
// the first waiter starts a fetch.
void SSOAuthorizationImpl::authorize(std::shared_ptr<Callback> callback) {
  if (callback->request && !mayAuthorize(*callback->request)) {
    auto url = callback->request->url();
    NFKLogger::sharedLogger()->logFuncError(__func__,
                                            "Attempting to authorize non-SSL request which would leak the bearer token: %@",
                                            url ? url->absoluteString() : std::string("(no URL)"));
    callback->error = Error(kSSOErrorDomain, SSOErrorCodeInsecureRequest);
    invokeCallback(callback);
    return;
  }
  bool startFetch = false;
  {
    std::lock_guard lock(mutex_);
    if (hasValidTokenLocked()) {
      if (callback->request) authorizeRequest(*callback->request, *accessToken_);
    } else {
      authorizationQueue_.push_back(callback);
      // Callers that arrive while a fetch is outstanding just wait in the queue for that same
      // fetch.
      startFetch = !requestPending_;
      requestPending_ = true;
      // Clearing the local pointer marks the callback as queued, so it is not answered right away
      // below.
      callback = nullptr;
    }
  }
  // With a valid token the answer comes at once, on this thread.
  if (callback) invokeCallback(callback);
  if (!startFetch) return;
  // The handler holds a strong self(), which keeps the authoriser alive until the token fetch
  // answers.
  auto arrived = [self = self()](std::optional<std::string> token, std::optional<platform::Date> expiry,
                                 std::optional<Error> error) {
    self->tokenArrived(std::move(token), std::move(expiry), std::move(error));
  };
  if (libraryAuth_) {
    identity_->requestLibraryAccessTokenForScopes(scopes_, std::move(arrived));
  } else {
    identity_->requestAccessTokenForScopes(scopes_, std::move(arrived));
  }
}

// Any error discards the token and expiry, so a failure stores "no token". The queue is swapped
// out under the lock and answered outside it, so a callback that calls authorize again sees
// requestPending_ cleared and a fresh queue.
void SSOAuthorizationImpl::tokenArrived(std::optional<std::string> token, std::optional<platform::Date> expiry,
                                        std::optional<Error> error) {
  // A reply with neither a token nor an error is a failure.
  if (!token && !error) error = sso_internal::unexpectedResponseError(std::string("No access token"));
  if (error) token.reset(), expiry.reset();
  std::vector<std::shared_ptr<Callback>> waiting;
  {
    std::lock_guard lock(mutex_);
    requestPending_ = false;
    accessToken_ = token;
    tokenExpirationDate_ = expiry;
    waiting.swap(authorizationQueue_);
  }
  for (const auto& callback : waiting) {
    if (error) {
      callback->error = error;
    } else if (callback->request) {
      authorizeRequest(*callback->request, *token);
    }
    // Each waiter gets either the error or a request that now carries the header.
    deliver(callback);
  }
  // The notification is posted only after every waiter has been answered or scheduled.
  postTokenRefreshNotification(error);
}

// On the thread that asked, the callback runs synchronously. Otherwise it is queued on the fetcher
// service's callback queue, or on the main queue when there is no service or it has no queue.
void SSOAuthorizationImpl::deliver(const std::shared_ptr<Callback>& callback) {
  if (callback->thread == std::this_thread::get_id()) {
    invokeCallback(callback);
    return;
  }
  std::shared_ptr<platform::Executor> queue;
  if (auto service = fetcherService().value_or(nullptr)) queue = service->callbackQueue();
  if (!queue) queue = platform::MainQueue::instance();
  queue->async([self = self(), callback] { self->invokeCallback(callback); });
}

// A completion handler takes precedence over didFinish. Each is moved out and cleared before it is
// called, so one Callback fires at most once. didFinish gets a copy of the request, or an empty
// request when there was none.
void SSOAuthorizationImpl::invokeCallback(const std::shared_ptr<Callback>& callback) {
  auto error = callback->error;
  if (callback->handler) {
    auto handler = std::move(callback->handler);
    callback->handler = nullptr;
    handler(error);
    return;
  }
  if (callback->didFinish) {
    auto didFinish = std::move(callback->didFinish);
    callback->didFinish = nullptr;
    auto request = callback->request ? *callback->request : platform::UrlRequest();
    didFinish(self(), std::move(request), error);
  }
}

// Success posts the refreshed notification with this authoriser as sender. Failure posts the
// failed notification with the error under kNFKOAuth2ErrorObjectKey. For error code 400 it also
// copies the string message from the error's JSON, when present.
void SSOAuthorizationImpl::postTokenRefreshNotification(const std::optional<Error>& error) {
  auto& center = platform::NotificationCenter::defaultCenter();
  if (!error) {
    center.post(kSSOAuthAccessTokenRefreshed, self());
    return;
  }
  platform::InfoDictionary userInfo;
  userInfo[kNFKOAuth2ErrorObjectKey] = *error;
  if (error->code() == 400) {
    using JSONObject = std::shared_ptr<platform::json::Object>;
    if (const JSONObject* json = platform::infoValue<JSONObject>(error->userInfo(), kSSOErrorJSONKey); json && *json) {
      if (const platform::json::Value* text = (*json)->find(kSSOErrorErrorMessageKey); text && text->string()) {
        userInfo[kSSOErrorErrorMessageKey] = *text->string();
      }
    }
  }
  center.post(kSSOAuthAccessTokenRefreshFailed, self(), std::move(userInfo));
}

// ---- Queue management

std::optional<bool> SSOAuthorizationImpl::primeForRefresh() {
  // Only the token is dropped; the expiry stays. Since hasValidTokenLocked needs a token, the next
  // authorize starts a fetch anyway.
  std::lock_guard lock(mutex_);
  accessToken_.reset();
  return true;
}

// Clears the queue without touching the fetch in flight. requestPending_ stays set until that
// fetch answers, and it then finds no one to answer.
void SSOAuthorizationImpl::stopAuthorization() {
  std::lock_guard lock(mutex_);
  authorizationQueue_.clear();
}

// Only the first matching waiter is removed, and it never gets an answer.
void SSOAuthorizationImpl::stopAuthorizationForRequest(const platform::UrlRequest& request) {
  std::lock_guard lock(mutex_);
  for (auto it = authorizationQueue_.begin(); it != authorizationQueue_.end(); ++it) {
    if ((*it)->request && (*it)->request->isSameRequest(request)) {
      authorizationQueue_.erase(it);
      break;
    }
  }
}

bool SSOAuthorizationImpl::isAuthorizingRequest(const platform::UrlRequest& request) {
  std::lock_guard lock(mutex_);
  for (const auto& callback : authorizationQueue_) {
    if (callback->request && callback->request->isSameRequest(request)) return true;
  }
  return false;
}

// This checks only that an Authorization header exists and is not empty; it does not compare it
// with this authoriser's token.
bool SSOAuthorizationImpl::isAuthorizedRequest(const platform::UrlRequest& request) {
  auto value = request.valueForHttpHeaderField("Authorization");
  return value && !value->empty();
}

// ---- Accessors

std::optional<std::string> SSOAuthorizationImpl::userEmail() { return identity_ ? identity_->userEmail() : std::nullopt; }

// Returns false when there is no identity or the identity has no auth object.
std::optional<bool> SSOAuthorizationImpl::canAuthorize() {
  auto auth = identity_ ? identity_->auth() : nullptr;
  return auth && auth->canAuthorize();
}

std::optional<bool> SSOAuthorizationImpl::shouldAuthorizeAllRequests() {
  std::lock_guard lock(mutex_);
  return shouldAuthorizeAllRequests_;
}

bool SSOAuthorizationImpl::setShouldAuthorizeAllRequests(bool value) {
  std::lock_guard lock(mutex_);
  shouldAuthorizeAllRequests_ = value;
  return true;
}

// The optional always holds a value, which may be a null pointer once the service is gone. deliver
// handles both through value_or.
std::optional<std::shared_ptr<NFKSessionFetcherServiceProtocol>> SSOAuthorizationImpl::fetcherService() {
  std::lock_guard lock(mutex_);
  return fetcherService_.lock();
}

// The service is held weakly, so the authoriser does not keep it alive.
bool SSOAuthorizationImpl::setFetcherService(const std::shared_ptr<NFKSessionFetcherServiceProtocol>& service) {
  std::lock_guard lock(mutex_);
  fetcherService_ = service;
  return true;
}

std::optional<std::string> SSOAuthorizationImpl::accessToken() {
  std::lock_guard lock(mutex_);
  return accessToken_;
}

std::optional<platform::Date> SSOAuthorizationImpl::tokenExpirationDate() {
  std::lock_guard lock(mutex_);
  return tokenExpirationDate_;
}

bool SSOAuthorizationImpl::isRequestPending() {
  std::lock_guard lock(mutex_);
  return requestPending_;
}
