#include "platform/net/http_cookie.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <functional>

#include "platform/net/internal/public_suffix.h"
#include "platform/net/url_parts.h"

namespace platform {

namespace {

// Longest name plus value a cookie may have (RFC 6265 6.1 asks user agents for at least 4096).
constexpr std::size_t kMaxCookieSize = 4096;
// Max-Age values beyond this many seconds (about 31 700 years) count as this many: still a cookie
// that lasts, not one whose Max-Age is dropped.
constexpr double kLongestMaxAge = 1e12;

std::string_view trimWhitespace(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

bool isDelimiter(unsigned char c) {
  return c == 0x09 || (c >= 0x20 && c <= 0x2F) || (c >= 0x3B && c <= 0x40) || (c >= 0x5B && c <= 0x60) ||
         (c >= 0x7B && c <= 0x7E);
}

// Reads 1..maxDigits digits at the start of `token`; the rest must not start with a digit.
std::optional<int> leadingNumber(std::string_view token, std::size_t minDigits, std::size_t maxDigits,
                                 std::string_view* rest = nullptr) {
  std::size_t count = 0;
  int value = 0;
  while (count < token.size() && std::isdigit(static_cast<unsigned char>(token[count]))) {
    if (count == maxDigits) return std::nullopt;
    value = value * 10 + (token[count] - '0');
    ++count;
  }
  if (count < minDigits) return std::nullopt;
  if (rest) *rest = token.substr(count);
  return value;
}

// Days from 1970-01-01 to the civil date (proleptic Gregorian).
std::int64_t daysFromCivil(std::int64_t y, unsigned m, unsigned d) {
  y -= m <= 2;
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

int daysInMonth(int year, int month) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return month == 2 && leap ? 29 : kDays[month - 1];
}

}  // namespace

std::optional<Date> parseCookieDate(std::string_view text) {
  std::optional<int> hour, minute, second, day, month, year;
  static const char* months[] = {"jan", "feb", "mar", "apr", "may", "jun", "jul", "aug", "sep", "oct", "nov", "dec"};
  std::size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && isDelimiter(static_cast<unsigned char>(text[i]))) ++i;
    std::size_t start = i;
    while (i < text.size() && !isDelimiter(static_cast<unsigned char>(text[i]))) ++i;
    std::string_view token = text.substr(start, i - start);
    if (token.empty()) continue;
    if (!hour) {
      // hms-time: 1*2DIGIT ":" 1*2DIGIT ":" 1*2DIGIT, the token may run on past it.
      std::string_view run = text.substr(start);
      std::string_view rest;
      auto h = leadingNumber(run, 1, 2, &rest);
      if (h && !rest.empty() && rest.front() == ':') {
        auto m = leadingNumber(rest.substr(1), 1, 2, &rest);
        if (m && !rest.empty() && rest.front() == ':') {
          auto s = leadingNumber(rest.substr(1), 1, 2, &rest);
          if (s) {
            hour = h, minute = m, second = s;
            i = text.size() - rest.size();
            while (i < text.size() && !isDelimiter(static_cast<unsigned char>(text[i]))) ++i;
            continue;
          }
        }
      }
    }
    if (!day) {
      if (auto d = leadingNumber(token, 1, 2)) {
        day = d;
        continue;
      }
    }
    if (!month && token.size() >= 3) {
      std::string prefix = asciiLowercase(token.substr(0, 3));
      bool found = false;
      for (int m = 0; m < 12; ++m) {
        if (prefix == months[m]) {
          month = m + 1;
          found = true;
          break;
        }
      }
      if (found) continue;
    }
    if (!year) {
      if (auto y = leadingNumber(token, 2, 4)) {
        year = y;
        continue;
      }
    }
  }
  if (!hour || !day || !month || !year) return std::nullopt;
  int y = *year;
  if (y >= 70 && y <= 99) y += 1900;
  if (y >= 0 && y <= 69) y += 2000;
  if (*day < 1 || *day > 31 || y < 1601 || *hour > 23 || *minute > 59 || *second > 59) return std::nullopt;
  if (*day > daysInMonth(y, *month)) return std::nullopt;  // 31 February is no date, not 3 March
  std::int64_t days = daysFromCivil(y, static_cast<unsigned>(*month), static_cast<unsigned>(*day));
  return Date::fromSecondsSince1970(static_cast<double>(days * 86400 + *hour * 3600 + *minute * 60 + *second));
}

HttpCookie::HttpCookie(std::string name, std::string value, std::string domain, std::string path)
    : name_(std::move(name)), value_(std::move(value)), domain_(std::move(domain)), path_(std::move(path)) {}

std::string HttpCookie::description() const {
  std::string text = "<HttpCookie " + name_ + "=" + (value_.empty() ? "(empty)" : "(set)") + " domain:" + domain_ +
                     " path:" + path_;
  if (secure_) text += " secure";
  if (httpOnly_) text += " httponly";
  text += expires_ ? " expires:" + expires_->description() : std::string(" session");
  return text + ">";
}

