// A headless page loader: the off-screen web view of sign-in flows. It loads one page at a time
// over the URL session, follows redirects (asking its delegate before each navigation), keeps the
// cookies of the responses in a cookie store by the cookie rules, and reports decide, start, redirect,
// finish and fail events. It runs no scripts and renders nothing; the page body is kept as bytes.
//
// Only http and https pages load; any other scheme fails with the URL error -1002. A page body
// longer than maximumPageSize() is not kept: the load fails with the URL error -1103. A redirect
// from an https page to any other scheme is refused: the load fails with the URL error -1022.
//
// Threads: main thread only; every delegate event arrives on the main queue.
// Ownership: the owner holds the loader (std::shared_ptr); the loader holds its delegate weakly, its
// cookie store strongly, and its URL session until it is destroyed.
#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "platform/base/bytes.h"
#include "platform/base/error.h"
#include "platform/base/url.h"
#include "platform/net/http_cookie.h"
#include "platform/net/http_cookie_storage.h"
#include "platform/net/url_request.h"

namespace platform {
class UrlSession;
class UrlSessionTask;
}  // namespace platform

namespace platform::ui {

class PageLoader;

class PageLoaderDelegate {
 public:
  virtual ~PageLoaderDelegate() = default;
  // Before each navigation: the first request of a load and every redirect. False refuses it: the
  // load stops and reports nothing more.
  virtual bool shouldStartLoad(PageLoader&, const UrlRequest&) { return true; }
  virtual void didStartLoad(PageLoader&) {}
  // A redirect that was allowed, to the new request.
  virtual void didRedirect(PageLoader&, const UrlRequest&) {}
  // The page arrived, whatever its HTTP status.
  virtual void didFinishLoad(PageLoader&) {}
  // The page could not be loaded; -999 after stopLoading().
  virtual void didFailLoad(PageLoader&, const Error&) {}
};

class PageLoader : public std::enable_shared_from_this<PageLoader> {
  struct Passkey {};

 public:
  // A loader whose cookies live in `cookieStorage`, or in a store of its own when none is given.
  static std::shared_ptr<PageLoader> make(std::shared_ptr<HttpCookieStorage> cookieStorage = nullptr);
  PageLoader(Passkey, std::shared_ptr<HttpCookieStorage> cookieStorage);
  ~PageLoader();
  PageLoader(const PageLoader&) = delete;
  PageLoader& operator=(const PageLoader&) = delete;

  void setDelegate(std::weak_ptr<PageLoaderDelegate> delegate) { delegate_ = std::move(delegate); }
  // The most bytes of one page body kept; applies to the loads that start after it is set.
  std::size_t maximumPageSize() const { return maximumPageSize_; }
  void setMaximumPageSize(std::size_t bytes) { maximumPageSize_ = bytes; }
  static constexpr std::size_t kDefaultMaximumPageSize = std::size_t{8} << 20;
  // Stops a load under way (which reports -999) and starts this one.
  void loadRequest(UrlRequest request);
  // Cancels the load under way; it reports -999.
  void stopLoading();
  bool isLoading() const { return static_cast<bool>(task_); }
  // The URL of the page loading or loaded last.
  const std::optional<Url>& url() const { return url_; }
  // The body of the page loaded last.
  const Bytes& pageData() const { return pageData_; }
  const std::shared_ptr<HttpCookieStorage>& cookieStorage() const { return cookieStorage_; }
  std::vector<HttpCookie> cookies() const { return cookieStorage_->cookies(); }

 private:
  class SessionEvents;
  friend class SessionEvents;

  bool decide(const UrlRequest& request);
  void redirected(const std::shared_ptr<UrlSessionTask>& task, UrlRequest request,
                  std::function<void(std::optional<UrlRequest>)> completion);
  void received(const std::shared_ptr<UrlSessionTask>& task, const Bytes& data);
  void completed(const std::shared_ptr<UrlSessionTask>& task, const std::optional<Error>& error);
  std::shared_ptr<PageLoaderDelegate> delegate() const { return delegate_.lock(); }

  std::weak_ptr<PageLoaderDelegate> delegate_;
  std::shared_ptr<HttpCookieStorage> cookieStorage_;
  std::shared_ptr<UrlSession> session_;
  std::shared_ptr<UrlSessionTask> task_;
  bool refused_ = false;  // the delegate refused a redirect of the current task
  // Why the current task was cancelled by the loader itself; reported in place of -999.
  std::optional<Error> failure_;
  std::size_t maximumPageSize_ = kDefaultMaximumPageSize;
  std::optional<Url> url_;
  Bytes pageData_;
};

}  // namespace platform::ui
