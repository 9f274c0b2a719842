// The same fetches through the session fetcher and through the older fetcher that creation hands out
// when the platform offers no URL sessions.
#include <gtest/gtest.h>

#include "fetcher/NFKHTTPFetcher.h"
#include "fetcher/tests/FetcherTestSupport.h"
#include "platform/dispatch/run_main_loop.h"
#include "platform/net/url_session.h"

namespace {

using fetchertest::FetcherTest;
using fetchertest::TestAuthorizer;
using platform::Bytes;
namespace respond = testserver::respond;

// Each test runs twice. With the parameter false, URL sessions stay available and creation must
// hand out the session fetcher. With it true, sessions are switched off and creation must fall
// back to the older fetcher.
class FallbackTest : public FetcherTest, public ::testing::WithParamInterface<bool> {
 protected:
  // The older fetcher class is registered before sessions are switched off, so that creation has a
  // class to fall back to. Availability is set to the negation of the parameter.
  void SetUp() override {
    FetcherTest::SetUp();
    NFKHTTPFetcher::registerClass();
    platform::UrlSession::setAvailableForTesting(!GetParam());
  }
  void TearDown() override {
    // Session availability is restored after each test, so later tests in the same process start
    // with sessions on, including the non-parameterised test at the end.
    platform::UrlSession::setAvailableForTesting(true);
    FetcherTest::TearDown();
  }

  // Builds a fetcher through the common factory for a path on the fixture's server. It tells which
  // kind came back from the prefix of its description: the description starts with the older
  // fetcher's class name exactly when the parameter is true.
  std::shared_ptr<NFKFetcherSharedOperations> make(const std::string& path) {
    auto fetcher = NFKSessionFetcher::makeFetcher(platform::UrlRequest(*platform::Url::parse(url(path))));
    EXPECT_TRUE(fetcher);
    if (fetcher) {
      bool older = fetcher->description().starts_with("NFKHTTPFetcher");
      EXPECT_EQ(older, GetParam()) << fetcher->description();
    }
    return fetcher;
  }

