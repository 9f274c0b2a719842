// The page loader's events: refused navigations, schemes it does not load, a connection that fails
// and hostile pages on a loopback server. (Loads over loopback HTTPS, with redirects and cookies,
// are exercised by the sign-in library's cookie fetcher tests.)
#include <gtest/gtest.h>

#include "platform/dispatch/run_main_loop.h"
#include "platform/net/url_error.h"
#include "platform/ui/web/page_loader.h"
#include "platform/net/server_trust.h"
#include "tools/testserver/loopback_server.h"
#include "tools/testserver/test_ca.h"

namespace {

using platform::ui::PageLoader;

// Tests the loader's delegate events by recording each one as a word in Events::log, keeping the
// errors of failures in order, and comparing the log with the expected sequence. A refused load
// and an unsupported scheme report everything before loadRequest returns. The failed connection
// and the loopback-server cases run the main loop until an error arrives or the load ends. They
// then check the log, the error code and the kept page data, and for the redirect case, that the
// http server received no request.
class Events : public platform::ui::PageLoaderDelegate {
 public:
  bool shouldStartLoad(PageLoader&, const platform::UrlRequest&) override {
    log.push_back("decide");
    // allow is read at each decision, so a test can refuse a load by setting it before loading.
    return allow;
  }
  void didStartLoad(PageLoader&) override { log.push_back("start"); }
  void didFinishLoad(PageLoader&) override { log.push_back("finish"); }
  void didFailLoad(PageLoader&, const platform::Error& error) override {
    log.push_back("fail");
    errors.push_back(error);
  }
  bool allow = true;
  std::vector<std::string> log;
  std::vector<platform::Error> errors;
};

// Dereferences the parse result, so every test passes a URL that parses.
platform::UrlRequest requestFor(const char* url) { return platform::UrlRequest(*platform::Url::parse(url)); }

TEST(PageLoaderTest, ARefusedNavigationLoadsNothingAndReportsNothingMore) {
  auto loader = PageLoader::make();
  auto events = std::make_shared<Events>();
  events->allow = false;
  loader->setDelegate(events);
  // The refusal stops loadRequest before a task is made or the start event is sent, so the log
  // holds only the decision and nothing is loading.
  loader->loadRequest(requestFor("https://127.0.0.1:1/"));
  EXPECT_FALSE(loader->isLoading());
  EXPECT_EQ(events->log, std::vector<std::string>{"decide"});
}

TEST(PageLoaderTest, OnlyWebSchemesLoad) {
  auto loader = PageLoader::make();
  auto events = std::make_shared<Events>();
  loader->setDelegate(events);
  // The file scheme fails before any task is made, so all three events are logged synchronously,
  // without running the main loop.
  loader->loadRequest(requestFor("file:///etc/hostname"));
  EXPECT_EQ(events->log, (std::vector<std::string>{"decide", "start", "fail"}));
  ASSERT_EQ(events->errors.size(), 1u);
  EXPECT_TRUE(events->errors[0].is(platform::kURLErrorDomain, platform::url_error::kUnsupportedURL));
}

TEST(PageLoaderTest, AFailedConnectionReportsAFailedLoadAndKeepsNoCookies) {
  auto loader = PageLoader::make();
  auto events = std::make_shared<Events>();
  loader->setDelegate(events);
  loader->loadRequest(requestFor("http://127.0.0.1:1/"));
  // The task exists as soon as loadRequest returns; the connection failure is reported only once
  // the main loop delivers the session's completion.
  EXPECT_TRUE(loader->isLoading());
  ASSERT_TRUE(platform::runMainLoopUntil([&] { return !events->errors.empty(); }, 20));
  EXPECT_EQ(events->log, (std::vector<std::string>{"decide", "start", "fail"}));
  EXPECT_FALSE(loader->isLoading());
  EXPECT_TRUE(loader->cookies().empty());
}

TEST(PageLoaderTest, APageThatNeverEndsFailsAtThePageBoundAndIsFreed) {
  auto server = testserver::LoopbackServer::http();
  server->on("GET", "/endless", testserver::respond::endless("text/html"));
  auto loader = PageLoader::make();
  EXPECT_EQ(loader->maximumPageSize(), PageLoader::kDefaultMaximumPageSize);
  // 1 << 20 is one mebibyte, below the default, so the endless body crosses the bound after about
  // that much data.
  loader->setMaximumPageSize(1 << 20);
  auto events = std::make_shared<Events>();
  loader->setDelegate(events);
  loader->loadRequest(platform::UrlRequest(*platform::Url::parse(server->url("/endless"))));
  ASSERT_TRUE(platform::runMainLoopUntil([&] { return !events->errors.empty(); }, 30));
  EXPECT_EQ(events->log, (std::vector<std::string>{"decide", "start", "fail"}));
  EXPECT_TRUE(events->errors[0].is(platform::kURLErrorDomain, platform::url_error::kDataLengthExceedsMaximum));
  // received frees what was kept when the bound is crossed, and completed reports that error
  // instead of the cancellation.
  EXPECT_TRUE(loader->pageData().empty());
  EXPECT_FALSE(loader->isLoading());
}

// An https page that sets a cookie and redirects to http: the redirect is refused, so the cookie
// never travels in clear and the http server sees nothing.
TEST(PageLoaderTest, ARedirectFromHttpsToHttpIsRefused) {
  testserver::TestCertificateAuthority authority;
  auto previousCA = platform::trustedCAFile();
  // The test authority's certificate file is made the trusted one so that the loopback https
  // server is accepted; the previous file is put back after the wait.
  platform::setTrustedCAFile(authority.certificateFile());
  auto secure = testserver::LoopbackServer::https(authority.issueLoopback());
  auto plain = testserver::LoopbackServer::http();
  plain->on("GET", "/landing", testserver::respond::with(200, "landed"));
  secure->on("GET", "/start", testserver::respond::with(302, "moved",
                                                        {{"Location", plain->url("/landing")},
                                                         {"Set-Cookie", "SID=secure-only; Path=/"}}));
  auto loader = PageLoader::make();
  auto events = std::make_shared<Events>();
  loader->setDelegate(events);
  loader->loadRequest(platform::UrlRequest(*platform::Url::parse(secure->url("/start", "localhost"))));
  // The wait ends on an error or on the end of the load, so an accepted redirect, which would
  // finish without an error, ends the wait too.
  ASSERT_TRUE(platform::runMainLoopUntil([&] { return !events->errors.empty() || !loader->isLoading(); }, 30));
  platform::setTrustedCAFile(previousCA);
  ASSERT_EQ(events->errors.size(), 1u) << ::testing::PrintToString(events->log);
  EXPECT_TRUE(events->errors[0].is(platform::kURLErrorDomain, platform::url_error::kAppTransportSecurityRequiresSecureConnection))
      << events->errors[0].description();
  // No request reached the http server, so the redirect was never followed. The 302 body is not
  // kept either, because failure_ was already set when it arrived.
  EXPECT_EQ(plain->requestCount(), 0u);
  EXPECT_TRUE(loader->pageData().empty());
}

}  // namespace
