/*
 * Tests the fetcher service: new fetchers copying its settings, the per-host cap with waiting
 * fetchers released by priority and then arrival, stopping everything, and reuse, discarding and
 * one-time creation of the shared session. Most tests build the service through makeService, which
 * installs a HeldFetches test block. Fetches then never reach the network and stay running until
 * the test calls answer or finish, so each test decides exactly when a slot frees. TearDown stops
 * every service made that way. The last test uses FetcherTest's local server instead, to check
 * that fetches share a connection.
 */
#include "fetcher/NFKSessionFetcherService.h"

#include <gtest/gtest.h>

#include <barrier>
#include <thread>

#include "fetcher/tests/FetcherTestSupport.h"
#include "platform/base/notification_center.h"
#include "platform/base/tests/test_support.h"
#include "platform/dispatch/dispatch_queue.h"
#include "platform/dispatch/timer.h"

namespace {

using fetchertest::dataOf;

using fetchertest::FetcherTest;
using fetchertest::Outcome;
using platform::Error;
using platform::Url;
using platform::UrlRequest;
using FetcherPtr = std::shared_ptr<NFKSessionFetcher>;


// Every held fetch is answered with this same 200 response for one fixed URL with no headers,
// whatever the fetcher's own URL was.
std::shared_ptr<const platform::HttpUrlResponse> ok() {
  return std::make_shared<platform::HttpUrlResponse>(*Url::parse("https://notes.example/"), 200, "HTTP/1.1",
                                                     platform::HttpHeaderFields());
}

// A test block that holds every fetch unanswered, so that it counts as running, until the test
// answers it. Records the order in which fetches reached the network's stand-in.
class HeldFetches {
 public:
  NFKSessionFetcherTestBlock block() {
    // The service calls this block where a fetch would go to the network. It stores respond
    // instead of calling it, so the fetch stays running. It captures this, so held_ must outlive
    // the services; it is declared before services_ and so is destroyed after them.
    return [this](const FetcherPtr& fetcher, NFKSessionFetcherTestResponse respond) {
      std::lock_guard lock(mutex_);
      // started_ keeps every fetcher that ever reached the block, in order, even after it is
      // answered; waiting_ loses an entry once it is answered.
      started_.push_back(fetcher);
      waiting_.emplace_back(fetcher, std::move(respond));
    };
  }
  std::size_t startedCount() {
    std::lock_guard lock(mutex_);
    return started_.size();
  }
  std::vector<FetcherPtr> started() {
    std::lock_guard lock(mutex_);
    return started_;
  }
  // Answers the fetch with 200 and its own comment as the body.
  void answer(const FetcherPtr& fetcher) {
    NFKSessionFetcherTestResponse respond;
    {
      std::lock_guard lock(mutex_);
      // Fetchers are matched by identity. Answering one that never started or was already answered
      // fails the test, and ASSERT_NE returns from answer without responding.
      auto it = std::find_if(waiting_.begin(), waiting_.end(), [&](const auto& entry) { return entry.first == fetcher; });
      ASSERT_NE(it, waiting_.end());
      // The callback is moved out and erased under the lock but called after it. Responding can
      // end the fetch and let the service start a waiting fetcher, whose block call takes mutex_
      // again; if that happened on this thread while mutex_ was held, the non-recursive mutex
      // would deadlock.
      respond = std::move(it->second);
      waiting_.erase(it);
    }
    // The body is the fetcher's comment, or empty when it has none.
    respond(ok(), dataOf(fetcher->comment().value_or("")), std::nullopt);
  }

 private:
  std::mutex mutex_;
  std::vector<FetcherPtr> started_;
  std::vector<std::pair<FetcherPtr, NFKSessionFetcherTestResponse>> waiting_;
};

class NFKSessionFetcherServiceTest : public ::testing::Test {
 protected:
  // With no services made, this only spins the loop.
  void TearDown() override {
    // Running fetchers and their service hold each other until the fetches end.
    for (auto& service : services_) service->stopAllFetchers();
    // The predicate is always false, so this runs the main loop for the full 0.05 seconds and lets
    // pending callbacks drain before the services are destroyed.
    platform::runMainLoopUntil([] { return false; }, 0.05);
  }

