// Cookie storage: where a URL session keeps the cookies of its responses and finds those of its
// requests. This one lives in memory; subclasses replace the operations to keep their own rules.
#pragma once

#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/net/http_cookie.h"

namespace platform {

class UrlSessionTask;

enum class HttpCookieAcceptPolicy : std::uint64_t {
  Always = 0,
  Never = 1,
  OnlyFromMainDocumentDomain = 2,
};

class HttpCookieStorage {
 public:
  HttpCookieStorage() = default;
  virtual ~HttpCookieStorage() = default;
  HttpCookieStorage(const HttpCookieStorage&) = delete;
  HttpCookieStorage& operator=(const HttpCookieStorage&) = delete;

  // The process's shared storage.
  static std::shared_ptr<HttpCookieStorage> sharedStorage();

  virtual std::vector<HttpCookie> cookies() const;
  // Stores a cookie, replacing the one of equal name, domain and path; an expired one only removes.
  virtual void setCookie(const HttpCookie& cookie);
  virtual void deleteCookie(const HttpCookie& cookie);
  virtual void removeAllCookies();
  // The cookies to send to `url`: domain-match, path-match, secure only over https; unexpired.
  virtual std::vector<HttpCookie> cookiesForURL(const Url& url) const;
  // Stores cookies that came from `url`, as the accept policy allows.
  virtual void setCookies(const std::vector<HttpCookie>& cookies, const Url& url,
                          const std::optional<Url>& mainDocumentURL);
  virtual HttpCookieAcceptPolicy cookieAcceptPolicy() const;
  virtual void setCookieAcceptPolicy(HttpCookieAcceptPolicy policy);

  // What a URL session calls: store a response's cookies for a task, find a request's cookies.
  virtual void storeCookies(const std::vector<HttpCookie>& cookies, const std::shared_ptr<UrlSessionTask>& task);
  virtual void getCookiesForTask(const std::shared_ptr<UrlSessionTask>& task,
                                 std::function<void(std::optional<std::vector<HttpCookie>>)> completion);

  // True when a request's cookies are known to be none without asking: this is the plain storage
  // (no subclass replaces its operations) and it holds no cookie. A URL session then goes on at
  // once instead of asking getCookiesForTask.
  bool holdsNoCookieForTasks() const;

 private:
  // Stores cookies_.size() under mutex_ after each change, so that an empty storage answers a
  // request without the lock.
  void noteCount() { count_.store(cookies_.size(), std::memory_order_release); }

  mutable std::mutex mutex_;
  std::vector<HttpCookie> cookies_;
  std::atomic<std::size_t> count_{0};
  HttpCookieAcceptPolicy policy_ = HttpCookieAcceptPolicy::Always;
};

// Whether OnlyFromMainDocumentDomain lets `url` store cookies: its host ends with the main
// document's host.
bool cookieMainDocumentAllows(const Url& url, const std::optional<Url>& mainDocumentURL);

}  // namespace platform
