/*
 * Set-Cookie values are parsed into HttpCookie against a page URL and a fixed moment, kNow, so
 * creation and expiry times stay deterministic. The tests check defaults and refusals, cookie date
 * parsing, domain and path matching, and the joined Cookie request header. HttpCookieStorage is
 * checked for ordering, replacement, removal by expired cookies, accept policies, and per-site and
 * whole-jar caps. They also check that the lock-free "holds nothing" answer follows every change,
 * and that a subclass is never taken to hold nothing.
 */
#include "platform/net/http_cookie.h"

#include <gtest/gtest.h>

#include "platform/net/http_cookie_storage.h"

#include <functional>
#include <set>
#include <thread>

namespace platform {
namespace {

// The parse result is dereferenced, so this helper only fits URLs known to parse.
Url pageUrl(const std::string& text) { return *Url::parse(text); }
const Date kNow = Date::fromSecondsSince1970(1700000000);

// Spaces around the name and value are trimmed. The Domain is lowercased and keeps its leading
// dot.
TEST(HttpCookieTest, ParsesAttributes) {
  auto cookie = HttpCookie::parseSetCookie(
      " sid = abc ; Path=/app; Domain=.Example.com; Secure; HttpOnly; Max-Age=60; Expires=Wed, 09 Jun 2021 10:18:14 GMT",
      pageUrl("https://www.example.com/app/page"), kNow);
  ASSERT_TRUE(cookie);
  EXPECT_EQ(cookie->name(), "sid");
  EXPECT_EQ(cookie->value(), "abc");
  EXPECT_EQ(cookie->domain(), ".example.com");
  EXPECT_EQ(cookie->path(), "/app");
  EXPECT_TRUE(cookie->isSecure());
  EXPECT_TRUE(cookie->isHTTPOnly());
  EXPECT_EQ(cookie->expiresDate(), kNow.addingSeconds(60));  // Max-Age wins over Expires
  EXPECT_FALSE(cookie->isSessionOnly());
  // The description must not expose the cookie's value.
  EXPECT_EQ(cookie->description().find("abc"), std::string::npos);
}

TEST(HttpCookieTest, DefaultsAndRefusals) {
  struct Case {
    std::string header;
    std::string url;
    std::optional<std::string> domain;  // nothing: refused
    std::string path;
  };
  std::vector<Case> cases = {
      {"a=1", "http://h.example/dir/page", "h.example", "/dir"},
      {"a=1", "http://h.example/page", "h.example", "/"},
      {"a=1; Path=relative", "http://h.example/x/y", "h.example", "/x"},
      // An empty or relative Path gives the default path, and the last Path attribute wins.
      {"foo=bar; path=/dog; path=", "http://h.example/x/y", "h.example", "/x"},
      {"a=1; Path=", "http://h.example/x/y", "h.example", "/x"},
      {"a=1; Path=/dog; Path=relative", "http://h.example/x/y", "h.example", "/x"},
      {"a=1; Path=relative; Path=/dog", "http://h.example/x/y", "h.example", "/dog"},
      {"a=1; Path=/cat; Path=/dog", "http://h.example/x/y", "h.example", "/dog"},
      {"a=1; Domain=example", "http://h.example/", std::nullopt, ""},
      {"a=1; Domain=other.example", "http://h.example/", std::nullopt, ""},
      {"a=1; Domain=xh.example", "http://h.example/", std::nullopt, ""},
      {"a=1; Domain=h.example", "http://www.h.example/", ".h.example", "/"},
      {"a=1; Domain=com", "http://a.com/", std::nullopt, ""},
      {"a=1; Domain=127.0.0.1", "http://127.0.0.1/", "127.0.0.1", "/"},
      {"a=1; Domain=0.0.1", "http://127.0.0.1/", std::nullopt, ""},
      {"novalue", "http://h.example/", std::nullopt, ""},
      {"=nameless", "http://h.example/", std::nullopt, ""},
      {"a=b\x01", "http://h.example/", std::nullopt, ""},
      {"a=" + std::string(5000, 'x'), "http://h.example/", std::nullopt, ""},
      // A public suffix is no cookie domain, except for its own host, which gets a host-only cookie.
      {"a=1; Domain=co.uk", "http://a.example.co.uk/", std::nullopt, ""},
      {"a=1; Domain=.CO.UK", "http://a.example.co.uk/", std::nullopt, ""},
      {"a=1; Domain=github.io", "https://someone.github.io/", std::nullopt, ""},
      {"a=1; Domain=example.co.uk", "http://a.example.co.uk/", ".example.co.uk", "/"},
      {"a=1; Domain=co.uk", "http://co.uk/", "co.uk", "/"},
      // A Secure cookie comes from https only.
      {"a=1; Secure", "http://h.example/", std::nullopt, ""},
      {"a=1; Secure", "https://h.example/", "h.example", "/"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.header + " from " + c.url);
    auto cookie = HttpCookie::parseSetCookie(c.header, pageUrl(c.url), kNow);
    // A refused cookie must come back as no value at all, not as a cookie with an empty domain.
    ASSERT_EQ(cookie.has_value(), c.domain.has_value());
    if (!cookie) continue;
    EXPECT_EQ(cookie->domain(), *c.domain);
    EXPECT_EQ(cookie->path(), c.path);
  }
}

// All three date formats give the same seconds, including a two-digit year and a date without a
// zone. An out-of-range day or hour fails. The leap-year rows follow the Gregorian rule: 2024 and
// 2000 have a 29 February and 1900 does not, because it is divisible by 100 but not by 400.
TEST(HttpCookieTest, CookieDates) {
  struct Case {
    std::string text;
    std::optional<double> seconds;
  };
  std::vector<Case> cases = {
      {"Sun, 06 Nov 1994 08:49:37 GMT", 784111777},
      {"Sunday, 06-Nov-94 08:49:37 GMT", 784111777},
      {"Sun Nov  6 08:49:37 1994", 784111777},
      {"06 Nov 2069 00:00:00", 3150921600},
      {"Sun, 32 Nov 1994 08:49:37 GMT", std::nullopt},
      {"Sun, 06 Nov 1994 25:49:37 GMT", std::nullopt},
      // Dates that do not exist fail instead of rolling over into the next month.
      {"Tue, 31 Feb 2023 10:00:00 GMT", std::nullopt},
      {"Wed, 29 Feb 2023 10:00:00 GMT", std::nullopt},
      {"Thu, 31 Apr 2025 10:00:00 GMT", std::nullopt},
      {"Thu, 29 Feb 2024 00:00:00 GMT", 1709164800},
      {"Sat, 29 Feb 2000 00:00:00 GMT", 951782400},
      {"Thu, 29 Feb 1900 00:00:00 GMT", std::nullopt},
      {"tomorrow", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    auto date = parseCookieDate(c.text);
    ASSERT_EQ(date.has_value(), c.seconds.has_value());
    if (date) {
      EXPECT_EQ(date->secondsSince1970(), *c.seconds);
    }
  }
}

// A Max-Age too large for an integer still yields an expiry more than 1e9 seconds (about 31 years)
// ahead, also when an Expires attribute is present. It is not dropped in favour of Expires or a
// session cookie.
TEST(HttpCookieTest, ALongMaxAgeIsCappedNotIgnored) {
  const Url from = pageUrl("http://h.example/");
  for (const char* header : {"a=1; Max-Age=99999999999999999999",
                             "a=1; Expires=Wed, 09 Jun 2021 10:18:14 GMT; Max-Age=9999999999999"}) {
    SCOPED_TRACE(header);
    auto cookie = HttpCookie::parseSetCookie(header, from, kNow);
    ASSERT_TRUE(cookie);
    ASSERT_TRUE(cookie->expiresDate());
    EXPECT_GT(cookie->expiresDate()->secondsSince(kNow), 1e9);
  }
}

// Stores a cookie parsed from a Set-Cookie value at the given moment.
HttpCookie parsedAt(const std::string& header, double secondsAfterNow) {
  // Each call sets the creation moment through the offset, which fixes the order used for ties.
  // The header must parse, since the result is dereferenced.
  return *HttpCookie::parseSetCookie(header, pageUrl("http://h.example/dir/page"), kNow.addingSeconds(secondsAfterNow));
}

// For "/dir/page" the longest matching path comes first: d ("/dir/page"), then b ("/dir"), then a
// and c at "/". a, created at 1, comes before c at 3, even though its value was replaced at 4.
// That gives "d1b1a2c1". For "/dir/x", d's path no longer matches.
TEST(HttpCookieStorageTest, CookiesComeLongestPathFirstThenOldestAndKeepTheirCreationWhenReplaced) {
  HttpCookieStorage storage;
  storage.setCookie(parsedAt("a=1; Path=/", 1));
  storage.setCookie(parsedAt("b=1; Path=/dir", 2));
  storage.setCookie(parsedAt("c=1; Path=/", 3));
  storage.setCookie(parsedAt("a=2; Path=/", 4));  // replaces a, which keeps its place before c
  storage.setCookie(parsedAt("d=1; Path=/dir/page", 5));
  std::string order;
  for (const auto& cookie : storage.cookiesForURL(pageUrl("http://h.example/dir/page"))) order += cookie.name() + cookie.value();
  EXPECT_EQ(order, "d1b1a2c1");
  auto header = HttpCookie::requestHeaderFieldsWithCookies(storage.cookiesForURL(pageUrl("http://h.example/dir/x")));
  EXPECT_EQ(header.value("Cookie"), "b=1; a=2; c=1");
}

// A host-only cookie matches only its exact host, ignoring case. A dotted domain matches itself
// and its subdomains, but not a host that merely ends in the same letters. A partial IP address
// never matches.
TEST(HttpCookieTest, DomainAndPathMatch) {
  HttpCookie hostOnly("a", "1", "example.com");
  HttpCookie domain("a", "1", ".example.com");
  EXPECT_TRUE(cookieDomainMatches(hostOnly, "example.com"));
  EXPECT_TRUE(cookieDomainMatches(hostOnly, "EXAMPLE.com"));
  EXPECT_FALSE(cookieDomainMatches(hostOnly, "www.example.com"));
  EXPECT_TRUE(cookieDomainMatches(domain, "example.com"));
  EXPECT_TRUE(cookieDomainMatches(domain, "www.example.com"));
  EXPECT_FALSE(cookieDomainMatches(domain, "badexample.com"));
  EXPECT_FALSE(cookieDomainMatches(HttpCookie("a", "1", ".0.0.1"), "127.0.0.1"));

  // A cookie path matches a request path equal to it or extending it at a "/" boundary, either
  // after the cookie path or as its last character.
  EXPECT_TRUE(cookiePathMatches("/", "/anything"));
  EXPECT_TRUE(cookiePathMatches("/a", "/a"));
  EXPECT_TRUE(cookiePathMatches("/a", "/a/b"));
  EXPECT_TRUE(cookiePathMatches("/a/", "/a/b"));
  EXPECT_FALSE(cookiePathMatches("/a", "/ab"));
  EXPECT_FALSE(cookiePathMatches("/a/b", "/a"));
}

// The cookies are joined with "; " in the order given. An empty list adds no Cookie field at all.
TEST(HttpCookieTest, CookieHeaderJoinsInOrder) {
  auto fields = HttpCookie::requestHeaderFieldsWithCookies({HttpCookie("a", "1", "h"), HttpCookie("b", "2", "h")});
  // The field is read under a lowercase name, so the lookup ignores case.
  EXPECT_EQ(fields.value("cookie"), "a=1; b=2");
  EXPECT_TRUE(HttpCookie::requestHeaderFieldsWithCookies({}).empty());
}

// A stored cookie is identified by name, domain and path, so "replaced" overwrites "first" instead
// of adding a third cookie.
TEST(HttpCookieStorageTest, StoresReplacesExpiresAndMatches) {
  HttpCookieStorage storage;
  HttpCookie first("sid", "1", "h.example", "/");
  HttpCookie secure("token", "t", ".h.example", "/api");
  secure.setSecure(true);
  storage.setCookie(first);
  storage.setCookie(secure);
  HttpCookie replaced = first;
  replaced.setValue("2");
  storage.setCookie(replaced);
  ASSERT_EQ(storage.cookies().size(), 2u);
  EXPECT_EQ(storage.cookiesForURL(pageUrl("http://h.example/")).at(0).value(), "2");
  // Plain http gets only the host-only cookie. The Secure one needs https.
  EXPECT_EQ(storage.cookiesForURL(pageUrl("http://h.example/api/x")).size(), 1u);  // secure one needs https
  EXPECT_EQ(storage.cookiesForURL(pageUrl("https://h.example/api/x")).size(), 2u);
  EXPECT_EQ(storage.cookiesForURL(pageUrl("https://www.h.example/api")).size(), 1u);  // host-only one stays home

  HttpCookie expired = first;
  expired.setExpiresDate(Date::now().addingSeconds(-10));
  // An already expired cookie with a stored cookie's identity removes that cookie and is not
  // stored itself. That leaves only the secure one.
  storage.setCookie(expired);
  EXPECT_EQ(storage.cookies().size(), 1u);

  // Under Never, cookies offered through setCookies are ignored. Under OnlyFromMainDocumentDomain
  // they are taken only when the main document URL, the third argument, is on the same host.
  storage.setCookieAcceptPolicy(HttpCookieAcceptPolicy::Never);
  storage.setCookies({first}, pageUrl("http://h.example/"), std::nullopt);
  EXPECT_EQ(storage.cookies().size(), 1u);
  storage.setCookieAcceptPolicy(HttpCookieAcceptPolicy::OnlyFromMainDocumentDomain);
  storage.setCookies({first}, pageUrl("http://h.example/"), pageUrl("http://other.example/"));
  EXPECT_EQ(storage.cookies().size(), 1u);
  storage.setCookies({first}, pageUrl("http://h.example/"), pageUrl("http://h.example/"));
  EXPECT_EQ(storage.cookies().size(), 2u);
}

// One answer of 400 cookies keeps the newest 50 of its site, counted across the site's hosts, and
// leaves other sites alone; the whole jar keeps the newest kMaxCookiesInJar.
TEST(HttpCookieStorageTest, CookiesAreCappedPerSiteAndInAllWithTheOldestEvicted) {
  HttpCookieStorage storage;
  storage.setCookie(HttpCookie("other", "1", "other.example.org", "/"));
  std::vector<HttpCookie> flood;
  for (int i = 0; i < 400; ++i) {
    // Odd and even i alternate between two hosts of one site. Cookie i is created i seconds after
    // kNow, so c399 is the newest.
    const std::string host = i % 2 ? "a.example.co.uk" : "b.example.co.uk";
    auto cookie = HttpCookie::parseSetCookie("c" + std::to_string(i) + "=" + std::string(200, 'v'),
                                             pageUrl("https://" + host + "/"), kNow.addingSeconds(i));
    ASSERT_TRUE(cookie);
    flood.push_back(*cookie);
  }
  // All 400 arrive in one call. The per-site cap counts both hosts together and keeps c350 to
  // c399, while the one cookie of another site stays.
  storage.setCookies(flood, pageUrl("https://a.example.co.uk/"), std::nullopt);
  auto stored = storage.cookies();
  ASSERT_EQ(stored.size(), kMaxCookiesPerSite + 1);
  std::set<std::string> names;
  for (const auto& cookie : stored) names.insert(cookie.name());
  EXPECT_TRUE(names.contains("other"));
  EXPECT_TRUE(names.contains("c399"));
  EXPECT_TRUE(names.contains("c350"));
  EXPECT_FALSE(names.contains("c349"));
  // The next request's Cookie header stays small enough to send.
  auto header = HttpCookie::requestHeaderFieldsWithCookies(storage.cookiesForURL(pageUrl("https://a.example.co.uk/")));
  // Only a's host-only cookies match: the 25 odd names among c350 to c399, each about 205 bytes
  // with its separator. That is roughly 5,200 bytes, below the 8000 checked.
  EXPECT_LT(header.value("Cookie").value_or("").size(), 8000u);

  HttpCookieStorage jar;
  // This is one site more than the jar holds at a full per-site count. Creation times rise
  // strictly with site and then index, so site0's cookies are the oldest.
  const std::size_t sites = kMaxCookiesInJar / kMaxCookiesPerSite + 1;
  for (std::size_t site = 0; site < sites; ++site) {
    for (std::size_t i = 0; i < kMaxCookiesPerSite; ++i) {
      HttpCookie cookie("c" + std::to_string(i), "v", "site" + std::to_string(site) + ".com", "/");
      cookie.setCreationDate(kNow.addingSeconds(static_cast<double>(site * kMaxCookiesPerSite + i)));
      jar.setCookie(cookie);
    }
  }
  auto all = jar.cookies();
  EXPECT_EQ(all.size(), kMaxCookiesInJar);
  // The first site's cookies were the oldest: they went.
  EXPECT_TRUE(jar.cookiesForURL(pageUrl("https://site0.com/")).empty());
  EXPECT_EQ(jar.cookiesForURL(pageUrl("https://site1.com/")).size(), kMaxCookiesPerSite);
}

// A lookup answers "none" without the lock only while nothing is stored, and a session skips the
// ask only then: every way in and out of the storage keeps both answers right, also for a cookie
// stored on another thread.
TEST(HttpCookieStorageTest, LookupsFollowEveryChangeOfTheStorage) {
  // After each step's change, the full lookup and the lock-free emptiness answer are checked
  // together, so they cannot drift apart.
  HttpCookieStorage storage;
  const HttpCookie cookie("sid", "1", "h.example", "/");
  HttpCookie expired = cookie;
  expired.setExpiresDate(Date::now().addingSeconds(-10));
  struct Step {
    const char* name;
    std::function<void()> change;
    bool found;
  };
  const Step steps[] = {
      {"empty", [] {}, false},
      {"set on another thread", [&] { std::thread([&] { storage.setCookie(cookie); }).join(); }, true},
      {"replaced", [&] { storage.setCookie(cookie); }, true},
      {"expired one removes", [&] { storage.setCookie(expired); }, false},
      {"set again", [&] { storage.setCookies({cookie}, pageUrl("http://h.example/"), std::nullopt); }, true},
      {"deleted", [&] { storage.deleteCookie(cookie); }, false},
      {"set once more", [&] { storage.setCookie(cookie); }, true},
      {"all removed", [&] { storage.removeAllCookies(); }, false},
  };
  for (const auto& step : steps) {
    step.change();
    EXPECT_EQ(!storage.cookiesForURL(pageUrl("http://h.example/")).empty(), step.found) << step.name;
    // holdsNoCookieForTasks must be true exactly when the lookup finds nothing.
    EXPECT_EQ(storage.holdsNoCookieForTasks(), !step.found) << step.name;
  }
}

// A subclass may keep its cookies elsewhere or answer later: it is always asked, even while the
// storage it derives from holds nothing.
TEST(HttpCookieStorageTest, ASubclassIsNeverTakenToHoldNoCookie) {
  // Only cookiesForURL is overridden, so the base storage really is empty, as cookies() shows. The
  // skip must still not be taken.
  class Elsewhere : public HttpCookieStorage {
   public:
    std::vector<HttpCookie> cookiesForURL(const Url&) const override {
      return {HttpCookie("sid", "1", "h.example", "/")};
    }
  };
  Elsewhere storage;
  EXPECT_TRUE(storage.cookies().empty());
  EXPECT_FALSE(storage.holdsNoCookieForTasks());
}

}  // namespace
}  // namespace platform
