/*
 * Holds a fetcher session's cookies in memory as one list guarded by lock_, under an accept
 * policy. Cookies given with a URL pass the policy and a domain check against that URL's host.
 * internalSetCookie then stores them keyed by name, domain and path. A lookup for a URL drops
 * expired cookies first, then filters by domain, path and the secure flag. The task-based methods
 * take the task's current request URL and route to these.
 */
#include "fetcher/NFKSessionCookieStorage.h"

#include <algorithm>

#include "fetcher/NFKSessionFetcher.h"
#include "platform/net/url_parts.h"
#include "platform/net/url_session_task.h"

using platform::HttpCookie;
using platform::HttpCookieAcceptPolicy;
using platform::Url;

namespace {
// Two cookies with equal name, domain and path are the same entry, so one replaces or deletes the
// other.
bool sameKey(const HttpCookie& a, const HttpCookie& b) {
  return a.name() == b.name() && a.domain() == b.domain() && a.path() == b.path();
}
}  // namespace

bool NFKSessionCookieStorage::hasCookieExpired(const HttpCookie& cookie) {
  return cookie.hasExpired(platform::Date::now());
}

std::vector<HttpCookie> NFKSessionCookieStorage::cookies() const {
  std::lock_guard lock(lock_);
  return cookies_;
}

// The caller must hold lock_. Walking backwards keeps the indices not yet visited valid after each
// erase.
void NFKSessionCookieStorage::removeExpiredCookies() const {
  for (auto i = cookies_.size(); i-- > 0;)
    if (hasCookieExpired(cookies_[i])) cookies_.erase(cookies_.begin() + static_cast<std::ptrdiff_t>(i));
}

const HttpCookie* NFKSessionCookieStorage::cookieMatchingCookie(const HttpCookie& cookie) const {
  for (const auto& stored : cookies_)
    if (sameKey(stored, cookie)) return &stored;
  return nullptr;
}

void NFKSessionCookieStorage::internalSetCookie(const HttpCookie& cookie) {
  // A cookie missing a name, domain or path is dropped silently.
  if (cookie.name().empty() || cookie.domain().empty() || cookie.path().empty()) return;
  // Replaces its predecessor in place, keeping that one's creation date; an expired cookie only
  // removes its predecessor.
  platform::storeCookieInJar(cookies_, cookie, platform::Date::now());
}

void NFKSessionCookieStorage::setCookie(const HttpCookie& cookie) {
  std::lock_guard lock(lock_);
  if (policy_ == HttpCookieAcceptPolicy::Never) return;
  internalSetCookie(cookie);
}

void NFKSessionCookieStorage::setCookies(const std::vector<HttpCookie>& cookies) {
  std::lock_guard lock(lock_);
  removeExpiredCookies();
  // Expired cookies are purged even when the Never policy refuses new ones.
  if (policy_ == HttpCookieAcceptPolicy::Never) return;
  for (const auto& cookie : cookies) internalSetCookie(cookie);
}

void NFKSessionCookieStorage::setCookies(const std::vector<HttpCookie>& cookies, const Url& url,
                                         const std::optional<Url>& mainDocumentURL) {
  // The policy is read through the locking getter, and that lock is released before setCookies
  // takes it again.
  auto policy = cookieAcceptPolicy();
  if (policy == HttpCookieAcceptPolicy::Never) return;
  if (policy == HttpCookieAcceptPolicy::OnlyFromMainDocumentDomain &&
      !platform::cookieMainDocumentAllows(url, mainDocumentURL))
    return;
  // Cookies for a domain that the URL's host does not belong to are refused.
  auto parts = platform::parseUrlParts(url.absoluteString());
  // An unparsable URL stores nothing.
  if (!parts) return;
  std::vector<HttpCookie> accepted;
  for (const auto& cookie : cookies)
    if (platform::cookieDomainMatches(cookie, parts->host)) accepted.push_back(cookie);
  setCookies(accepted);
}

void NFKSessionCookieStorage::deleteCookie(const HttpCookie& cookie) {
  std::lock_guard lock(lock_);
  std::erase_if(cookies_, [&](const HttpCookie& stored) { return sameKey(stored, cookie); });
}

void NFKSessionCookieStorage::removeAllCookies() {
  std::lock_guard lock(lock_);
  cookies_.clear();
}

std::vector<HttpCookie> NFKSessionCookieStorage::cookiesForURL(const Url& url) const {
  std::lock_guard lock(lock_);
  removeExpiredCookies();
  auto parts = platform::parseUrlParts(url.absoluteString());
  if (!parts) return {};
  // For a local host, only cookie domains that are local themselves match, after lowercasing and
  // dropping one leading dot. For example, ".LOCALHOST.local" becomes "localhost.local" and is
  // kept.
  bool local = IsLocalhost(parts->host);
  std::vector<HttpCookie> result;
  for (const auto& cookie : cookies_) {
    bool domainOK;
    if (local) {
      std::string domain = platform::asciiLowercase(cookie.domain());
      if (!domain.empty() && domain.front() == '.') domain.erase(0, 1);
      domainOK = IsLocalhost(domain) || domain == "localhost.local";
    } else {
      // An empty host matches no cookie.
      domainOK = !parts->host.empty() && platform::cookieDomainMatches(cookie, parts->host);
    }
    if (!domainOK) continue;
    if (!platform::cookiePathMatches(cookie.path(), parts->path)) continue;
    // Secure cookies go only to https URLs.
    if (cookie.isSecure() && parts->scheme != "https") continue;
    result.push_back(cookie);
  }
  platform::sortCookiesForRequest(result);
  return result;
}

void NFKSessionCookieStorage::storeCookies(const std::vector<HttpCookie>& cookies,
                                           const std::shared_ptr<platform::UrlSessionTask>& task) {
  auto request = task ? task->currentRequest() : std::nullopt;
  // A missing task, request or URL stores nothing.
  if (!request || !request->url()) return;
  setCookies(cookies, *request->url(), std::nullopt);
}

void NFKSessionCookieStorage::getCookiesForTask(
    const std::shared_ptr<platform::UrlSessionTask>& task,
    std::function<void(std::optional<std::vector<HttpCookie>>)> completion) {
  if (!completion) return;
  auto request = task ? task->currentRequest() : std::nullopt;
  std::vector<HttpCookie> found;
  if (request && request->url()) found = cookiesForURL(*request->url());
  // The completion is called at once on this thread. An empty result, including one with no URL,
  // is passed as nothing rather than as an empty list.
  completion(found.empty() ? std::nullopt : std::optional(std::move(found)));
}

HttpCookieAcceptPolicy NFKSessionCookieStorage::cookieAcceptPolicy() const {
  std::lock_guard lock(lock_);
  return policy_;
}

void NFKSessionCookieStorage::setCookieAcceptPolicy(HttpCookieAcceptPolicy policy) {
  std::lock_guard lock(lock_);
  policy_ = policy;
}