std::string defaultCookiePath(std::string_view requestPath) {
  if (requestPath.empty() || requestPath.front() != '/') return "/";
  auto last = requestPath.rfind('/');
  if (last == 0) return "/";
  return std::string(requestPath.substr(0, last));
}

bool cookiePathMatches(std::string_view cookiePath, std::string_view requestPath) {
  if (requestPath.empty()) requestPath = "/";
  if (cookiePath == requestPath) return true;
  if (requestPath.size() > cookiePath.size() && requestPath.substr(0, cookiePath.size()) == cookiePath) {
    return (!cookiePath.empty() && cookiePath.back() == '/') || requestPath[cookiePath.size()] == '/';
  }
  return false;
}

bool cookieDomainMatches(const HttpCookie& cookie, std::string_view hostText) {
  std::string host = asciiLowercase(hostText);
  std::string domain = asciiLowercase(cookie.domain());
  if (cookie.isHostOnly()) return !domain.empty() && host == domain;
  domain.erase(0, 1);
  if (domain.empty()) return false;
  if (host == domain) return true;
  // A subdomain, never an IP address that merely ends the same way.
  return host.size() > domain.size() && host.compare(host.size() - domain.size(), domain.size(), domain) == 0 &&
         host[host.size() - domain.size() - 1] == '.' && !isIPAddress(host);
}

std::optional<HttpCookie> HttpCookie::parseSetCookie(std::string_view setCookie, const Url& url, Date now) {
  auto parts = parseUrlParts(url);
  if (!parts || parts->host.empty()) return std::nullopt;
  std::string_view rest = setCookie;
  auto semicolon = rest.find(';');
  std::string_view pair = rest.substr(0, semicolon);
  rest = semicolon == std::string_view::npos ? std::string_view() : rest.substr(semicolon + 1);
  auto equals = pair.find('=');
  if (equals == std::string_view::npos) return std::nullopt;
  std::string_view name = trimWhitespace(pair.substr(0, equals));
  std::string_view value = trimWhitespace(pair.substr(equals + 1));
  if (name.empty() || name.size() + value.size() > kMaxCookieSize) return std::nullopt;
  for (char c : std::string(name) + std::string(value))
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) return std::nullopt;

  HttpCookie cookie(std::string(name), std::string(value), "", "");
  std::optional<Date> expires, maxAgeExpiry;
  std::optional<std::string> domainAttribute, pathAttribute;
  while (!rest.empty()) {
    semicolon = rest.find(';');
    std::string_view attribute = rest.substr(0, semicolon);
    rest = semicolon == std::string_view::npos ? std::string_view() : rest.substr(semicolon + 1);
    equals = attribute.find('=');
    std::string key = asciiLowercase(trimWhitespace(attribute.substr(0, equals)));
    std::string_view attributeValue =
        equals == std::string_view::npos ? std::string_view() : trimWhitespace(attribute.substr(equals + 1));
    if (key == "expires") {
      if (auto date = parseCookieDate(attributeValue)) expires = date;
    } else if (key == "max-age") {
      std::string_view digits = attributeValue;
      bool negative = !digits.empty() && digits.front() == '-';
      if (negative) digits.remove_prefix(1);
      if (digits.empty()) continue;
      bool allDigits = true;
      double seconds = 0;
      for (char c : digits) {
        if (!std::isdigit(static_cast<unsigned char>(c))) allDigits = false;
        seconds = std::min(seconds * 10 + (c - '0'), kLongestMaxAge);
      }
      if (!allDigits) continue;
      maxAgeExpiry = (negative || seconds <= 0) ? Date::fromSecondsSince1970(0) : now.addingSeconds(seconds);
    } else if (key == "domain") {
      std::string domain = asciiLowercase(attributeValue);
      if (!domain.empty() && domain.front() == '.') domain.erase(0, 1);
      if (!domain.empty()) domainAttribute = domain;
    } else if (key == "path") {
      // RFC 6265 5.2.4: an empty or relative value stands for the default path; the last one wins.
      if (!attributeValue.empty() && attributeValue.front() == '/') {
        pathAttribute = std::string(attributeValue);
      } else {
        pathAttribute = defaultCookiePath(parts->path);
      }
    } else if (key == "secure") {
      cookie.setSecure(true);
    } else if (key == "httponly") {
      cookie.setHTTPOnly(true);
    }
  }

  // A Secure cookie is only taken from a secure origin (RFC 6265bis 5.6 step 8).
  if (cookie.isSecure() && parts->scheme != "https") return std::nullopt;
  if (domainAttribute && *domainAttribute == parts->host && detail::isPublicSuffix(*domainAttribute)) {
    // A public suffix's own host may set a cookie for itself only (RFC 6265 5.3 step 5).
    domainAttribute.reset();
  }
  if (domainAttribute) {
    // Refuse a cookie for a domain the host does not belong to, one for a bare top-level name and
    // one for a public suffix ("co.uk", "github.io"), which would reach every site under it.
    HttpCookie probe("", "", "." + *domainAttribute);
    if (!cookieDomainMatches(probe, parts->host)) return std::nullopt;
    if (domainAttribute->find('.') == std::string::npos && *domainAttribute != parts->host) return std::nullopt;
    if (detail::isPublicSuffix(*domainAttribute)) return std::nullopt;
    cookie.setDomain(isIPAddress(parts->host) ? parts->host : "." + *domainAttribute);
  } else {
    cookie.setDomain(parts->host);
  }
  cookie.setPath(pathAttribute ? *pathAttribute : defaultCookiePath(parts->path));
  cookie.setExpiresDate(maxAgeExpiry ? maxAgeExpiry : expires);
  cookie.setCreationDate(now);
  return cookie;
}

