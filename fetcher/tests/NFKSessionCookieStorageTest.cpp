/*
 * Tests the session cookie jar: which stored cookies a URL gets by domain, path and the secure
 * flag, in what order, how storing replaces, rejects or deletes, and how accept policies filter
 * what is set. The last test runs real fetches against the fixture's server, checking that a
 * cookie one fetcher receives is sent by the next through the process-wide static jar, but not by
 * a fetcher set to cookie storage method 3.
 */
#include "fetcher/NFKSessionCookieStorage.h"

#include <gtest/gtest.h>

#include "fetcher/NFKSessionFetcher.h"
#include "fetcher/tests/FetcherTestSupport.h"

namespace {

using platform::HttpCookie;
using platform::HttpCookieAcceptPolicy;
using platform::Url;

Url url(const std::string& text) { return *Url::parse(text); }

// Each value is "v-" plus the name, so every cookie's value differs; the path defaults to the
// root.
HttpCookie cookie(std::string name, std::string domain, std::string path = "/") {
  return HttpCookie(name, "v-" + name, std::move(domain), std::move(path));
}

std::vector<std::string> names(const std::vector<HttpCookie>& cookies) {
  std::vector<std::string> result;
  for (const auto& c : cookies) result.push_back(c.name());
  return result;
}

TEST(NFKSessionCookieStorageTest, RetrievalFollowsDomainPathAndSecureRules) {
  NFKSessionCookieStorage jar;
  jar.setCookie(cookie("host", "notes.example"));
  jar.setCookie(cookie("domain", ".notes.example"));
  jar.setCookie(cookie("path", "notes.example", "/a"));
  auto secure = cookie("secure", "notes.example");
  secure.setSecure(true);
  jar.setCookie(secure);
  jar.setCookie(cookie("local", "localhost.local"));
  jar.setCookie(cookie("loopback", "localhost"));

  struct Case {
    std::string url;
    std::vector<std::string> expected;
  };
  // The cases expect a host-only cookie not to reach www, a leading-dot domain to reach
  // subdomains, and "badnotes" to match neither. They expect "/a" not to match "/ab", and secure
  // cookies only over https.
  std::vector<Case> cases = {
      {"https://notes.example/", {"host", "domain", "secure"}},
      {"http://notes.example/", {"host", "domain"}},
      {"https://www.notes.example/", {"domain"}},
      {"https://badnotes.example/", {}},
      {"http://notes.example/a/b", {"path", "host", "domain"}},  // longer paths first
      {"http://notes.example/ab", {"host", "domain"}},
      {"http://127.0.0.1/", {"local", "loopback"}},
      {"http://other.example/", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    EXPECT_EQ(names(jar.cookiesForURL(url(c.url))), c.expected);
  }
}

TEST(NFKSessionCookieStorageTest, StoringReplacesAndExpiredCookiesDelete) {
  NFKSessionCookieStorage jar;
  jar.setCookie(cookie("a", "h.example"));
  auto replacement = cookie("a", "h.example");
  replacement.setValue("second");
  jar.setCookie(replacement);
  // A cookie with an empty name or an empty domain is not stored, so the jar keeps only the
  // replaced "a".
  jar.setCookie(cookie("", "h.example"));
  jar.setCookie(cookie("nodomain", ""));
  ASSERT_EQ(jar.cookies().size(), 1u);
  EXPECT_EQ(jar.cookies()[0].value(), "second");

  auto expired = cookie("a", "h.example");
  expired.setExpiresDate(platform::Date::now().addingSeconds(-1));
  // Storing an expired cookie under a stored cookie's name and domain deletes that cookie instead
  // of adding one.
  jar.setCookie(expired);
  EXPECT_TRUE(jar.cookies().empty());
  EXPECT_TRUE(NFKSessionCookieStorage::hasCookieExpired(expired));
}

TEST(NFKSessionCookieStorageTest, CookiesComeLongestPathFirstThenOldestAndKeepTheirCreationWhenReplaced) {
  const auto now = platform::Date::now();
  const auto from = *platform::Url::parse("https://h.example/dir/page");
  auto at = [&](const char* header, double seconds) {
    return *platform::HttpCookie::parseSetCookie(header, from, now.addingSeconds(seconds));
  };
  NFKSessionCookieStorage jar;
  // Created at +1, +2 and +3 seconds; "a" is replaced at +4 but keeps +1. So "b" with the longer
  // "/dir" path comes first, then "a" (+1) before "c" (+3), giving "b1a2c1".
  jar.setCookies({at("a=1; Path=/", 1), at("b=1; Path=/dir", 2), at("c=1; Path=/", 3)});
  jar.setCookie(at("a=2; Path=/", 4));
  std::string order;
  for (const auto& cookie : jar.cookiesForURL(from)) order += cookie.name() + cookie.value();
  EXPECT_EQ(order, "b1a2c1");
}

TEST(NFKSessionCookieStorageTest, PoliciesAndOtherDomains) {
  NFKSessionCookieStorage jar;
  // With no main document URL, only cookies for the given URL's domain are kept.
  jar.setCookies({cookie("mine", "h.example"), cookie("theirs", "other.example")}, url("https://h.example/"),
                 std::nullopt);
  EXPECT_EQ(names(jar.cookies()), std::vector<std::string>{"mine"});

  jar.removeAllCookies();
  jar.setCookieAcceptPolicy(HttpCookieAcceptPolicy::OnlyFromMainDocumentDomain);
  // Under this policy, a missing main document URL stores nothing; one on the same host lets the
  // cookie in.
  jar.setCookies({cookie("a", "h.example")}, url("https://h.example/"), std::nullopt);
  EXPECT_TRUE(jar.cookies().empty());
  jar.setCookies({cookie("a", "h.example")}, url("https://h.example/"), url("https://h.example/page"));
  EXPECT_EQ(jar.cookies().size(), 1u);

  jar.setCookieAcceptPolicy(HttpCookieAcceptPolicy::Never);
  // The Never policy ignores new cookies but keeps the one already stored.
  jar.setCookie(cookie("b", "h.example"));
  EXPECT_EQ(jar.cookies().size(), 1u);
}

class FetcherCookieTest : public fetchertest::FetcherTest {};

TEST_F(FetcherCookieTest, FetchersShareTheStaticJarUnlessGivenTheirOwn) {
  // The static jar lives for the whole process, so it is cleared before and after to keep other
  // tests unaffected.
  NFKSessionFetcher::staticCookieStorage()->removeAllCookies();
  server_->on("GET", "/login", testserver::respond::with(200, "ok", {{"Set-Cookie", "sid=42; Path=/; Secure"}}));
  server_->on("GET", "/echo", testserver::respond::echo());
  fetch(NFKSessionFetcher::fetcherWithURLString(url("/login")));
  fetch(NFKSessionFetcher::fetcherWithURLString(url("/echo")));
  EXPECT_EQ(server_->requests().back().header("Cookie"), "sid=42");

  auto isolated = NFKSessionFetcher::fetcherWithURLString(url("/echo"));
  isolated->setCookieStorageMethod(3);
  fetch(isolated);
  EXPECT_FALSE(server_->requests().back().hasHeader("Cookie"));
  NFKSessionFetcher::staticCookieStorage()->removeAllCookies();
}

}  // namespace