  // Every fetch from this service is held by held_. The service is recorded so TearDown can stop
  // it.
  std::shared_ptr<NFKSessionFetcherService> makeService() {
    auto service = NFKSessionFetcherService::make();
    service->setTestBlock(held_.block());
    services_.push_back(service);
    return service;
  }

  // Priority and comment are set before beginning, because the service decides on beginning
  // whether the fetcher runs or waits and where it waits. The outcome is stored before the fetch
  // starts, so a completion always finds it.
  FetcherPtr begin(const std::shared_ptr<NFKSessionFetcherService>& service, const std::string& url,
                   std::int64_t priority = 0, const std::string& comment = "") {
    auto fetcher = service->fetcherWithURLString(url);
    fetcher->setServicePriority(priority);
    fetcher->setComment(comment);
    auto outcome = std::make_shared<Outcome>();
    outcomes_[fetcher.get()] = outcome;
    fetcher->beginFetchWithCompletionHandler(fetchertest::recordInto(outcome));
    return fetcher;
  }

  // operator[] inserts and returns an empty pointer for a fetcher that was not begun through begin
  // or registered by hand.
  std::shared_ptr<Outcome> outcomeOf(const FetcherPtr& fetcher) { return outcomes_[fetcher.get()]; }

  // Answers the fetch and waits for its completion.
  void finish(const FetcherPtr& fetcher) {
    held_.answer(fetcher);
    EXPECT_TRUE(fetchertest::waitFor(outcomeOf(fetcher), 5));
  }

