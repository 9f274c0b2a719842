// Serving cookie-fetch requests one at a time over the headless page loader.
#include "SSOAuth/SSOCookieFetcher.h"

#include "SSOAuth/SSOService.h"
#include "SSOAuth/internal/SSORequests.h"
#include "platform/dispatch/timer.h"
#include "platform/net/http_cookie_storage.h"
#include "platform/net/url_error.h"

// Construction goes through make only, so every fetcher is owned by a std::shared_ptr, which serve
// and armWatchdog need for shared_from_this.
std::shared_ptr<SSOCookieFetcher> SSOCookieFetcher::make(std::shared_ptr<SSOService> service) {
  return std::make_shared<SSOCookieFetcher>(Passkey{}, std::move(service));
}

SSOCookieFetcher::SSOCookieFetcher(Passkey, std::shared_ptr<SSOService> service) : ssoService_(std::move(service)) {}

// The watchdog is cancelled and the loader's delegate cleared so that neither calls back into a
// destroyed fetcher; queued callbacks are dropped uncalled.
SSOCookieFetcher::~SSOCookieFetcher() {
  cancelWatchdog();
  requestQueue_.clear();
  if (webView_) webView_->setDelegate({});
}

void SSOCookieFetcher::fetchCookiesForIdentity(std::shared_ptr<SSOIdentityPrivate> identity,
                                               std::optional<std::string> service, platform::Url continueURL,
                                               SSOCookieFetchRequest::Callback callback) {
  auto request = std::make_shared<SSOCookieFetchRequest>(
      SSOCookieFetchRequest{std::move(service), std::move(identity), std::move(continueURL), std::move(callback)});
  // currentRequest_ is set as soon as serving starts, before the URL arrives, so a request made
  // while the token URL is still awaited is queued too.
  if (currentRequest_) {
    requestQueue_.push_back(std::move(request));
  } else {
    serve(std::move(request));
  }
}

void SSOCookieFetcher::serve(std::shared_ptr<SSOCookieFetchRequest> request) {
  currentRequest_ = request;
  // The termination flag belongs to one request and must start clear for each.
  continueURLStartedLoading_ = false;
  std::weak_ptr<SSOCookieFetcher> weak = shared_from_this();
  ssoService_->requestTokenAuthURLForIdentity(
      request->identity, request->continueURL, request->service, std::nullopt,
      [weak, request](std::optional<platform::Url> url, std::optional<platform::Error> error) {
        auto self = weak.lock();
        // The answer is dropped when the fetcher is gone or the request is no longer the one being
        // served.
        if (!self || self->currentRequest_ != request) return;
        if (!url) {
          // With no URL the request fails with the service's error, or an unexpected-response
          // error when none came.
          return self->finishCurrentRequest(error ? error : sso_internal::unexpectedResponseError(std::nullopt));
        }
        // The loader is made on first need and reused across queued requests until the queue
        // empties.
        if (!self->webView_) {
          // The provider's sign-in cookies go where the platform's other web pages find them.
          self->webView_ = platform::ui::PageLoader::make(platform::HttpCookieStorage::sharedStorage());
          self->webView_->setDelegate(self);
        }
        self->webView_->loadRequest(platform::UrlRequest(*url));
      });
}

bool SSOCookieFetcher::isTerminationURL(const platform::Url& url, const platform::Url& continueURL,
                                        const std::optional<std::string>& service) {
  const std::string text = url.absoluteString();
  if (text.find(continueURL.absoluteString()) == std::string::npos) return false;
  return !service || text.find("auth=") != std::string::npos;
}

bool SSOCookieFetcher::shouldStartLoad(platform::ui::PageLoader&, const platform::UrlRequest& request) {
  // Refuses every load while no request is being served.
  if (!currentRequest_) return false;
  if (auto url = request.url(); url && isTerminationURL(*url, currentRequest_->continueURL, currentRequest_->service)) {
    // Only marks the termination; the load is allowed, and success is reported when a page
    // finishes.
    continueURLStartedLoading_ = true;
  }
  return true;
}

void SSOCookieFetcher::didStartLoad(platform::ui::PageLoader&) {
  // Each start or redirect restarts the watchdog, so the timeout measures inactivity, not total
  // time.
  if (currentRequest_) armWatchdog();
}

void SSOCookieFetcher::didRedirect(platform::ui::PageLoader&, const platform::UrlRequest&) {
  if (currentRequest_) armWatchdog();
}

void SSOCookieFetcher::didFinishLoad(platform::ui::PageLoader& loader) {
  cancelWatchdog();
  if (!currentRequest_) return;
  if (continueURLStartedLoading_) {
    loader.stopLoading();
    finishCurrentRequest(std::nullopt);
    return;
  }
  // A page that finished without reaching the continue URL leaves the request waiting under a
  // fresh watchdog.
  armWatchdog();
}

void SSOCookieFetcher::armWatchdog() {
  cancelWatchdog();
  std::weak_ptr<SSOCookieFetcher> weak = shared_from_this();
  // Fires once; the weak capture keeps the timer from holding the fetcher alive.
  timeoutTimer_ = platform::Timer::scheduled(fetchTimeout_, false, [weak](platform::Timer&) {
    auto self = weak.lock();
    if (!self || !self->currentRequest_) return;
    self->cancelWatchdog();
    if (self->webView_) self->webView_->stopLoading();
    self->finishCurrentRequest(platform::Error(platform::kURLErrorDomain, platform::url_error::kTimedOut));
  });
}

void SSOCookieFetcher::didFailLoad(platform::ui::PageLoader&, const platform::Error& error) {
  // Cancelled loads neither end the request nor stop its watchdog.
  if (error.code() == platform::url_error::kCancelled) return;
  // The watchdog belongs to the request whose pages it watches: it ends with it.
  cancelWatchdog();
  if (currentRequest_) finishCurrentRequest(error);
}

void SSOCookieFetcher::finishCurrentRequest(std::optional<platform::Error> error) {
  // The current request is taken out before the next is served, and its callback runs last, after
  // the state is settled, so the callback may start another fetch.
  auto finished = std::move(currentRequest_);
  currentRequest_.reset();
  cancelWatchdog();
  if (!requestQueue_.empty()) {
    auto next = std::move(requestQueue_.front());
    requestQueue_.pop_front();
    serve(std::move(next));
  } else if (webView_) {
    webView_->setDelegate({});
    webView_->stopLoading();
    webView_.reset();
  }
  if (finished && finished->callback) finished->callback(std::move(error));
}

void SSOCookieFetcher::cancelWatchdog() {
  // Invalidating keeps a pending timer from firing after it is dropped.
  if (timeoutTimer_) timeoutTimer_->invalidate();
  timeoutTimer_.reset();
}
