// HTTP cookies (RFC 6265): the value type, parsing of "Set-Cookie" for a URL, the "Cookie" header,
// and the domain-match and path-match rules.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/date.h"
#include "platform/base/url.h"
#include "platform/net/http_headers.h"

namespace platform {

// A cookie. A domain that begins with "." is a domain cookie, sent to that domain and its
// subdomains; a domain without the dot is host-only, sent to exactly that host.
class HttpCookie {
 public:
  HttpCookie() = default;
  HttpCookie(std::string name, std::string value, std::string domain, std::string path = "/");

  const std::string& name() const { return name_; }
  const std::string& value() const { return value_; }
  const std::string& domain() const { return domain_; }
  const std::string& path() const { return path_; }
  bool isSecure() const { return secure_; }
  bool isHTTPOnly() const { return httpOnly_; }
  // When the cookie expires; nothing for a session cookie.
  const std::optional<Date>& expiresDate() const { return expires_; }
  bool isSessionOnly() const { return !expires_.has_value(); }
  // When the cookie was first made (RFC 6265 5.3 creation-time); a replacement keeps the first
  // one's. Nothing for a cookie made by hand and not yet stored.
  const std::optional<Date>& creationDate() const { return creation_; }
  void setCreationDate(std::optional<Date> date) { creation_ = date; }
  bool isHostOnly() const { return domain_.empty() || domain_.front() != '.'; }

  void setValue(std::string value) { value_ = std::move(value); }
  void setDomain(std::string domain) { domain_ = std::move(domain); }
  void setPath(std::string path) { path_ = std::move(path); }
  void setSecure(bool secure) { secure_ = secure; }
  void setHTTPOnly(bool httpOnly) { httpOnly_ = httpOnly; }
  void setExpiresDate(std::optional<Date> date) { expires_ = date; }

  // True when it has an expiry date before `now`.
  bool hasExpired(Date now) const { return expires_ && *expires_ < now; }

  // Name, domain, path and flags; the value is secret and only said to be set.
  std::string description() const;

  // The cookies of a response's "Set-Cookie" fields, for the absolute URL they came from. Refused:
  // a Domain attribute that the URL's host does not domain-match or that is a public suffix, and a
  // Secure cookie from an origin that is not https.
  static std::vector<HttpCookie> cookiesWithResponseHeaderFields(const HttpHeaderFields& headerFields,
                                                                 const Url& url);
  // One "Set-Cookie" value; nothing when it is malformed or refused for `url`.
  static std::optional<HttpCookie> parseSetCookie(std::string_view setCookie, const Url& url, Date now);

  // {"Cookie": "a=1; b=2"} for the cookies, in order; empty for none.
  static HttpHeaderFields requestHeaderFieldsWithCookies(const std::vector<HttpCookie>& cookies);

 private:
  std::string name_, value_, domain_, path_ = "/";
  bool secure_ = false;
  bool httpOnly_ = false;
  std::optional<Date> expires_;
  std::optional<Date> creation_;
};

// RFC 6265 5.1.3: `host` domain-matches the cookie's domain (host-only cookies: equal hosts only).
bool cookieDomainMatches(const HttpCookie& cookie, std::string_view host);
// RFC 6265 5.1.4 path-match.
bool cookiePathMatches(std::string_view cookiePath, std::string_view requestPath);
// RFC 6265 5.1.4 default-path of a request path.
std::string defaultCookiePath(std::string_view requestPath);
// The most cookies a jar keeps for one site (registrable domain) and in all.
inline constexpr std::size_t kMaxCookiesPerSite = 50;
inline constexpr std::size_t kMaxCookiesInJar = 3000;
// Stores `cookie` in `jar` (RFC 6265 5.3 step 11): a stored cookie of the same name, domain and path
// is replaced in place and lends the new one its creation date; an expired cookie only removes it.
// A cookie without a creation date gets `now`. The caller has checked name, domain and path. A new
// cookie past kMaxCookiesPerSite for its site, or past kMaxCookiesInJar, evicts the oldest.
void storeCookieInJar(std::vector<HttpCookie>& jar, HttpCookie cookie, Date now);
// Puts the cookies of one request in the order of RFC 6265 5.4 step 2: longer paths first, then
// earlier creation dates; cookies equal in both keep their order.
void sortCookiesForRequest(std::vector<HttpCookie>& cookies);
// RFC 6265 5.1.1 cookie-date; nothing when the text is not one.
std::optional<Date> parseCookieDate(std::string_view text);

}  // namespace platform