  HeldFetches held_;
  std::vector<std::shared_ptr<NFKSessionFetcherService>> services_;
  std::map<const NFKSessionFetcher*, std::shared_ptr<Outcome>> outcomes_;
};

TEST_F(NFKSessionFetcherServiceTest, NewFetchersCarryTheServicesSettings) {
  // Built without makeService: no fetch is begun, so it needs no test block and no teardown.
  auto service = NFKSessionFetcherService::make();
  auto queue = platform::DispatchQueue::makeSerial("callbacks");
  service->setCallbackQueue(queue);
  service->setAllowedInsecureSchemes(std::vector<std::string>{"http"});
  service->setAllowLocalhostRequest(true);
  service->setRetryEnabled(true);
  service->setMaxRetryInterval(30);
  service->setMinRetryInterval(2);
  service->setProperties(platform::InfoDictionary{{"owner", std::string("sync")}});
  // Made after all the setters, so it picks up every one of them.
  auto fetcher = service->fetcherWithURLString("https://notes.example/a");
  EXPECT_EQ(fetcher->callbackQueue(), queue);
  EXPECT_EQ(fetcher->allowedInsecureSchemes(), std::vector<std::string>{"http"});
  EXPECT_TRUE(fetcher->allowLocalhostRequest());
  EXPECT_TRUE(fetcher->isRetryEnabled());
  EXPECT_EQ(fetcher->maxRetryInterval(), 30);
  EXPECT_EQ(fetcher->minRetryInterval(), 2);
  EXPECT_EQ(std::any_cast<std::string>(fetcher->propertyForKey("owner")), "sync");
  EXPECT_EQ(fetcher->service().get(), service.get());

  struct Case {
    std::string name;
    std::optional<std::string> serviceAgent;
    std::optional<std::string> requestAgent;
    std::optional<std::string> sent;
  };
  // sent is the User-Agent the made fetcher's request carries. The first row's serviceAgent is
  // read when the vector is built, before any setUserAgent call, so it is the service's default,
  // and that default turns into the standard string. A header already on the request wins over the
  // service's agent. An empty or absent agent adds no header.
  std::vector<Case> cases = {
      {"the standard agent by default", service->userAgent(), std::nullopt, NFKFetcherStandardUserAgentString(nullptr)},
      {"the request's own is kept", std::string("service/1"), std::string("mine/2"), std::string("mine/2")},
      {"an empty agent adds none", std::string(""), std::nullopt, std::nullopt},
      {"no agent adds none", std::nullopt, std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    service->setUserAgent(c.serviceAgent);
    UrlRequest request(*Url::parse("https://notes.example/a"));
    if (c.requestAgent) request.setValueForHttpHeaderField(*c.requestAgent, "User-Agent");
    auto made = service->fetcherWithRequest(request);
    EXPECT_EQ(made->request()->valueForHttpHeaderField("User-Agent"), c.sent);
  }
}

// The assertions show a default cap of ten running fetchers per host, counted separately for each
// host.
TEST_F(NFKSessionFetcherServiceTest, TheEleventhFetcherForAHostWaitsUntilOneStops) {
  auto service = makeService();
  std::vector<FetcherPtr> fetchers;
  for (int i = 0; i < 11; ++i) fetchers.push_back(begin(service, "https://notes.example/n" + std::to_string(i)));
  auto other = begin(service, "https://media.example/x");
  // Eleven starts: ten for notes.example plus the media.example fetch, which is not blocked by the
  // other host's queue; twelve fetchers in all, one delayed.
  EXPECT_EQ(held_.startedCount(), 11u);  // ten for the first host, one for the other
  EXPECT_TRUE(service->isDelayingFetcher(fetchers[10]));
  EXPECT_FALSE(service->isDelayingFetcher(fetchers[9]));
  EXPECT_EQ(service->numberOfRunningFetchers(), 11u);
  EXPECT_EQ(service->numberOfDelayedFetchers(), 1u);
  EXPECT_EQ(service->numberOfFetchers(), 12u);
  // Beginning a running fetcher again changes nothing.
  EXPECT_TRUE(service->fetcherShouldBeginFetching(fetchers[0]));
  EXPECT_EQ(service->runningFetchersByHost()["notes.example"].size(), 10u);

  // Finishing one running fetcher frees a slot. The delayed eleventh is then started as the
  // twelfth start overall, and the delayed count drops to zero.
  finish(fetchers[3]);
  EXPECT_TRUE(platform::runMainLoopUntil([&] { return held_.startedCount() == 12; }, 5));
  EXPECT_EQ(held_.started().back(), fetchers[10]);
  EXPECT_FALSE(service->isDelayingFetcher(fetchers[10]));
  EXPECT_EQ(service->numberOfDelayedFetchers(), 0u);
}

TEST_F(NFKSessionFetcherServiceTest, WaitingFetchersStartByPriorityThenArrival) {
  auto service = makeService();
  // A cap of one: the blocker runs and every later fetcher waits.
  service->setMaxRunningFetchersPerHost(1);
  auto blocker = begin(service, "https://notes.example/block");
  auto five = begin(service, "https://notes.example/5", 5);
  auto firstMinusThree = begin(service, "https://notes.example/-3a", -3);
  auto secondMinusThree = begin(service, "https://notes.example/-3b", -3);
  EXPECT_EQ(service->delayedFetchersByHost()["notes.example"],
            (std::vector<FetcherPtr>{five, firstMinusThree, secondMinusThree}));  // in order of arrival
  std::vector<FetcherPtr> order;
  // Lower numbers start first: both -3 fetchers go before 5, and the two -3 fetchers keep their
  // arrival order. Each pass waits until the expected fetcher is the latest start, then finishes
  // it to free the one slot.
  for (auto current : {blocker, firstMinusThree, secondMinusThree, five}) {
    ASSERT_TRUE(platform::runMainLoopUntil([&] { return held_.started().back() == current; }, 5));
    order.push_back(current);
    finish(current);
  }
  EXPECT_EQ(order, (std::vector<FetcherPtr>{blocker, firstMinusThree, secondMinusThree, five}));
}

TEST_F(NFKSessionFetcherServiceTest, ManyWaitingFetchersStartInPriorityOrder) {
  auto service = makeService();
  service->setMaxRunningFetchersPerHost(1);
  auto blocker = begin(service, "https://notes.example/block");
  constexpr int kWaiting = 600;
  std::vector<std::pair<std::int64_t, int>> expected;
  for (int i = 0; i < kWaiting; ++i) {
    // Priorities fall in -6 to 6 and are spread over the indexes, e.g. i=0 gives -6, i=1 gives 2-6
    // = -4, i=2 gives 4-6 = -2. The comment stores i so each start can be identified.
    std::int64_t priority = (i * 7919) % 13 - 6;
    begin(service, "https://notes.example/" + std::to_string(i), priority, std::to_string(i));
    expected.emplace_back(priority, i);
  }
  // stable_sort orders by priority alone and keeps equal priorities in index order, which is the
  // arrival order the service must keep.
  std::stable_sort(expected.begin(), expected.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  EXPECT_EQ(service->numberOfDelayedFetchers(), static_cast<std::size_t>(kWaiting));
  finish(blocker);
  for (int i = 0; i < kWaiting; ++i) {
    // Start number i is the (i+2)th overall, because the blocker was the first.
    ASSERT_TRUE(platform::runMainLoopUntil([&] { return held_.startedCount() == static_cast<std::size_t>(i + 2); }, 5));
    auto current = held_.started().back();
    // The comment identifies which fetcher started; the streamed index names the failing step.
    ASSERT_EQ(current->comment(), std::to_string(expected[i].second)) << "start " << i;
    finish(current);
  }
}

TEST_F(NFKSessionFetcherServiceTest, BackgroundFetchersAreNeitherLimitedNorCounted) {
  platform::test_support::TempFolder preferences;
  // Points the preferences directory at a temporary folder for the length of this test.
  platform::test_support::ScopedEnvironment environment("VELL_PREFERENCES_DIR", preferences.path().string());
  auto service = makeService();
  service->setMaxRunningFetchersPerHost(1);
  auto blocker = begin(service, "https://notes.example/block");
  auto background = service->fetcherWithURLString("https://notes.example/bg");
  background->setUseBackgroundSession(true);
  // A background fetch starts even with the cap of one taken, so two have started.
  background->beginFetchWithCompletionHandler(nullptr);
  EXPECT_EQ(held_.startedCount(), 2u);
  EXPECT_TRUE(background->isUsingBackgroundSession());
  auto waiting = begin(service, "https://notes.example/waits");
  EXPECT_TRUE(service->isDelayingFetcher(waiting));
  finish(blocker);
  // It starts although the background fetch still runs.
  EXPECT_TRUE(platform::runMainLoopUntil([&] { return held_.startedCount() == 3; }, 5));
  // After the blocker finishes, notes.example runs the background fetch and the released one, but
  // only one of them counts against the cap.
  EXPECT_EQ(NFKSessionFetcherService::numberOfNonBackgroundSessionFetchers(service->runningFetchersByHost()["notes.example"]),
            1u);
  // Ends the background fetch here, since no outcome was registered for it.
  held_.answer(background);
}

TEST_F(NFKSessionFetcherServiceTest, ALimitOfZeroDelaysNothing) {
  auto service = makeService();
  // A cap of zero means no cap: all 25 start and none wait.
  service->setMaxRunningFetchersPerHost(0);
  for (int i = 0; i < 25; ++i) begin(service, "https://notes.example/" + std::to_string(i));
  EXPECT_EQ(held_.startedCount(), 25u);
  EXPECT_EQ(service->numberOfDelayedFetchers(), 0u);
}

TEST_F(NFKSessionFetcherServiceTest, FileURLsCountUnderLocalhostAndDataURLsAreNotTracked) {
  auto service = makeService();
  service->setAllowLocalhostRequest(true);
  // A file URL is listed under "localhost". The data URL appears under no host, so the running map
  // has a single key.
  auto file = begin(service, "file:///tmp/vell-note.txt");
  auto data = begin(service, "data:text/plain,hello");
  EXPECT_EQ(held_.startedCount(), 2u);
  auto running = service->runningFetchersByHost();
  EXPECT_EQ(running.size(), 1u);
  EXPECT_EQ(running["localhost"], std::vector<FetcherPtr>{file});
  EXPECT_FALSE(service->isDelayingFetcher(data));
  finish(file);
  finish(data);
}

TEST_F(NFKSessionFetcherServiceTest, IssuedFetchersListRunningThenDelayed) {
  auto service = makeService();
  // With nothing issued, the result is empty or absent rather than an empty list.
  EXPECT_FALSE(service->issuedFetchers());
  service->setMaxRunningFetchersPerHost(1);
  auto running = begin(service, "https://notes.example/a");
  auto delayed = begin(service, "https://notes.example/b");
  // Running fetchers are listed before delayed ones.
  EXPECT_EQ(service->issuedFetchers(), (std::vector<FetcherPtr>{running, delayed}));
  EXPECT_EQ(service->issuedFetchersWithRequestURL(*Url::parse("https://notes.example/b")), std::vector<FetcherPtr>{delayed});
  // A URL with no issued fetcher, or another scheme, gives an empty result.
  EXPECT_FALSE(service->issuedFetchersWithRequestURL(*Url::parse("https://notes.example/c")));
  EXPECT_FALSE(service->issuedFetchersWithRequestURL(*Url::parse("file:///b")));
}

TEST_F(NFKSessionFetcherServiceTest, StopAllFetchersStopsEverythingAndDropsLateCallbacks) {
  // A manual clock makes the stop date exactly comparable to now().
  auto clock = std::make_shared<platform::ManualClock>(platform::Date::fromSecondsSince1970(1700000000));
  platform::setCurrentClock(clock);
  auto service = makeService();
  service->setMaxRunningFetchersPerHost(2);
  std::vector<FetcherPtr> fetchers;
  for (int i = 0; i < 5; ++i) fetchers.push_back(begin(service, "https://notes.example/" + std::to_string(i)));
  // Cap of two: two of the five run and three wait.
  ASSERT_EQ(held_.startedCount(), 2u);
  service->stopAllFetchers();
  EXPECT_EQ(service->stoppedAllFetchersDate(), clock->now());
  EXPECT_EQ(service->numberOfFetchers(), 0u);
  EXPECT_TRUE(service->runningFetchersByHost().empty());
  EXPECT_TRUE(service->delayedFetchersByHost().empty());
  for (const auto& fetcher : fetchers) EXPECT_FALSE(fetcher->isFetching());
  held_.answer(fetchers[0]);
  // The stopped fetch's late answer never reaches its handler; the loop times out after 0.2
  // seconds and returns false.
  EXPECT_FALSE(platform::runMainLoopUntil([&] { return outcomeOf(fetchers[0])->calls > 0; }, 0.2));
  // Stopping did not release the waiting fetchers into the freed slots.
  EXPECT_EQ(held_.startedCount(), 2u);  // no waiting fetcher was started

  // A fetch begun after the clock has moved past the stop date is served normally, and its handler
  // runs exactly once.
  clock->advance(1);
  auto later = begin(service, "https://notes.example/later");
  finish(later);
  EXPECT_EQ(outcomeOf(later)->calls, 1);
  platform::setCurrentClock(nullptr);
}

TEST_F(NFKSessionFetcherServiceTest, IdleSharedSessionIsDiscardedAfterSixtySeconds) {
  auto clock = std::make_shared<platform::ManualClock>(platform::Date::fromSecondsSince1970(1700000000));
  platform::setCurrentClock(clock);
  auto service = makeService();
  std::vector<std::shared_ptr<const void>> invalidated;
  // Counts only notifications posted for this service that carry a session under the session key.
  auto token = platform::NotificationCenter::defaultCenter().addObserver(
      kNFKSessionFetcherServiceSessionBecameInvalidNotification, service.get(), nullptr,
      [&](const platform::Notification& note) {
        if (platform::infoValue<std::shared_ptr<platform::UrlSession>>(note.userInfo, kNFKSessionFetcherServiceSessionKey))
          invalidated.push_back(note.object);
      });

  auto first = begin(service, "https://notes.example/1");
  auto shared = service->session();
  ASSERT_TRUE(shared);
  EXPECT_EQ(first->session(), shared);
  auto dispatcher = service->delegateDispatcher();
  // No discard timer while a fetcher still uses the shared session; finishing it arms the timer,
  // with a tolerance of 6 seconds.
  EXPECT_FALSE(dispatcher->discardTimer());  // in use
  finish(first);
  auto timer = dispatcher->discardTimer();
  ASSERT_TRUE(timer);
  EXPECT_DOUBLE_EQ(timer->tolerance(), 6.0);

  // A fetcher begun at second 30 cancels the discard, and the idle time starts again after it.
  clock->advance(30);
  auto second = begin(service, "https://notes.example/2");
  EXPECT_EQ(second->session(), shared);
  EXPECT_FALSE(dispatcher->discardTimer());
  finish(second);
  ASSERT_TRUE(dispatcher->discardTimer());

  // The second fetch ended at second 30, so firing at second 89 finds only 59 idle seconds. The
  // session is kept and the timer is armed again.
  clock->advance(59);
  dispatcher->discardTimer()->fire();
  EXPECT_EQ(service->session(), shared);  // 59 seconds idle: kept
  ASSERT_TRUE(dispatcher->discardTimer());
  clock->advance(1);
  // At 60 idle seconds firing drops the session, replaces the delegate dispatcher and posts the
  // invalidation notification, which arrives on the main loop.
  dispatcher->discardTimer()->fire();
  EXPECT_FALSE(service->session());
  EXPECT_NE(service->delegateDispatcher(), dispatcher);
  EXPECT_TRUE(platform::runMainLoopUntil([&] { return !invalidated.empty(); }, 5));
  EXPECT_EQ(invalidated.front().get(), static_cast<const void*>(service.get()));

  auto third = begin(service, "https://notes.example/3");
  EXPECT_TRUE(third->session());
  EXPECT_NE(third->session(), shared);  // a fresh session
  // The observer captures the local invalidated by reference, so it must be removed before the
  // test returns.
  platform::NotificationCenter::defaultCenter().removeObserver(token);
  platform::setCurrentClock(nullptr);
}

TEST_F(NFKSessionFetcherServiceTest, SessionSharingSettings) {
  auto never = makeService();
  // A timeout of zero keeps the session after use and arms no discard timer.
  never->setUnusedSessionTimeout(0);
  finish(begin(never, "https://notes.example/1"));
  EXPECT_TRUE(never->session());
  EXPECT_FALSE(never->delegateDispatcher()->discardTimer());

  auto unshared = makeService();
  // Without reuse there is no shared session: each fetcher gets its own, and none has a delegate
  // dispatcher from the service.
  unshared->setReuseSession(false);
  EXPECT_FALSE(unshared->reuseSession());
  auto a = begin(unshared, "https://notes.example/a");
  auto b = begin(unshared, "https://notes.example/b");
  EXPECT_FALSE(unshared->session());
  EXPECT_NE(a->session(), b->session());
  EXPECT_FALSE(unshared->delegateDispatcherForFetcher(a));
  unshared->setReuseSession(true);
  EXPECT_TRUE(unshared->reuseSession());
}

TEST_F(NFKSessionFetcherServiceTest, FetchersAskingForTheSessionAtOnceShareOne) {
  // Twenty rounds give the race between the two threads many chances to appear. Every round's
  // service stays in services_ until TearDown.
  for (int round = 0; round < 20; ++round) {
    auto service = makeService();
    FetcherPtr fetchers[2] = {service->fetcherWithURLString("https://notes.example/a"),
                              service->fetcherWithURLString("https://notes.example/b")};
    // The barrier releases both threads together, so both fetchers ask for the shared session at
    // the same moment; both must end with the one the service keeps.
    std::barrier start(2);
    std::vector<std::thread> threads;
    for (auto& fetcher : fetchers) {
      threads.emplace_back([&start, fetcher] {
        start.arrive_and_wait();
        fetcher->beginFetchWithCompletionHandler(nullptr);
      });
    }
    for (auto& thread : threads) thread.join();
    ASSERT_TRUE(service->session());
    EXPECT_EQ(fetchers[0]->session(), service->session());
    EXPECT_EQ(fetchers[1]->session(), service->session());
  }
}

TEST_F(NFKSessionFetcherServiceTest, AFetcherBegunWhileTheSessionIsMadeDoesNotWait) {
  auto service = makeService();
  FetcherPtr inner;
  // The service calls this while the outer fetcher builds the shared session, on the same thread.
  // The guard makes it begin only one inner fetch if it is called again.
  service->setConfigurationBlock([&](NFKSessionFetcher&, platform::UrlSessionConfiguration&) {
    // Runs while the outer fetcher makes the shared session, on the same thread.
    if (inner) return;
    inner = service->fetcherWithURLString("https://notes.example/inner");
    // Registered by hand because begin is not used, so finish can find the outcome.
    outcomes_[inner.get()] = std::make_shared<Outcome>();
    inner->beginFetchWithCompletionHandler(fetchertest::recordInto(outcomes_[inner.get()]));
  });
  auto outer = begin(service, "https://notes.example/outer");
  ASSERT_TRUE(inner);
  // The inner fetcher began while the session was still being made, yet it did not block, and it
  // shares that same session.
  EXPECT_EQ(outer->session(), inner->session());
  EXPECT_EQ(service->session(), outer->session());
  finish(inner);
  finish(outer);
}

TEST_F(NFKSessionFetcherServiceTest, WaitingForAllFetchers) {
  auto service = makeService();
  // With no fetchers the wait succeeds at once.
  EXPECT_TRUE(service->waitForCompletionOfAllFetchersWithTimeout(1));
  auto stuck = begin(service, "https://notes.example/stuck");
  // A held fetch keeps the wait from succeeding until the 0.2-second timeout runs out.
  EXPECT_FALSE(service->waitForCompletionOfAllFetchersWithTimeout(0.2));
  held_.answer(stuck);
  EXPECT_TRUE(service->waitForCompletionOfAllFetchersWithTimeout(5));
  EXPECT_EQ(outcomeOf(stuck)->calls, 1);
}

TEST_F(NFKSessionFetcherServiceTest, MockServiceAnswersWithoutTheNetwork) {
  struct Case {
    NFKData data;
    std::optional<Error> error;
    int status;
  };
  for (const auto& c : std::vector<Case>{{dataOf("faked"), std::nullopt, 200},
                                         {dataOf("why"), Error("com.example.Test", 7), 500}}) {
    // The mock service answers with the faked data and the optional error without any network. Its
    // status is 200 without an error and 500 with one, and the error's code reaches the handler.
    auto service = NFKSessionFetcherService::mockFetcherServiceWithFakedData(c.data, c.error);
    auto fetcher = service->fetcherWithURLString("http://api.example/notes");
    auto outcome = std::make_shared<Outcome>();
    fetcher->beginFetchWithCompletionHandler(fetchertest::recordInto(outcome));
    ASSERT_TRUE(fetchertest::waitFor(outcome, 5));
    EXPECT_EQ(outcome->body(), platform::stringFromBytes(*c.data));
    EXPECT_EQ(outcome->error.has_value(), c.error.has_value());
    if (c.error) {
      EXPECT_EQ(outcome->error->code(), 7);
    }
    EXPECT_EQ(fetcher->statusCode(), c.status);
  }
}

// An authoriser that takes a fetcher service for its own fetches.
class ServiceTakingAuthorizer : public fetchertest::TestAuthorizer {
 public:
  // Once the service is gone, lock() yields a null pointer, which is returned inside an engaged
  // optional.
  std::optional<std::shared_ptr<NFKSessionFetcherServiceProtocol>> fetcherService() override { return service.lock(); }
  bool setFetcherService(const std::shared_ptr<NFKSessionFetcherServiceProtocol>& value) override {
    service = value;
    return true;
  }
  // Held weakly, so the authoriser does not keep its service alive.
  std::weak_ptr<NFKSessionFetcherServiceProtocol> service;
};

TEST_F(NFKSessionFetcherServiceTest, AuthoriserIsGivenTheServiceAndTakenBackWhenReplaced) {
  auto service = NFKSessionFetcherService::make();
  auto first = std::make_shared<ServiceTakingAuthorizer>();
  auto second = std::make_shared<ServiceTakingAuthorizer>();
  // Setting the authoriser hands it the service, and new fetchers carry that authoriser.
  service->setAuthorizer(first);
  EXPECT_EQ(first->service.lock().get(), service.get());
  EXPECT_EQ(service->fetcherWithURLString("https://notes.example/a")->authorizer(), first);
  service->setAuthorizer(second);
  // After replacement the old authoriser no longer reaches the service.
  EXPECT_FALSE(first->service.lock());
  EXPECT_EQ(second->service.lock().get(), service.get());
}

TEST_F(FetcherTest, ServiceFetchersShareOneConnection) {
  // This fixture answers /n from its local server_; three fetches one after another share one
  // session and one connection.
  server_->on("GET", "/n", testserver::respond::with(200, "note"));
  auto service = NFKSessionFetcherService::make();
  std::shared_ptr<platform::UrlSession> session;
  for (int i = 0; i < 3; ++i) {
    auto fetcher = service->fetcherWithURLString(url("/n"));
    auto outcome = fetch(fetcher);
    EXPECT_FALSE(outcome->error);
    EXPECT_EQ(outcome->body(), "note");
    if (!session) session = fetcher->session();
    EXPECT_EQ(fetcher->session(), session);
  }
  EXPECT_EQ(service->session(), session);
  EXPECT_EQ(server_->connectionCount(), 1u);
  EXPECT_TRUE(service->waitForCompletionOfAllFetchersWithTimeout(5));
  // Without its service the session finishes and lets its connections go.
  std::weak_ptr<platform::UrlSession> released = session;
  session.reset();
  service.reset();
  EXPECT_TRUE(platform::runMainLoopUntil([&] { return released.expired(); }, 5));
}

}  // namespace
