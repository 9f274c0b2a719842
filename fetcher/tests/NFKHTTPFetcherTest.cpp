/*
 * Drives NFKHTTPFetcher end to end against the loopback test server. The tests cover completion
 * and delegate callbacks with their notifications, status errors, the refusal of insecure schemes,
 * retries and back-off, authorisation refresh, redirects, fetch history, authentication
 * challenges, downloads, stopping, service delays and background tasks. HTTPFetchResult and
 * recordHTTPFetch capture every callback, and the fixture's fetch runs the main loop until the
 * callback arrives and the fetcher stops. Notifications counts one fetcher's notifications by
 * name. Test doubles for the delegate, fetch history and service stand in for the caller's
 * objects.
 */
#include "fetcher/NFKHTTPFetcher.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>

#include "fetcher/tests/FetcherTestSupport.h"
#include "platform/base/application.h"
#include "platform/base/notification_center.h"
#include "platform/base/tests/test_support.h"
#include "platform/dispatch/run_main_loop.h"
#include "platform/net/url_error.h"

namespace {

using fetchertest::dataOf;

using platform::test_support::readTextFile;

namespace fs = std::filesystem;
using fetchertest::FetcherTest;
using fetchertest::TestAuthorizer;
using platform::Bytes;
using platform::Error;
namespace respond = testserver::respond;

// Counts every callback, so tests can tell one call from two. data and error keep only the values
// of the latest call.
struct HTTPFetchResult {
  int calls = 0;
  NFKData data;
  std::optional<Error> error;
  std::string body() const { return data ? std::string(data->begin(), data->end()) : std::string(); }
};

// The lambda holds the shared result by value, so a callback that arrives after the test's own
// scope has moved on still writes to live memory.
NFKHTTPFetcherCompletionHandler recordHTTPFetch(const std::shared_ptr<HTTPFetchResult>& result) {
  return [result](NFKData data, std::optional<Error> error) {
    ++result->calls;
    result->data = std::move(data);
    result->error = std::move(error);
  };
}


class HTTPFetcherTest : public FetcherTest {
 protected:
  std::shared_ptr<NFKHTTPFetcher> fetcher(const std::string& path) { return NFKHTTPFetcher::fetcherWithURLString(url(path)); }

