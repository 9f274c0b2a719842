// The fetchers' in-memory cookie jar. One jar serves every fetcher given none of its own. It keeps
// at most one cookie per (name, domain, path), in the order stored, and follows RFC 6265 domain-match
// and path-match; a cookie for a domain its URL's host does not belong to is refused.
#pragma once

#include <mutex>
#include <vector>

#include "platform/net/http_cookie_storage.h"

class NFKSessionCookieStorage : public platform::HttpCookieStorage {
 public:
  NFKSessionCookieStorage() = default;

  std::vector<platform::HttpCookie> cookies() const override;
  void setCookie(const platform::HttpCookie& cookie) override;
  void setCookies(const std::vector<platform::HttpCookie>& cookies);
  void setCookies(const std::vector<platform::HttpCookie>& cookies, const platform::Url& url,
                  const std::optional<platform::Url>& mainDocumentURL) override;
  void deleteCookie(const platform::HttpCookie& cookie) override;
  // Empty when none matches.
  std::vector<platform::HttpCookie> cookiesForURL(const platform::Url& url) const override;
  void storeCookies(const std::vector<platform::HttpCookie>& cookies,
                    const std::shared_ptr<platform::UrlSessionTask>& task) override;
  void getCookiesForTask(const std::shared_ptr<platform::UrlSessionTask>& task,
                         std::function<void(std::optional<std::vector<platform::HttpCookie>>)> completion) override;
  void removeAllCookies() override;
  platform::HttpCookieAcceptPolicy cookieAcceptPolicy() const override;
  void setCookieAcceptPolicy(platform::HttpCookieAcceptPolicy policy) override;

  static bool hasCookieExpired(const platform::HttpCookie& cookie);

 private:
  // The caller holds the lock.
  void removeExpiredCookies() const;
  const platform::HttpCookie* cookieMatchingCookie(const platform::HttpCookie& cookie) const;
  void internalSetCookie(const platform::HttpCookie& cookie);

  mutable std::recursive_mutex lock_;
  mutable std::vector<platform::HttpCookie> cookies_;
  platform::HttpCookieAcceptPolicy policy_ = platform::HttpCookieAcceptPolicy::Always;
};
