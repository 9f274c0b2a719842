// Background tasks of fetches: the application they run on (the substitute the application set, or
// the platform's shared one) and that each task an attempt begins is ended once, however the fetch
// ends. Test blocks answer the fetches, so nothing goes to the network.
#include <gtest/gtest.h>

#include "fetcher/NFKSessionFetcher.h"
#include "fetcher/tests/FetcherTestSupport.h"
#include "platform/base/application.h"
#include "platform/base/tests/test_support.h"
#include "platform/dispatch/dispatch_queue.h"
#include "platform/net/url_session.h"

namespace {

using fetchertest::FetcherTest;
using fetchertest::openTasksNamed;
using fetchertest::Outcome;
using fetchertest::recordInto;
using platform::Application;

constexpr std::string_view kFetcherTaskName = "NFKSessionFetcher";

// What the test block found when it was asked: the fetchers' open tasks on the substitute and on
// the shared application, and the asking fetcher's identifier.
struct TaskAsk {
  int onSubstitute = 0;
  int onShared = 0;
  std::uint64_t identifier = kNFKInvalidBackgroundTaskIdentifier;
};

class FetcherBackgroundTaskTest : public ::testing::Test {
 protected:
  // A fetcher whose test block records each ask and answers it with the next of `statuses` (300 and
  // above as status errors); past them it keeps the answer in held_.
  std::shared_ptr<NFKSessionFetcher> fetcher(std::vector<int> statuses) {
    auto made = NFKSessionFetcher::fetcherWithURLString("https://notes.example/task");
    auto next = std::make_shared<std::size_t>(0);
    made->setTestBlock([this, statuses, next](const std::shared_ptr<NFKSessionFetcher>& asked,
                                              NFKSessionFetcherTestResponse respond) {
      asks_.push_back({openTasksNamed(*substitute(), kFetcherTaskName),
                       openTasksNamed(*Application::sharedApplication(), kFetcherTaskName),
                       asked->backgroundTaskIdentifier()});
      if (*next == statuses.size()) {
        held_ = std::move(respond);
        return;
      }
      const int status = statuses[(*next)++];
      std::optional<platform::Error> error;
      if (status >= 300) error = platform::Error(kNFKSessionFetcherStatusDomain, status);
      respond(answer(status), fetchertest::dataOf("answer"), error);
    });
    return made;
  }

  static std::shared_ptr<const platform::HttpUrlResponse> answer(int status) {
    return std::make_shared<platform::HttpUrlResponse>(*platform::Url::parse("https://notes.example/task"), status,
                                                       "HTTP/1.1", platform::HttpHeaderFields());
  }

  std::shared_ptr<Outcome> begin(const std::shared_ptr<NFKSessionFetcher>& fetcher) {
    auto outcome = std::make_shared<Outcome>();
    fetcher->beginFetchWithCompletionHandler(recordInto(outcome));
    return outcome;
  }

  bool heldAnswer() {
    return platform::runMainLoopUntil([&] { return held_ != nullptr; }, 5);
  }

  // A fetcher's task is ended after its completion has been queued: waits for it.
  static bool noFetcherTaskOn(const Application& application, int left = 0) {
    return platform::runMainLoopUntil([&] { return openTasksNamed(application, kFetcherTaskName) == left; }, 5);
  }

  const std::shared_ptr<Application>& substitute() const { return substitute_.application(); }

