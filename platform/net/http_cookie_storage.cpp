#include "platform/net/http_cookie_storage.h"

#include <algorithm>
#include <typeinfo>

#include "platform/net/url_parts.h"
#include "platform/net/internal/url_session_internal.h"

namespace platform {

namespace {
bool sameKey(const HttpCookie& a, const HttpCookie& b) {
  return a.name() == b.name() && a.domain() == b.domain() && a.path() == b.path();
}
}  // namespace

std::shared_ptr<HttpCookieStorage> HttpCookieStorage::sharedStorage() {
  // Never destroyed: the network thread asks it for cookies while the program exits.
  static const auto* storage = new std::shared_ptr<HttpCookieStorage>(std::make_shared<HttpCookieStorage>());
  return *storage;
}

std::vector<HttpCookie> HttpCookieStorage::cookies() const {
  std::lock_guard lock(mutex_);
  return cookies_;
}

void HttpCookieStorage::setCookie(const HttpCookie& cookie) {
  if (cookie.name().empty() || cookie.domain().empty() || cookie.path().empty()) return;
  Date now = Date::now();
  std::lock_guard lock(mutex_);
  storeCookieInJar(cookies_, cookie, now);
  noteCount();
}

void HttpCookieStorage::deleteCookie(const HttpCookie& cookie) {
  std::lock_guard lock(mutex_);
  std::erase_if(cookies_, [&](const HttpCookie& stored) { return sameKey(stored, cookie); });
  noteCount();
}

void HttpCookieStorage::removeAllCookies() {
  std::lock_guard lock(mutex_);
  cookies_.clear();
  noteCount();
}

std::vector<HttpCookie> HttpCookieStorage::cookiesForURL(const Url& url) const {
  // The usual case, without the lock or parsing the URL. The count changes together with the
  // cookies under the lock: it reads 0 only when no cookie is stored, or while a concurrent first
  // store has not yet finished, which this lookup then precedes.
  if (count_.load(std::memory_order_acquire) == 0) return {};
  auto parts = parseUrlParts(url);
  if (!parts) return {};
  Date now = Date::now();
  std::lock_guard lock(mutex_);
  std::vector<HttpCookie> result;
  for (const auto& cookie : cookies_) {
    if (cookie.hasExpired(now)) continue;
    if (!cookieDomainMatches(cookie, parts->host)) continue;
    if (!cookiePathMatches(cookie.path(), parts->path)) continue;
    if (cookie.isSecure() && parts->scheme != "https") continue;
    result.push_back(cookie);
  }
  sortCookiesForRequest(result);
  return result;
}

bool cookieMainDocumentAllows(const Url& url, const std::optional<Url>& mainDocumentURL) {
  if (!mainDocumentURL) return false;
  auto main = parseUrlParts(*mainDocumentURL);
  auto parts = parseUrlParts(url);
  if (!main || !parts || main->host.empty()) return false;
  const std::string& host = parts->host;
  return host.size() >= main->host.size() && host.compare(host.size() - main->host.size(), main->host.size(), main->host) == 0;
}

void HttpCookieStorage::setCookies(const std::vector<HttpCookie>& cookies, const Url& url,
                                   const std::optional<Url>& mainDocumentURL) {
  auto policy = cookieAcceptPolicy();
  if (policy == HttpCookieAcceptPolicy::Never) return;
  if (policy == HttpCookieAcceptPolicy::OnlyFromMainDocumentDomain && !cookieMainDocumentAllows(url, mainDocumentURL))
    return;
  for (const auto& cookie : cookies) setCookie(cookie);
}

HttpCookieAcceptPolicy HttpCookieStorage::cookieAcceptPolicy() const {
  std::lock_guard lock(mutex_);
  return policy_;
}

void HttpCookieStorage::setCookieAcceptPolicy(HttpCookieAcceptPolicy policy) {
  std::lock_guard lock(mutex_);
  policy_ = policy;
}

void HttpCookieStorage::storeCookies(const std::vector<HttpCookie>& cookies, const std::shared_ptr<UrlSessionTask>& task) {
  auto request = detail::SessionAccess::currentRequest(*task);
  if (!request || !request->url()) return;
  setCookies(cookies, *request->url(), std::nullopt);
}

void HttpCookieStorage::getCookiesForTask(const std::shared_ptr<UrlSessionTask>& task,
                                          std::function<void(std::optional<std::vector<HttpCookie>>)> completion) {
  if (!completion) return;
  auto request = detail::SessionAccess::currentRequest(*task);
  if (!request || !request->url()) {
    completion(std::nullopt);
    return;
  }
  auto cookies = cookiesForURL(*request->url());
  completion(cookies.empty() ? std::nullopt : std::optional(std::move(cookies)));
}

bool HttpCookieStorage::holdsNoCookieForTasks() const {
  // A subclass may keep its cookies elsewhere or answer later: only the exact type is known to
  // answer from cookies_. The count reads 0 as in cookiesForURL.
  return typeid(*this) == typeid(HttpCookieStorage) && count_.load(std::memory_order_acquire) == 0;
}

}  // namespace platform