namespace {

// The site a cookie counts against: the registrable domain of its domain ("example.co.uk" for
// ".a.example.co.uk"), or the host itself for IP addresses and single names.
std::string cookieSite(const HttpCookie& cookie) {
  std::string_view domain = cookie.domain();
  if (!domain.empty() && domain.front() == '.') domain.remove_prefix(1);
  return isIPAddress(domain) ? std::string(domain) : detail::registrableDomain(domain);
}

// Removes the oldest cookies among those `counted` accepts until at most `limit` remain.
void evictOldest(std::vector<HttpCookie>& jar, std::size_t limit, const std::function<bool(const HttpCookie&)>& counted) {
  std::size_t count = static_cast<std::size_t>(std::count_if(jar.begin(), jar.end(), counted));
  while (count > limit) {
    auto oldest = jar.end();
    for (auto it = jar.begin(); it != jar.end(); ++it) {
      if (!counted(*it)) continue;
      if (oldest == jar.end() || it->creationDate().value_or(Date()) < oldest->creationDate().value_or(Date())) oldest = it;
    }
    jar.erase(oldest);
    --count;
  }
}

}  // namespace

void storeCookieInJar(std::vector<HttpCookie>& jar, HttpCookie cookie, Date now) {
  auto stored = std::find_if(jar.begin(), jar.end(), [&](const HttpCookie& c) {
    return c.name() == cookie.name() && c.domain() == cookie.domain() && c.path() == cookie.path();
  });
  if (cookie.hasExpired(now)) {
    if (stored != jar.end()) jar.erase(stored);
    return;
  }
  if (stored != jar.end()) {
    cookie.setCreationDate(stored->creationDate() ? stored->creationDate() : now);
    *stored = std::move(cookie);
    return;
  }
  if (!cookie.creationDate()) cookie.setCreationDate(now);
  const std::string site = cookieSite(cookie);
  jar.push_back(std::move(cookie));
  // The caps: past them the oldest cookies go (the earliest made; among equals the first stored),
  // so that one answer of hundreds of cookies cannot make a site's requests too large to send.
  evictOldest(jar, kMaxCookiesPerSite, [&](const HttpCookie& stored) {
    // Only a domain that ends with the site can belong to it: the list is asked for those alone.
    std::string_view domain = stored.domain();
    if (!domain.empty() && domain.front() == '.') domain.remove_prefix(1);
    const bool under = domain == site || (domain.size() > site.size() && domain.ends_with(site) &&
                                          domain[domain.size() - site.size() - 1] == '.');
    return under && cookieSite(stored) == site;
  });
  evictOldest(jar, kMaxCookiesInJar, [](const HttpCookie&) { return true; });
}

void sortCookiesForRequest(std::vector<HttpCookie>& cookies) {
  if (cookies.size() < 2) return;
  std::stable_sort(cookies.begin(), cookies.end(), [](const HttpCookie& a, const HttpCookie& b) {
    if (a.path().size() != b.path().size()) return a.path().size() > b.path().size();
    return a.creationDate().value_or(Date()) < b.creationDate().value_or(Date());
  });
}

std::vector<HttpCookie> HttpCookie::cookiesWithResponseHeaderFields(const HttpHeaderFields& headerFields,
                                                                    const Url& url) {
  std::vector<HttpCookie> cookies;
  // Most responses set none: the clock is read only for those that do.
  const HttpHeaderFields::Field* field = headerFields.field("Set-Cookie");
  if (!field) return cookies;
  Date now = Date::now();
  field->forEachValue([&](const std::string& value) {
    if (auto cookie = parseSetCookie(value, url, now)) cookies.push_back(std::move(*cookie));
  });
  return cookies;
}

HttpHeaderFields HttpCookie::requestHeaderFieldsWithCookies(const std::vector<HttpCookie>& cookies) {
  HttpHeaderFields fields;
  if (cookies.empty()) return fields;
  std::string header;
  for (const auto& cookie : cookies) {
    if (!header.empty()) header += "; ";
    header += cookie.name() + "=" + cookie.value();
  }
  fields.set("Cookie", header);
  return fields;
}

}  // namespace platform
