// Carries an account's sign-in over to the account provider's web pages: asks the sign-in service
// for a one-time token-authentication URL that leads on to a continue URL, loads it in a headless
// page loader whose cookies go to the platform's shared cookie store, and reports success once the
// loader starts loading the continue URL. Requests are served one at a time in arrival order; a
// watchdog ends a request that makes no progress (no page started, redirected or finished) for
// `fetchTimeout` seconds, so a page that never ends cannot hold the queue.
//
// Threads: main thread only; the loader's events, the watchdog and the callbacks run there.
// Ownership: the host owns the fetcher (std::shared_ptr); the fetcher holds the service, its queued
// requests and, while serving, its page loader. Destroying it drops the queue without calling back.
#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/base/error.h"
#include "platform/base/url.h"
#include "platform/ui/web/page_loader.h"

class SSOService;
class SSOIdentityPrivate;
namespace platform {
class Timer;
}

struct SSOCookieFetchRequest {
  using Callback = std::function<void(std::optional<platform::Error>)>;
  std::optional<std::string> service;
  std::shared_ptr<SSOIdentityPrivate> identity;
  platform::Url continueURL;
  Callback callback;
};

class SSOCookieFetcher : public platform::ui::PageLoaderDelegate, public std::enable_shared_from_this<SSOCookieFetcher> {
  struct Passkey {};

 public:
  // initWithService:
  static std::shared_ptr<SSOCookieFetcher> make(std::shared_ptr<SSOService> service);
  SSOCookieFetcher(Passkey, std::shared_ptr<SSOService> service);
  ~SSOCookieFetcher() override;

  void fetchCookiesForIdentity(std::shared_ptr<SSOIdentityPrivate> identity, std::optional<std::string> service,
                               platform::Url continueURL, SSOCookieFetchRequest::Callback callback);
  double fetchTimeout() const { return fetchTimeout_; }
  void setFetchTimeout(double seconds) { fetchTimeout_ = seconds; }
  // The loader of the request being served; nothing while idle.
  const std::shared_ptr<platform::ui::PageLoader>& cookieFetchWebView() const { return webView_; }

  // ---- Loader events
  bool shouldStartLoad(platform::ui::PageLoader& loader, const platform::UrlRequest& request) override;
  void didStartLoad(platform::ui::PageLoader& loader) override;
  void didRedirect(platform::ui::PageLoader& loader, const platform::UrlRequest& request) override;
  void didFinishLoad(platform::ui::PageLoader& loader) override;
  void didFailLoad(platform::ui::PageLoader& loader, const platform::Error& error) override;

  // Whether loading `url` ends the fetch: it contains the continue URL and, with a service, "auth=".
  static bool isTerminationURL(const platform::Url& url, const platform::Url& continueURL,
                               const std::optional<std::string>& service);

 private:
  void serve(std::shared_ptr<SSOCookieFetchRequest> request);
  void finishCurrentRequest(std::optional<platform::Error> error);
  // (Re)starts the watchdog of the request being served.
  void armWatchdog();
  void cancelWatchdog();

  std::shared_ptr<SSOService> ssoService_;
  std::deque<std::shared_ptr<SSOCookieFetchRequest>> requestQueue_;
  std::shared_ptr<platform::ui::PageLoader> webView_;
  std::shared_ptr<SSOCookieFetchRequest> currentRequest_;
  bool continueURLStartedLoading_ = false;
  std::shared_ptr<platform::Timer> timeoutTimer_;
  double fetchTimeout_ = 20.0;
};