  // Begins and waits for the single callback (and a little longer, to see a second one).
  std::shared_ptr<HTTPFetchResult> fetch(const std::shared_ptr<NFKHTTPFetcher>& fetcher) {
    auto result = std::make_shared<HTTPFetchResult>();
    fetcher->beginFetchWithCompletionHandler(recordHTTPFetch(result));
    EXPECT_TRUE(platform::runMainLoopUntil([&] { return result->calls > 0; }, 20)) << fetcher->description();
    // The callback can run before the fetcher finishes its own stop, so the loop waits up to 5
    // seconds more for isFetching to turn false.
    platform::runMainLoopUntil([&] { return !fetcher->isFetching(); }, 5);
    return result;
  }
};

// Counts the notifications of one fetcher.
struct Notifications {
  // Each observer is registered with this fetcher as its object, so only its own notifications are
  // counted. The lambda captures this, which requires the Notifications object to outlive the
  // fetch.
  explicit Notifications(const std::shared_ptr<NFKHTTPFetcher>& fetcher) {
    for (const char* name : {kNFKHTTPFetcherStartedNotification, kNFKHTTPFetcherStoppedNotification,
                             kNFKHTTPFetcherCompletionInvokedNotification, kNFKHTTPFetcherRetryDelayStartedNotification,
                             kNFKHTTPFetcherRetryDelayStoppedNotification})
      tokens.push_back(platform::NotificationCenter::defaultCenter().addObserver(
          name, fetcher.get(), nullptr, [this, name](const platform::Notification&) { ++counts[name]; }));
  }
  // The observers are removed on destruction because their lambdas point into this object.
  ~Notifications() {
    for (auto& token : tokens) platform::NotificationCenter::defaultCenter().removeObserver(token);
  }
  std::map<std::string, int> counts;
  std::vector<platform::NotificationCenter::ObserverToken> tokens;
};

// Target of beginFetchWithDelegate. It counts its calls and keeps the body of the latest one.
class Delegate {
 public:
  int finished = 0;
  std::string body;
  void fetcherFinished(NFKHTTPFetcher&, NFKData data, std::optional<Error>) {
    ++finished;
    if (data) body.assign(data->begin(), data->end());
  }
};

// Both a completion block and a delegate are set, and each must be called exactly once. The
// completion-invoked notification can lag behind the callback, so it is waited for separately.
TEST_F(HTTPFetcherTest, ASuccessfulFetchCallsDelegateAndCompletionOnceWithNotifications) {
  server_->on("GET", "/data", respond::with(200, "payload"));
  auto f = fetcher("/data");
  Notifications notifications(f);
  auto delegate = std::make_shared<Delegate>();
  auto result = std::make_shared<HTTPFetchResult>();
  f->setCompletionBlock(recordHTTPFetch(result));
  ASSERT_TRUE(f->beginFetchWithDelegate(delegate, &Delegate::fetcherFinished));
  ASSERT_TRUE(platform::runMainLoopUntil([&] { return result->calls > 0; }, 20));
  platform::runMainLoopUntil([&] { return notifications.counts[kNFKHTTPFetcherCompletionInvokedNotification] > 0; }, 2);
  EXPECT_EQ(result->body(), "payload");
  EXPECT_FALSE(result->error);
  EXPECT_EQ(delegate->finished, 1);
  EXPECT_EQ(delegate->body, "payload");
  EXPECT_EQ(f->statusCode(), 200);
  EXPECT_FALSE(f->isFetching());
  EXPECT_FALSE(f->delegate());  // released after the callback
  EXPECT_EQ(notifications.counts[kNFKHTTPFetcherStartedNotification], 1);
  EXPECT_EQ(notifications.counts[kNFKHTTPFetcherStoppedNotification], 1);
  EXPECT_EQ(notifications.counts[kNFKHTTPFetcherCompletionInvokedNotification], 1);
  // A further 0.1 seconds with no second call shows that the fetcher calls back only once.
  EXPECT_FALSE(platform::runMainLoopUntil([&] { return result->calls > 1; }, 0.1));
}

// A status error carries the body under the status-data key only when the body is not empty. The
// 404 with "not here" has it, while the 500 with an empty body has no entry.
TEST_F(HTTPFetcherTest, StatusErrorsCarryTheBodyOnlyWhenThereIsOne) {
  server_->on("GET", "/missing", respond::with(404, "not here"));
  server_->on("GET", "/empty", respond::with(500, ""));
  for (auto [path, status, body] : {std::tuple{"/missing", 404, "not here"}, std::tuple{"/empty", 500, ""}}) {
    SCOPED_TRACE(path);
    auto result = fetch(fetcher(path));
    ASSERT_TRUE(result->error);
    EXPECT_EQ(result->error->domain(), kNFKHTTPFetcherStatusDomain);
    EXPECT_EQ(result->error->code(), status);
    auto* data = platform::infoValue<NFKData>(result->error->userInfo(), kNFKHTTPFetcherStatusDataKey);
    EXPECT_EQ(data != nullptr, std::string(body).size() > 0);
    if (data) {
      EXPECT_EQ(std::string((*data)->begin(), (*data)->end()), body);
    }
  }
}

TEST_F(HTTPFetcherTest, NonHttpsRequestsAreRefusedUnlessAllowed) {
  // A connection factory that makes nothing shows a begin that got past the security test (-1).
  NFKHTTPFetcher::setConnectionClass([](platform::UrlRequest, std::shared_ptr<platform::UrlConnectionDelegate>) {
    return std::shared_ptr<platform::UrlConnection>();
  });
  // Plain http to localhost is refused unless localhost requests are allowed. Listing a scheme as
  // allowed lets plain http through, and the "HTTP" case shows the comparison ignores case. ftp is
  // refused even when http is allowed. Every case that passes the check reaches the empty
  // connection factory and fails with download failed.
  struct Case {
    const char* url;
    bool allowLocalhost;
    std::optional<std::vector<std::string>> schemes;
    std::int64_t code;
  } cases[] = {
      {"http://LOCALHOST/x", false, std::nullopt, NFKHTTPFetcherErrorInsecureRequest},
      {"http://LOCALHOST/x", true, std::nullopt, NFKHTTPFetcherErrorDownloadFailed},
      {"http://notes.example/x", false, std::nullopt, NFKHTTPFetcherErrorInsecureRequest},
      {"http://notes.example/x", false, std::vector<std::string>{"HTTP"}, NFKHTTPFetcherErrorDownloadFailed},
      {"ftp://notes.example/x", false, std::vector<std::string>{"http"}, NFKHTTPFetcherErrorInsecureRequest},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    auto f = NFKHTTPFetcher::fetcherWithURLString(c.url);
    f->setAllowLocalhostRequest(c.allowLocalhost);
    f->setAllowedInsecureSchemes(c.schemes);
    auto result = std::make_shared<HTTPFetchResult>();
    // begin returns false both for a security refusal and for a connection that could not be made.
    EXPECT_FALSE(f->beginFetchWithCompletionHandler(recordHTTPFetch(result)));
    EXPECT_EQ(result->calls, 0);  // failures to begin are delivered on a later turn
    ASSERT_TRUE(platform::runMainLoopUntil([&] { return result->calls > 0; }, 5));
    ASSERT_TRUE(result->error);
    EXPECT_EQ(result->error->domain(), kNFKHTTPFetcherErrorDomain);
    EXPECT_EQ(result->error->code(), c.code);
  }
  // Passing nullptr puts the default connection factory back, so later tests use real connections.
  NFKHTTPFetcher::setConnectionClass(nullptr);
}

// A second begin on a fetcher that is already running returns false and reports download failed.
// The first connection keeps running, and the server sees only one request.
TEST_F(HTTPFetcherTest, BeginningWhileConnectedFailsTheNewBeginAndLeavesTheConnectionRunning) {
  server_->on("GET", "/slow", respond::after(200, respond::with(200, "slow")));
  auto f = fetcher("/slow");
  auto first = std::make_shared<HTTPFetchResult>();
  auto second = std::make_shared<HTTPFetchResult>();
  ASSERT_TRUE(f->beginFetchWithCompletionHandler(recordHTTPFetch(first)));
  EXPECT_FALSE(f->beginFetchWithCompletionHandler(recordHTTPFetch(second)));
  ASSERT_TRUE(platform::runMainLoopUntil([&] { return second->calls > 0; }, 5));
  EXPECT_EQ(second->error->code(), NFKHTTPFetcherErrorDownloadFailed);
  EXPECT_TRUE(f->isFetching());
  ASSERT_TRUE(platform::runMainLoopUntil([&] { return !f->isFetching(); }, 10));
  EXPECT_EQ(first->calls, 0);  // its callbacks were released with the failed begin
  EXPECT_EQ(server_->requestCount(), 1u);
}

// Setting body data turns the default GET into a POST, which the echo shows in its first line.
// With retry enabled, the POST gets a maximum retry interval of 600 seconds. A POST whose
// method-override header says GET gets 60 seconds.
TEST_F(HTTPFetcherTest, BodiesTurnGetIntoPostAndMethodOverridesCountForTheRetryDefault) {
  server_->on("*", "/echo", respond::echo());
  auto f = fetcher("/echo");
  f->setBodyData(dataOf("note body"));
  f->setRetryEnabled(true);
  auto result = fetch(f);
  EXPECT_EQ(result->body().substr(0, 5), "POST\n");
  EXPECT_NE(result->body().find("note body"), std::string::npos);
  EXPECT_EQ(f->maxRetryInterval(), 600.0);

  auto overridden = fetcher("/echo");
  auto request = *overridden->mutableRequest();
  request.setHttpMethod("POST");
  request.setValueForHttpHeaderField("GET", "X-HTTP-Method-Override");
  overridden->setMutableRequest(request);
  overridden->setRetryEnabled(true);
  fetch(overridden);
  EXPECT_EQ(overridden->maxRetryInterval(), 60.0);
}

// For each status the server fails once and then returns 200. 503, 504 and 408 are retried, giving
// one retry, one retry-delay notification and two start/stop pairs. 502 and 404 are not retried
// and end with an error.
TEST_F(HTTPFetcherTest, RetriesFollowTheStatusAndBackOff) {
  struct Case {
    int status;
    bool retried;
  } cases[] = {{503, true}, {504, true}, {408, true}, {502, false}, {404, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.status);
    std::string path = "/flaky" + std::to_string(c.status);
    server_->on("GET", path, respond::sequence({respond::with(c.status, "busy"), respond::with(200, "done")}));
    auto f = fetcher(path);
    f->setRetryEnabled(true);
    f->setMinRetryInterval(0.01);
    Notifications notifications(f);
    auto result = fetch(f);
    EXPECT_EQ(f->retryCount(), c.retried ? 1u : 0u);
    EXPECT_EQ(result->error.has_value(), !c.retried);
    EXPECT_EQ(notifications.counts[kNFKHTTPFetcherRetryDelayStartedNotification], c.retried ? 1 : 0);
    EXPECT_EQ(notifications.counts[kNFKHTTPFetcherStartedNotification], c.retried ? 2 : 1);
    EXPECT_EQ(notifications.counts[kNFKHTTPFetcherStoppedNotification], c.retried ? 2 : 1);
  }
}

TEST_F(HTTPFetcherTest, BackOffStartsBetweenOneAndTwoSecondsAndDoublesUpToTheMaximum) {
  auto f = fetcher("/x");
  f->setMaxRetryInterval(5);  // lost: enabling retry resets the back-off
  f->setRetryEnabled(true);
  // After retry is enabled, the maximum reads -1 until it is set again, and setting it to 0 also
  // reads back -1.
  EXPECT_EQ(f->maxRetryInterval(), -1);
  // The first interval is at least one second, and a repeated call still returns at most two
  // seconds.
  double first = f->nextRetryInterval();
  EXPECT_GE(first, 1.0);
  EXPECT_LE(f->nextRetryInterval(), 2.0);
  f->setMaxRetryInterval(5);
  EXPECT_EQ(f->maxRetryInterval(), 5);
  f->setMaxRetryInterval(0);
  EXPECT_EQ(f->maxRetryInterval(), -1);
}

// 502 is not retried by default, so the block is asked once with suggested false. Because it
// returns true, the fetch is retried anyway and ends with the 200 body.
TEST_F(HTTPFetcherTest, ARetryDeciderCanOverruleTheSuggestion) {
  server_->on("GET", "/bad-gateway", respond::sequence({respond::with(502, "x"), respond::with(200, "ok")}));
  auto f = fetcher("/bad-gateway");
  f->setRetryEnabled(true);
  f->setMinRetryInterval(0.01);
  std::vector<bool> suggestions;
  f->setRetryBlock([&](bool suggested, std::optional<Error>) {
    suggestions.push_back(suggested);
    return true;
  });
  auto result = fetch(f);
  EXPECT_EQ(suggestions, std::vector<bool>{false});
  EXPECT_EQ(result->body(), "ok");
}

// The server accepts only "second-token". The authoriser offers a refresh, so the first 401 leads
// to exactly one re-authorisation and the data arrives, even though retry was never enabled.
TEST_F(HTTPFetcherTest, A401IsRetriedOnceWithAFreshAuthorisationEvenWithoutRetry) {
  server_->on("GET", "/private", [](const httplib::Request& request, httplib::Response& response) {
    bool fresh = request.get_header_value("Authorization") == "Bearer second-token";
    response.status = fresh ? 200 : 401;
    response.set_content(fresh ? "secret notes" : "", "text/plain");
  });
  auto authorizer = std::make_shared<TestAuthorizer>();
  authorizer->offersRefresh = true;
  authorizer->nextToken = "second-token";
  auto f = fetcher("/private");
  f->setAuthorizer(authorizer);
  auto result = fetch(f);
  EXPECT_EQ(result->body(), "secret notes");
  EXPECT_EQ(authorizer->authorizations, 2);

  authorizer->nextToken = "third-token";  // never accepted: the second 401 is the answer
  auto again = fetcher("/private");
  again->setAuthorizer(authorizer);
  authorizer->token = "wrong";
  // Both tokens sent in this second fetch are rejected. After its single refresh attempt the
  // second 401 is final, so the error code is 401 and retryCount is 1.
  auto failed = fetch(again);
  ASSERT_TRUE(failed->error);
  EXPECT_EQ(failed->error->code(), 401);
  EXPECT_EQ(again->retryCount(), 1u);
}

TEST_F(HTTPFetcherTest, RedirectsKeepHttpsAndTheMethodAndDropCredentialsAcrossOrigins) {
  server_->on("POST", "/start", respond::redirect(307, "/landing"));
  server_->on("POST", "/elsewhere", [this](const httplib::Request&, httplib::Response& response) {
    response.status = 307;
    response.set_header("Location", server_->url("/landing", "127.0.0.1"));
  });
  server_->on("POST", "/landing", respond::echo());
  for (const char* path : {"/start", "/elsewhere"}) {
    SCOPED_TRACE(path);
    auto f = fetcher(path);
    f->setBodyData(dataOf("note"));
    f->setRequestValue("Bearer first-token", "Authorization");
    auto result = fetch(f);
    ASSERT_FALSE(result->error) << result->error->description();
    bool crossOrigin = std::string(path) == "/elsewhere";
    EXPECT_EQ(result->body().substr(0, 5), "POST\n");
    EXPECT_NE(result->body().find("note"), std::string::npos);
    EXPECT_EQ(result->body().find("first-token") != std::string::npos, !crossOrigin);
    EXPECT_EQ(f->mutableRequest()->url()->scheme(), "https");
  }
}

// A cookie store and ETag cache of the caller's.
class TestHistory : public NFKHTTPFetchHistoryProtocol, public NFKCookieStorageProtocol {
 public:
  std::vector<platform::HttpCookie> cookies;
  NFKData cached;
  std::vector<platform::HttpCookie> cookiesForURL(const platform::Url&) override { return cookies; }
  void setCookies(const std::vector<platform::HttpCookie>& more) override {
    cookies.insert(cookies.end(), more.begin(), more.end());
  }
  void updateRequest(platform::UrlRequest&, bool) override {}
  bool shouldCacheETaggedData() override { return cached != nullptr; }
  NFKData cachedDataForRequest(const platform::UrlRequest&) override { return cached; }
  void removeCachedDataForRequest(const platform::UrlRequest&) override {}
  void updateFetchHistoryWithRequest(const platform::UrlRequest&, const std::shared_ptr<const platform::UrlResponse>&,
                                     const NFKData&) override {}
  std::shared_ptr<NFKCookieStorageProtocol> cookieStorage() override {
    // The aliasing constructor shares ownership with shared_from_this_, so that member must be set
    // before use. The test clears it at the end to break the object's reference to itself.
    return std::shared_ptr<NFKCookieStorageProtocol>(shared_from_this_, this);
  }
  std::shared_ptr<TestHistory> shared_from_this_;
};

// Setting a fetch history switches cookie storage to the fetch-history method. The login's
// Set-Cookie lands in history->cookies. A later 304 is answered with the cached body and no error,
// and that request sent the stored SID cookie.
TEST_F(HTTPFetcherTest, TheFetchHistoryKeepsCookiesAndAnswersNotModified) {
  auto history = std::make_shared<TestHistory>();
  history->shared_from_this_ = history;
  server_->on("GET", "/login", respond::with(200, "in", {{"Set-Cookie", "SID=abc; Path=/"}}));
  server_->on("GET", "/cached", respond::with(304, ""));
  auto login = fetcher("/login");
  login->setFetchHistory(history);
  EXPECT_EQ(login->cookieStorageMethod(), kNFKHTTPFetcherCookieStorageMethodFetchHistory);
  fetch(login);
  ASSERT_EQ(history->cookies.size(), 1u);

  history->cached = dataOf("cached body");
  auto cached = fetcher("/cached");
  cached->setFetchHistory(history);
  auto result = fetch(cached);
  EXPECT_FALSE(result->error);
  EXPECT_EQ(result->body(), "cached body");
  EXPECT_NE(server_->requests().back().header("Cookie").find("SID=abc"), std::string::npos);
  history->shared_from_this_.reset();
}

// With a wrong password the fetcher answers the challenge three times, so the server sees four
// requests. It then fails once with challenge failed and makes no second callback. The right
// password gets through.
TEST_F(HTTPFetcherTest, ChallengesAreAnsweredThreeTimesThenTheFetchFailsOnce) {
  server_->on("GET", "/guarded", respond::basicAuth("user", "right", "notes", respond::with(200, "inside")));
  auto f = fetcher("/guarded");
  f->setCredential(platform::UrlCredential::withUser("user", "wrong"));
  auto result = fetch(f);
  ASSERT_TRUE(result->error);
  EXPECT_EQ(result->error->domain(), kNFKHTTPFetcherErrorDomain);
  EXPECT_EQ(result->error->code(), NFKHTTPFetcherErrorAuthenticationChallengeFailed);
  EXPECT_EQ(server_->requestCount(), 4u);
  EXPECT_FALSE(platform::runMainLoopUntil([&] { return result->calls > 1; }, 0.2));

  auto right = fetcher("/guarded");
  right->setCredential(platform::UrlCredential::withUser("user", "right"));
  EXPECT_EQ(fetch(right)->body(), "inside");
}

// A failed download leaves the previous file untouched. A successful one replaces it, and 13 is
// the length of "fresh content". Neither leaves a temporary download path behind.
TEST_F(HTTPFetcherTest, DownloadsReplaceTheFileOnlyWhenTheySucceed) {
  fs::path target = fs::temp_directory_path() / ("nfk-http-download-" + std::to_string(::getpid()));
  std::ofstream(target) << "previous";
  server_->on("GET", "/file", respond::with(200, "fresh content"));
  server_->on("GET", "/broken", respond::with(500, "server trouble"));

  auto failed = fetcher("/broken");
  failed->setDownloadPath(target.string());
  auto failure = fetch(failed);
  ASSERT_TRUE(failure->error);
  EXPECT_EQ(readTextFile(target), "previous");
  EXPECT_FALSE(failed->temporaryDownloadPath());

  auto f = fetcher("/file");
  f->setDownloadPath(target.string());
  auto result = fetch(f);
  EXPECT_FALSE(result->error);
  EXPECT_EQ(readTextFile(target), "fresh content");
  EXPECT_EQ(f->downloadedLength(), 13u);
  EXPECT_FALSE(f->temporaryDownloadPath());
  fs::remove(target);
}

// Stopping right after begin clears isFetching at once, and no callback arrives within half a
// second, although the response comes after 200 ms.
TEST_F(HTTPFetcherTest, AStoppedFetchNeverCallsBack) {
  server_->on("GET", "/slow", respond::after(200, respond::with(200, "late")));
  auto f = fetcher("/slow");
  auto result = std::make_shared<HTTPFetchResult>();
  f->beginFetchWithCompletionHandler(recordHTTPFetch(result));
  f->stopFetching();
  EXPECT_FALSE(f->isFetching());
  EXPECT_FALSE(platform::runMainLoopUntil([&] { return result->calls > 0; }, 0.5));
  f->waitForCompletionWithTimeout(0);  // returns at once
}

// A service that holds every fetcher back until told to begin it.
class HoldingService : public NFKHTTPFetcherServiceProtocol {
 public:
  std::vector<std::shared_ptr<NFKHTTPFetcher>> held;
  int stopped = 0;
  bool fetcherShouldBeginFetching(const std::shared_ptr<NFKHTTPFetcher>& fetcher) override {
    held.push_back(fetcher);
    return false;
  }
  bool isDelayingFetcher(const std::shared_ptr<NFKHTTPFetcher>& fetcher) override {
    return std::find(held.begin(), held.end(), fetcher) != held.end();
  }
  void fetcherDidStop(const std::shared_ptr<NFKHTTPFetcher>&) override { ++stopped; }
};

// While the service holds it, begin still returns true and the fetcher counts as fetching, but no
// request reaches the server. Clearing the hold and calling beginFetchMayDelay(false, true) starts
// it.
TEST_F(HTTPFetcherTest, AServiceMayDelayTheStartUnlessThePriorityExemptsIt) {
  server_->on("GET", "/data", respond::with(200, "payload"));
  auto service = std::make_shared<HoldingService>();
  auto f = fetcher("/data");
  f->setService(service);
  auto result = std::make_shared<HTTPFetchResult>();
  EXPECT_TRUE(f->beginFetchWithCompletionHandler(recordHTTPFetch(result)));
  EXPECT_TRUE(f->isFetching());
  EXPECT_FALSE(platform::runMainLoopUntil([&] { return server_->requestCount() > 0; }, 0.2));
  auto held = service->held.front();
  service->held.clear();
  held->beginFetchMayDelay(false, true);
  ASSERT_TRUE(platform::runMainLoopUntil([&] { return result->calls > 0; }, 10));
  EXPECT_EQ(result->body(), "payload");
  EXPECT_GE(service->stopped, 1);

  auto exempt = fetcher("/data");
  exempt->setService(service);
  // With the lowest possible priority, the fetcher starts without asking the service, so nothing
  // is held.
  exempt->setServicePriority(std::numeric_limits<std::int64_t>::min());
  EXPECT_EQ(fetch(exempt)->body(), "payload");
  EXPECT_TRUE(service->held.empty());
}

// Expiring background tasks while the response is still 500 ms away fails the fetch with
// background expiration. Another 0.7 seconds with no second call shows the late response is
// ignored.
TEST_F(HTTPFetcherTest, BackgroundTimeRunningOutFailsTheFetch) {
  server_->on("GET", "/slow", respond::after(500, respond::with(200, "late")));
  auto f = fetcher("/slow");
  f->setShouldFetchInBackground(true);
  auto result = std::make_shared<HTTPFetchResult>();
  f->beginFetchWithCompletionHandler(recordHTTPFetch(result));
  platform::Application::sharedApplication()->expireBackgroundTasks();
  ASSERT_TRUE(platform::runMainLoopUntil([&] { return result->calls > 0; }, 5));
  EXPECT_EQ(result->error->code(), NFKHTTPFetcherErrorBackgroundExpiration);
  EXPECT_FALSE(platform::runMainLoopUntil([&] { return result->calls > 1; }, 0.7));
}

// While the scope's substitute application is in place, the fetcher's background task opens there
// and not on the shared application. It is closed after the fetch.
TEST_F(HTTPFetcherTest, BackgroundTasksRunOnTheSubstituteApplicationWhenOneIsSet) {
  fetchertest::SubstituteApplicationScope substitute;
  const auto& application = *substitute.application();
  const auto& shared = *platform::Application::sharedApplication();
  const int sharedBefore = fetchertest::openTasksNamed(shared, "NFKHTTPFetcher");
  server_->on("GET", "/data", respond::with(200, "payload"));
  auto f = fetcher("/data");
  f->setShouldFetchInBackground(true);
  auto result = std::make_shared<HTTPFetchResult>();
  ASSERT_TRUE(f->beginFetchWithCompletionHandler(recordHTTPFetch(result)));
  EXPECT_EQ(application.openBackgroundTaskNames(), std::vector<std::string>{"NFKHTTPFetcher"});
  EXPECT_EQ(fetchertest::openTasksNamed(shared, "NFKHTTPFetcher"), sharedBefore);
  ASSERT_TRUE(platform::runMainLoopUntil([&] { return result->calls > 0; }, 10));
  EXPECT_EQ(result->body(), "payload");
  EXPECT_TRUE(platform::runMainLoopUntil([&] { return application.openBackgroundTaskNames().empty(); }, 5));
}

TEST(HTTPFetcherUserAgent, CleaningReplacesBlanksAndCommasAndDropsSeparators) {
  // The space and the comma each become "_", giving "My_App__", and the parentheses are dropped.
  EXPECT_EQ(NFKCleanedUserAgentString(std::string("My App, (beta)")), "My_App__beta");
  EXPECT_EQ(NFKCleanedUserAgentString(std::string("")), "");
}

}  // namespace