  fetchertest::SubstituteApplicationScope substitute_;
  std::vector<TaskAsk> asks_;
  NFKSessionFetcherTestResponse held_;
};

TEST_F(FetcherBackgroundTaskTest, FetchesRunTheirTasksOnTheSubstituteUntilItIsCleared) {
  EXPECT_EQ(NFKSessionFetcher::substituteUIApplication(), substitute());
  EXPECT_EQ(NFKSessionFetcher::fetcherUIApplication(), substitute());
  const int sharedBefore = openTasksNamed(*Application::sharedApplication(), kFetcherTaskName);
  auto first = fetcher({200});
  auto outcome = begin(first);
  ASSERT_TRUE(fetchertest::waitFor(outcome, 10));
  EXPECT_FALSE(outcome->error);
  ASSERT_EQ(asks_.size(), 1u);
  EXPECT_EQ(asks_[0].onSubstitute, 1);
  EXPECT_EQ(asks_[0].onShared, sharedBefore);
  EXPECT_NE(asks_[0].identifier, kNFKInvalidBackgroundTaskIdentifier);
  EXPECT_TRUE(noFetcherTaskOn(*substitute()));
  EXPECT_EQ(first->backgroundTaskIdentifier(), kNFKInvalidBackgroundTaskIdentifier);

  NFKSessionFetcher::setSubstituteUIApplication(nullptr);
  EXPECT_EQ(NFKSessionFetcher::substituteUIApplication(), nullptr);
  EXPECT_EQ(NFKSessionFetcher::fetcherUIApplication(), Application::sharedApplication());
  asks_.clear();
  auto second = fetcher({200});
  outcome = begin(second);
  ASSERT_TRUE(fetchertest::waitFor(outcome, 10));
  ASSERT_EQ(asks_.size(), 1u);
  EXPECT_EQ(asks_[0].onSubstitute, 0);
  EXPECT_EQ(asks_[0].onShared, sharedBefore + 1);
  EXPECT_TRUE(noFetcherTaskOn(*Application::sharedApplication(), sharedBefore));
}

TEST_F(FetcherBackgroundTaskTest, HoweverAFetchEndsEveryTaskItBeganIsEnded) {
  enum class Then { WaitForTheEnd, Stop, BeginAgain };
  struct Case {
    std::string name;
    std::vector<int> statuses;  // the answers; past them the answer is held
    bool retry;
    Then then;
  };
  const std::vector<Case> cases = {
      {"it succeeds", {200}, false, Then::WaitForTheEnd},
      {"it fails with a status", {500}, false, Then::WaitForTheEnd},
      {"it is retried twice, then succeeds", {503, 503, 200}, true, Then::WaitForTheEnd},
      {"it is stopped before the answer", {}, false, Then::Stop},
      {"it is begun again while it runs, which fails to begin", {}, false, Then::BeginAgain},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    asks_.clear();
    held_ = nullptr;
    auto f = fetcher(c.statuses);
    if (c.retry) {
      f->setRetryEnabled(true);
      f->setMinRetryInterval(0.01);
    }
    auto outcome = begin(f);
    switch (c.then) {
      case Then::WaitForTheEnd:
        ASSERT_TRUE(fetchertest::waitFor(outcome, 10));
        EXPECT_EQ(!outcome->error, c.statuses.back() == 200);
        break;
      case Then::Stop:
        ASSERT_TRUE(heldAnswer());
        f->stopFetching();
        break;
      case Then::BeginAgain: {
        ASSERT_TRUE(heldAnswer());
        auto again = begin(f);
        ASSERT_TRUE(fetchertest::waitFor(again, 5));
        ASSERT_TRUE(again->error);
        EXPECT_EQ(again->error->code(), NFKSessionFetcherErrorDownloadFailed);
        break;
      }
    }
    ASSERT_EQ(asks_.size(), std::max<std::size_t>(c.statuses.size(), 1));
    // One task at each attempt: an attempt that is retried ends its own before the next begins.
    for (const auto& ask : asks_) {
      EXPECT_EQ(ask.onSubstitute, 1);
      EXPECT_NE(ask.identifier, kNFKInvalidBackgroundTaskIdentifier);
    }
    EXPECT_TRUE(noFetcherTaskOn(*substitute()));
    EXPECT_EQ(f->backgroundTaskIdentifier(), kNFKInvalidBackgroundTaskIdentifier);
    if (c.then == Then::BeginAgain) f->stopFetching();  // lets go of the task the test block kept
  }
}

TEST_F(FetcherBackgroundTaskTest, SkippingTheTaskOrABackgroundSessionBeginsNone) {
  // A background session's identifier is persisted in user defaults of this test's own.
  platform::test_support::TempFolder folder;
  platform::test_support::ScopedEnvironment preferences{"VELL_PREFERENCES_DIR", (folder / "Preferences").string()};
  const int sharedBefore = openTasksNamed(*Application::sharedApplication(), kFetcherTaskName);
  for (bool backgroundSession : {false, true}) {
    SCOPED_TRACE(backgroundSession ? "a background session" : "skipBackgroundTask");
    asks_.clear();
    auto f = fetcher({200});
    if (backgroundSession) {
      f->setUseBackgroundSession(true);
    } else {
      f->setSkipBackgroundTask(true);
    }
    auto outcome = begin(f);
    ASSERT_TRUE(fetchertest::waitFor(outcome, 10));
    EXPECT_FALSE(outcome->error);
    EXPECT_EQ(f->isUsingBackgroundSession(), backgroundSession);
    ASSERT_EQ(asks_.size(), 1u);
    EXPECT_EQ(asks_[0].onSubstitute, 0);
    EXPECT_EQ(asks_[0].onShared, sharedBefore);
    EXPECT_EQ(asks_[0].identifier, kNFKInvalidBackgroundTaskIdentifier);
  }
}

TEST_F(FetcherBackgroundTaskTest, AnExpiredTaskIsEndedByItsHandlerAndTheFetchGoesOn) {
  auto f = fetcher({});
  auto outcome = begin(f);
  ASSERT_TRUE(heldAnswer());
  ASSERT_NE(f->backgroundTaskIdentifier(), kNFKInvalidBackgroundTaskIdentifier);
  EXPECT_EQ(substitute()->expireBackgroundTasks(), 0u);
  EXPECT_EQ(f->backgroundTaskIdentifier(), kNFKInvalidBackgroundTaskIdentifier);
  held_(answer(200), fetchertest::dataOf("after the expiry"), std::nullopt);
  ASSERT_TRUE(fetchertest::waitFor(outcome, 5));
  EXPECT_FALSE(outcome->error);
  EXPECT_EQ(outcome->body(), "after the expiry");
  EXPECT_TRUE(substitute()->openBackgroundTaskNames().empty());
}

TEST_F(FetcherBackgroundTaskTest, ATaskIsEndedOnTheApplicationItBeganOn) {
  auto f = fetcher({});
  auto outcome = begin(f);
  ASSERT_TRUE(heldAnswer());
  auto later = std::make_shared<Application>();
  NFKSessionFetcher::setSubstituteUIApplication(later);
  // The applications number their tasks alike: ending the fetch's on the new one would end this.
  const auto other = later->beginBackgroundTask("other", nullptr);
  ASSERT_EQ(other, f->backgroundTaskIdentifier());
  held_(answer(200), fetchertest::dataOf("done"), std::nullopt);
  ASSERT_TRUE(fetchertest::waitFor(outcome, 5));
  EXPECT_TRUE(noFetcherTaskOn(*substitute()));
  EXPECT_EQ(later->openBackgroundTaskNames(), std::vector<std::string>{"other"});
  later->endBackgroundTask(other);
}

// A plain fetch in a session the caller made stops within its completion's lock, a shorter way
// than a stop: its task is ended there too.
TEST_F(FetcherTest, AFetchInASessionOfTheCallersEndsItsTaskWhenItCompletes) {
  fetchertest::SubstituteApplicationScope substitute;
  server_->on("GET", "/plain", testserver::respond::with(200, "plain"));
  auto f = NFKSessionFetcher::fetcherWithURLString(url("/plain"));
  auto session = platform::UrlSession::make(platform::UrlSessionConfiguration::ephemeralSessionConfiguration(), f,
                                            platform::DispatchQueue::main());
  f->setSession(session);
  auto outcome = fetch(f);
  EXPECT_EQ(outcome->body(), "plain");
  EXPECT_TRUE(platform::runMainLoopUntil(
      [&] { return openTasksNamed(*substitute.application(), kFetcherTaskName) == 0; }, 5));
  session->invalidateAndCancel();
}

}  // namespace