  struct Result {
    int calls = 0;
    NFKData data;
    std::optional<platform::Error> error;
    std::string body() const { return data ? std::string(data->begin(), data->end()) : ""; }
  };
  // The handler captures the shared Result by value, so a late callback still writes to live
  // memory. The main loop runs for up to 20 seconds until the first call.
  // waitForCompletionWithTimeout(5) then confirms that the fetcher itself has finished.
  std::shared_ptr<Result> fetch(const std::shared_ptr<NFKFetcherSharedOperations>& fetcher) {
    auto result = std::make_shared<Result>();
    fetcher->beginFetchWithCompletionHandler([result](NFKData data, std::optional<platform::Error> error) {
      ++result->calls;
      result->data = std::move(data);
      result->error = std::move(error);
    });
    EXPECT_TRUE(platform::runMainLoopUntil([&] { return result->calls > 0; }, 20));
    EXPECT_TRUE(fetcher->waitForCompletionWithTimeout(5));
    return result;
  }
};

TEST_P(FallbackTest, ABodyArrivesWithItsStatusAndHeaders) {
  server_->on("GET", "/data", respond::with(200, "payload", {}, "text/plain"));
  auto fetcher = make("/data");
  auto result = fetch(fetcher);
  EXPECT_FALSE(result->error);
  EXPECT_EQ(result->body(), "payload");
  EXPECT_EQ(fetcher->statusCode(), 200);
  ASSERT_TRUE(fetcher->responseHeaders());
  EXPECT_EQ(fetcher->responseHeaders()->value("Content-Type"), "text/plain");
  EXPECT_FALSE(fetcher->isFetching());
}

// A 404 is reported as an error, not as data. Its code is the status, and the body is kept in the
// error's user info under "data".
TEST_P(FallbackTest, AnErrorStatusCarriesTheBody) {
  server_->on("GET", "/missing", respond::with(404, "not here"));
  auto result = fetch(make("/missing"));
  ASSERT_TRUE(result->error);
  EXPECT_EQ(result->error->domain(), "com.zantor.HTTPStatus");
  EXPECT_EQ(result->error->code(), 404);
  EXPECT_TRUE(platform::infoValue<NFKData>(result->error->userInfo(), "data"));
}

// Uses a separate loopback server that speaks plain http. The loop tries refused first and allowed
// second. The count of one request at the end shows that the refused fetch never reached the
// server.
TEST_P(FallbackTest, PlainHttpIsRefusedUnlessLocalhostIsAllowed) {
  auto plain = testserver::LoopbackServer::http();
  plain->on("GET", "/open", respond::with(200, "open"));
  for (bool allowed : {false, true}) {
    SCOPED_TRACE(allowed);
    // Built directly instead of through make, because this server is not the fixture's, so the
    // kind of fetcher is not checked here.
    auto fetcher = NFKSessionFetcher::makeFetcher(platform::UrlRequest(*platform::Url::parse(plain->url("/open"))));
    fetcher->setAllowLocalhostRequest(allowed);
    auto result = fetch(fetcher);
    if (allowed) {
      EXPECT_EQ(result->body(), "open");
    } else {
      ASSERT_TRUE(result->error);
      // The refused attempt fails before any request is sent and carries error code -5.
      EXPECT_EQ(result->error->code(), -5);
    }
  }
  EXPECT_EQ(plain->requestCount(), 1u);
}

// The echo responder returns the request it received, so the body must contain the bearer header
// that TestAuthorizer added.
TEST_P(FallbackTest, TheAuthoriserSignsTheRequest) {
  server_->on("GET", "/private", respond::echo());
  auto fetcher = make("/private");
  fetcher->setAuthorizer(std::make_shared<TestAuthorizer>());
  auto result = fetch(fetcher);
  EXPECT_NE(result->body().find("Bearer first-token"), std::string::npos);
}

// The server answers 503 once and then 200. A minimum interval of 0.01 seconds keeps the retry
// quick. retryCount shows exactly one retry.
TEST_P(FallbackTest, AFailedAttemptIsRetried) {
  server_->on("GET", "/flaky", respond::sequence({respond::with(503, "busy"), respond::with(200, "done")}));
  auto fetcher = make("/flaky");
  fetcher->setRetryEnabled(true);
  fetcher->setMinRetryInterval(0.01);
  auto result = fetch(fetcher);
  EXPECT_EQ(result->body(), "done");
  EXPECT_EQ(fetcher->retryCount(), 1u);
}

// stopFetching runs right after begin, well before the response delayed by 200 ms. Half a second
// of main loop without a callback shows that stopping drops the handler.
TEST_P(FallbackTest, AStoppedFetchNeverCallsBack) {
  server_->on("GET", "/slow", respond::after(200, respond::with(200, "late")));
  auto fetcher = make("/slow");
  int calls = 0;
  fetcher->beginFetchWithCompletionHandler([&](NFKData, std::optional<platform::Error>) { ++calls; });
  fetcher->stopFetching();
  EXPECT_FALSE(platform::runMainLoopUntil([&] { return calls > 0; }, 0.5));
  EXPECT_FALSE(fetcher->isFetching());
}

// The lambda names each instance, so test names end in SessionFetcher or OlderFetcher instead of 0
// or 1.
INSTANTIATE_TEST_SUITE_P(SessionAndOlder, FallbackTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "OlderFetcher" : "SessionFetcher"; });

// This test is not parameterised, so it switches availability itself. Without sessions, creating a
// fetcher with no request gives null, while one with a request succeeds. Once sessions are back, a
// fetcher without a request is allowed.
TEST(FetcherFallback, WithoutURLSessionsARequestIsNeededForTheOlderFetcher) {
  NFKHTTPFetcher::registerClass();
  platform::UrlSession::setAvailableForTesting(false);
  EXPECT_FALSE(NFKSessionFetcher::makeFetcher(std::nullopt));
  EXPECT_TRUE(NFKSessionFetcher::makeFetcher(platform::UrlRequest(*platform::Url::parse("https://localhost/x"))));
  platform::UrlSession::setAvailableForTesting(true);
  EXPECT_TRUE(NFKSessionFetcher::makeFetcher(std::nullopt));  // a session fetcher without request
}

}  // namespace
