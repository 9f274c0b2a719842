// The web cookie fetcher against the stand-in provider's token-auth page: requests served one at a
// time, the termination rule, the watchdog and failures to get the token-auth URL.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "SSOAuth/SSOCookieFetcher.h"
#include "SSOAuth/SSOService.h"
#include "SSOAuth/tests/SSOTestSupport.h"
#include "platform/net/http_cookie_storage.h"
#include "platform/net/url_error.h"

namespace {

using std::optional;
using std::string;

class SSOCookieFetcherTest : public ssotest::ProviderTest {
 protected:
  void SetUp() override {
    ProviderTest::SetUp();
    platform::HttpCookieStorage::sharedStorage()->removeAllCookies();
    service_ = SSOService::make(configuration_);
    fetcher_ = SSOCookieFetcher::make(service_);
  }
  void TearDown() override {
    fetcher_.reset();
    service_.reset();
    platform::HttpCookieStorage::sharedStorage()->removeAllCookies();
    ProviderTest::TearDown();
  }
  platform::Url continueURL(const string& path) { return *platform::Url::parse(provider_->url(path)); }

  std::shared_ptr<SSOService> service_;
  std::shared_ptr<SSOCookieFetcher> fetcher_;
};

TEST_F(SSOCookieFetcherTest, RequestsAreServedInTurnAndLeaveTheProvidersCookies) {
  std::vector<string> events;
  std::vector<std::shared_ptr<platform::ui::PageLoader>> loaders;
  for (const string name : {"first", "second"}) {
    fetcher_->fetchCookiesForIdentity(identity_, std::nullopt, continueURL("/" + name),
                                      [&, name](optional<platform::Error> error) {
                                        EXPECT_FALSE(error) << error->description();
                                        events.push_back(name);
                                        loaders.push_back(fetcher_->cookieFetchWebView());
                                      });
  }
  ASSERT_TRUE(platform::runMainLoopUntil([&] { return events.size() == 2; }, 30));
  EXPECT_EQ(events, (std::vector<string>{"first", "second"}));
  // The second request was already being served, in the same loader, when the first one's
  // callback ran; after the last one the loader is gone.
  EXPECT_TRUE(loaders[0]);
  EXPECT_FALSE(loaders[1]);
  EXPECT_FALSE(fetcher_->cookieFetchWebView());
  bool sid = false;
  for (const auto& cookie : platform::HttpCookieStorage::sharedStorage()->cookies()) sid |= cookie.name() == "SID";
  EXPECT_TRUE(sid);
}

TEST_F(SSOCookieFetcherTest, WithoutProgressAfterAPageTheWatchdogEndsTheRequest) {
  // With a service the continue page must also carry "auth=", which this one never does.
  fetcher_->setFetchTimeout(0.05);
  ssotest::Recorded<optional<platform::Error>> done;
  fetcher_->fetchCookiesForIdentity(identity_, string("drevik"), continueURL("/plain"), done.callback());
  ASSERT_TRUE(done.wait(30));
  ASSERT_TRUE(done.get<0>());
  EXPECT_TRUE(done.get<0>()->is(platform::kURLErrorDomain, platform::url_error::kTimedOut));
}

// A page that trickles forever never finishes: the watchdog runs from the start of the load.
TEST_F(SSOCookieFetcherTest, APageThatNeverEndsIsEndedByTheWatchdog) {
  provider_->server().on("GET", "/trickle", [](const httplib::Request&, httplib::Response& response) {
    response.set_chunked_content_provider("text/html", [](std::size_t, httplib::DataSink& sink) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      return sink.write("<", 1);
    });
  });
  fetcher_->setFetchTimeout(0.5);
  ssotest::Recorded<optional<platform::Error>> done;
  fetcher_->fetchCookiesForIdentity(identity_, string("drevik"), continueURL("/trickle"), done.callback());
  ASSERT_TRUE(done.wait(30));
  ASSERT_TRUE(done.get<0>());
  EXPECT_TRUE(done.get<0>()->is(platform::kURLErrorDomain, platform::url_error::kTimedOut));
  EXPECT_FALSE(fetcher_->cookieFetchWebView());
}

TEST_F(SSOCookieFetcherTest, ATokenAuthURLThatCannotBeHadEndsTheRequest) {
  provider_->revoke(refreshToken_);
  ssotest::Recorded<optional<platform::Error>> done;
  fetcher_->fetchCookiesForIdentity(identity_, std::nullopt, continueURL("/next"), done.callback());
  ASSERT_TRUE(done.wait(30));
  EXPECT_TRUE(done.get<0>());
  EXPECT_FALSE(fetcher_->cookieFetchWebView());
}

TEST(SSOCookieFetcherRuleTest, TheContinueURLEndsTheFetchWithAuthWhenAServiceIsNamed) {
  auto url = [](const char* text) { return *platform::Url::parse(text); };
  const auto next = url("https://p.test/next");
  EXPECT_TRUE(SSOCookieFetcher::isTerminationURL(url("https://p.test/next?x=1"), next, std::nullopt));
  EXPECT_FALSE(SSOCookieFetcher::isTerminationURL(url("https://p.test/other"), next, std::nullopt));
  EXPECT_FALSE(SSOCookieFetcher::isTerminationURL(url("https://p.test/next?x=1"), next, string("svc")));
  EXPECT_TRUE(SSOCookieFetcher::isTerminationURL(url("https://p.test/next?auth=abc"), next, string("svc")));
}

}  // namespace
