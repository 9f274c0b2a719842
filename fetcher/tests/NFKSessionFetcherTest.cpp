/*
 * Drives the session fetcher end to end against loopback HTTP and HTTPS test servers. Each test
 * registers handlers on a server, builds a fetcher from a URL string or a request, sets options,
 * and starts it, mostly with the fixture's fetch helper, whose Outcome carries the completion's
 * call count, data, error and thread. Notification observers, authorisers and the fetcher's block
 * setters watch or steer the fetch from outside. Assertions then read the outcome, the fetcher's
 * accessors and the server's request and connection counts. The last test needs no server and
 * checks property defaults.
 */
#include "fetcher/NFKSessionFetcher.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <fstream>

#include "fetcher/NFKSessionFetcherService.h"
#include "fetcher/tests/FetcherTestSupport.h"
#include "platform/base/file_io.h"
#include "platform/base/notification_center.h"
#include "platform/dispatch/dispatch_group.h"
#include "platform/dispatch/dispatch_queue.h"
#include "platform/net/url_error.h"


// The address sanitizer keeps freed memory in quarantine, so resident size says nothing there
// (g++ names the sanitizer with __SANITIZE_ADDRESS__, clang with __has_feature).
#if defined(__SANITIZE_ADDRESS__)
#define VELL_UNDER_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
// Set when either compiler reports the address sanitizer; the resident-size check in the
// fifty-megabyte test is compiled out in that case.
#define VELL_UNDER_ADDRESS_SANITIZER 1
#endif
#endif
#ifndef VELL_UNDER_ADDRESS_SANITIZER
// Defaulting to 0 lets the later #if test the macro with a plain value whether or not a sanitizer
// set it.
#define VELL_UNDER_ADDRESS_SANITIZER 0
#endif

namespace {

using fetchertest::FetcherTest;
using fetchertest::ManualClockScope;
using fetchertest::Outcome;
using fetchertest::TestAuthorizer;
using platform::Url;
using platform::UrlRequest;
using testserver::LoopbackServer;
namespace respond = testserver::respond;

// Dereferences the parse result without a check, so it is only handed URLs built from the test
// servers or fixed text that parse.
Url parseUrl(const std::string& text) { return *Url::parse(text); }

// Counts the fetcher notifications of one fetcher.
class NotificationCounter {
 public:
  // Registers one observer per fetcher notification, filtered to this fetcher as sender. Each
  // callback captures this, so the counter has to outlive the observers, which the destructor
  // removes.
  explicit NotificationCounter(const std::shared_ptr<NFKSessionFetcher>& fetcher) {
    for (const char* name : {kNFKSessionFetcherStartedNotification, kNFKSessionFetcherStoppedNotification,
                             kNFKSessionFetcherCompletionInvokedNotification,
                             kNFKSessionFetcherRetryDelayStartedNotification,
                             kNFKSessionFetcherRetryDelayStoppedNotification}) {
      // The returned token is what removeObserver needs later, so every registration is kept.
      tokens_.push_back(platform::NotificationCenter::defaultCenter().addObserver(
          name, fetcher.get(), nullptr, [this, name](const platform::Notification&) { ++counts[name]; }));
    }
  }
  ~NotificationCounter() {
    for (auto& token : tokens_) platform::NotificationCenter::defaultCenter().removeObserver(token);
  }
  // Keyed by notification name; operator[] reads a name never posted as 0, which the zero-count
  // assertions rely on.
  std::map<std::string, int> counts;

 private:
  std::vector<platform::NotificationCenter::ObserverToken> tokens_;
};

TEST_F(FetcherTest, SuccessfulFetchCompletesOnceOnTheMainQueueInTheCallbackGroup) {
  server_->on("GET", "/data", respond::with(200, "payload"));
  auto fetcher = NFKSessionFetcher::fetcherWithURLString(url("/data"));
  NotificationCounter notifications(fetcher);
  auto outcome = fetch(fetcher);
  EXPECT_EQ(outcome->calls, 1);
  EXPECT_FALSE(outcome->error);
  EXPECT_EQ(outcome->body(), "payload");
  EXPECT_TRUE(outcome->onMainThread);
  // Within five seconds, every callback the fetcher dispatched has to have left its group.
  EXPECT_TRUE(fetcher->callbackGroup()->wait(5));
  EXPECT_EQ(fetcher->statusCode(), 200);
  EXPECT_FALSE(fetcher->isFetching());
  // The fetch has finished, so waiting up to one second reports completion.
  EXPECT_TRUE(fetcher->waitForCompletionWithTimeout(1));
  // The counts below are read right after this, so the loop runs until the completion-invoked
  // notification has been seen, for at most two seconds.
  platform::runMainLoopUntil([&] { return notifications.counts[kNFKSessionFetcherCompletionInvokedNotification] > 0; }, 2);
  EXPECT_EQ(notifications.counts[kNFKSessionFetcherStartedNotification], 1);
  EXPECT_EQ(notifications.counts[kNFKSessionFetcherStoppedNotification], 1);
  EXPECT_EQ(notifications.counts[kNFKSessionFetcherCompletionInvokedNotification], 1);
  // Another 0.1 s of the main loop without a second call shows that no duplicate completion was
  // queued.
  EXPECT_FALSE(platform::runMainLoopUntil([&] { return outcome->calls > 1; }, 0.1));
}

// A finished fetch is stopped by the time its completion runs, with or without a service and an
// observer of the stop: its task and own session are let go, its service counts it as stopped,
// and the completion's captures are released once it has run.
TEST_F(FetcherTest, CompletionFindsTheFetchStoppedAndItsCallbacksReleased) {
  server_->on("GET", "/data", respond::with(200, "payload"));
  // Runs all four combinations: own session or service-made fetcher, each with and without a stop
  // observer.
  for (bool withService : {false, true}) {
    for (bool observed : {false, true}) {
      SCOPED_TRACE(std::string(withService ? "service" : "own session") + (observed ? ", observed" : ""));
      auto service = withService ? NFKSessionFetcherService::make() : nullptr;
      auto fetcher = service ? service->fetcherWithURLString(url("/data"))
                             : NFKSessionFetcher::fetcherWithURLString(url("/data"));
      // Optional, so the counter, which registers its observers in its constructor, exists only in
      // the observed cases.
      std::optional<NotificationCounter> notifications;
      if (observed) notifications.emplace(fetcher);
      // The token is moved into the completion's captures, so weakToken expires only once the
      // fetcher has let go of the completion.
      auto token = std::make_shared<int>(0);
      std::weak_ptr<int> weakToken = token;
      // Each starts at the opposite of the expected value, so the checks after the loop fail if
      // the completion never wrote them.
      bool done = false, fetchingInside = true, taskInside = true;
      std::size_t runningInside = 1;
      fetcher->beginFetchWithCompletionHandler([&, token = std::move(token)](NFKData data, std::optional<platform::Error> error) {
        EXPECT_FALSE(error);
        EXPECT_EQ(data ? std::string(data->begin(), data->end()) : "", "payload");
        fetchingInside = fetcher->isFetching();
        taskInside = fetcher->sessionTask() != nullptr;
        // Without a service there is no running count, so 0 is recorded to pass the same check.
        runningInside = service ? service->numberOfRunningFetchers() : 0;
        done = true;
      });
      // ASSERT rather than EXPECT, so the later checks never read values the completion did not
      // write.
      ASSERT_TRUE(platform::runMainLoopUntil([&] { return done; }, 20));
      EXPECT_FALSE(fetchingInside);
      EXPECT_FALSE(taskInside);
      EXPECT_EQ(runningInside, 0u);
      EXPECT_TRUE(weakToken.expired());
      if (!withService) {
        // Only a fetcher on its own session is expected to drop it; a service fetcher's session is
        // the service's shared one.
        EXPECT_EQ(fetcher->session(), nullptr);
      }
      EXPECT_TRUE(fetcher->callbackGroup()->wait(5));
      if (notifications) {
        EXPECT_EQ(notifications->counts[kNFKSessionFetcherStoppedNotification], 1);
      }
      if (service) {
        // Its shared session would otherwise keep the connection, and the server waiting, open.
        if (auto session = service->session()) session->invalidateAndCancel();
        // A never-true predicate just runs the loop for 0.05 s, letting the cancellation be
        // processed before the next combination.
        platform::runMainLoopUntil([] { return false; }, 0.05);
      }
    }
  }
}

// An observer of the stop that stops the fetch keeps its completion from running; the callback
// group still empties, so that a waiter returns.
TEST_F(FetcherTest, StoppingFromTheStoppedNotificationDropsTheCompletion) {
  server_->on("GET", "/data", respond::with(200, "payload"));
  auto fetcher = NFKSessionFetcher::fetcherWithURLString(url("/data"));
  bool stopped = false;
  // Observes only this fetcher's stopped notification and calls stopFetching from inside it, while
  // the fetcher is delivering its own stop.
  auto token = platform::NotificationCenter::defaultCenter().addObserver(
      kNFKSessionFetcherStoppedNotification, fetcher.get(), nullptr, [&](const platform::Notification&) {
        stopped = true;
        fetcher->stopFetching();
      });
  int calls = 0;
  fetcher->beginFetchWithCompletionHandler([&](NFKData, std::optional<platform::Error>) { ++calls; });
  EXPECT_TRUE(platform::runMainLoopUntil([&] { return stopped; }, 5));
  // Removed before the test returns, since the observer captures locals by reference.
  platform::NotificationCenter::defaultCenter().removeObserver(token);
  // The stop from inside the notification still counts as finishing, so a waiter returns.
  EXPECT_TRUE(fetcher->waitForCompletionWithTimeout(2));
  // wait(0) only polls: the group has to be empty already.
  EXPECT_TRUE(fetcher->callbackGroup()->wait(0));
  // The completion is dropped, so 0.1 s more of the main loop brings no call.
  EXPECT_FALSE(platform::runMainLoopUntil([&] { return calls > 0; }, 0.1));
}

// Every notification of a fetch reaches an observer in order, with the fetcher as sender and the
// completion's body and error as user info, whichever queue runs the callbacks.
TEST_F(FetcherTest, ObserverGetsEveryNotificationWithItsUserInfo) {
  server_->on("GET", "/ok", respond::with(200, "payload"));
  server_->on("GET", "/gone", respond::with(404, "gone"));
  // One record per notification: its name, its sender, and the completion data and error from its
  // user info, when present.
  struct Seen {
    std::string name;
    const void* sender;
    std::string body;
    std::optional<std::int64_t> errorCode;
  };
  struct Case {
    std::string path;
    bool mainCallbackQueue;
    std::string body;
    std::optional<std::int64_t> errorCode;
  };
  // A success and a 404 with callbacks on the main queue, then a success with callbacks on a
  // serial queue, which checks that observers are still called on the main thread.
  for (const auto& c : std::vector<Case>{{"/ok", true, "payload", std::nullopt},
                                         {"/gone", true, "gone", 404},
                                         {"/ok", false, "payload", std::nullopt}}) {
    SCOPED_TRACE(c.path + (c.mainCallbackQueue ? " main" : " serial"));
    auto fetcher = NFKSessionFetcher::fetcherWithURLString(url(c.path));
    if (!c.mainCallbackQueue) fetcher->setCallbackQueue(platform::DispatchQueue::makeSerial("fetcher.callbacks"));
    std::vector<Seen> seen;  // appended on the main thread only
    auto token = platform::NotificationCenter::defaultCenter().addObserver(
        "", fetcher.get(), nullptr, [&](const platform::Notification& notification) {
          EXPECT_TRUE(platform::isMainThread());
          // Sender is stored as a raw pointer and only compared with fetcher.get(), never
          // dereferenced.
          Seen entry{notification.name, notification.object.get(), {}, {}};
          if (auto* data = platform::infoValue<NFKData>(notification.userInfo, kNFKSessionFetcherCompletionDataKey))
            entry.body = std::string((*data)->begin(), (*data)->end());
          if (auto* error =
                  platform::infoValue<platform::Error>(notification.userInfo, kNFKSessionFetcherCompletionErrorKey))
            entry.errorCode = error->code();
          seen.push_back(std::move(entry));
        });
    auto outcome = fetch(fetcher);
    // Started, stopped and completion-invoked make three; the loop waits up to five seconds for
    // them before the observer is removed.
    platform::runMainLoopUntil([&] { return seen.size() >= 3; }, 5);
    platform::NotificationCenter::defaultCenter().removeObserver(token);

    EXPECT_EQ(outcome->body(), c.body);
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0].name, kNFKSessionFetcherStartedNotification);
    EXPECT_EQ(seen[1].name, kNFKSessionFetcherStoppedNotification);
    EXPECT_EQ(seen[2].name, kNFKSessionFetcherCompletionInvokedNotification);
    for (const auto& entry : seen) EXPECT_EQ(entry.sender, fetcher.get());
    // Only the third, the completion-invoked notification, carries user info; started and stopped
    // carry neither body nor error.
    for (std::size_t i = 0; i < 2; ++i) {
      EXPECT_TRUE(seen[i].body.empty());
      EXPECT_FALSE(seen[i].errorCode);
    }
    EXPECT_EQ(seen[2].body, c.body);
    // For the 404 the error code is the HTTP status, as the status-error test also shows.
    EXPECT_EQ(seen[2].errorCode, c.errorCode);
  }
}

TEST_F(FetcherTest, InsecureSchemesAreRefusedUnlessAllowed) {
  // A plain HTTP server beside the fixture's HTTPS one, since only a non-https scheme exercises
  // the refusal.
  auto plain = LoopbackServer::http();
  plain->on("GET", "/x", respond::with(200, "plain"));
  struct Case {
    std::string url;
    std::optional<std::vector<std::string>> allowedSchemes;
    bool allowLocalhost;
    bool refused;
  };
  // Cases in order: plain http refused by default; host localhost still refused without the
  // localhost allowance; admitted with it; the default host also admitted by that allowance; HTTP
  // listed in capitals admits the URL, so the allowed list is matched whatever its case; an http
  // scheme written in capitals is still refused by default.
  std::vector<Case> cases = {
      {plain->url("/x"), std::nullopt, false, true},
      {plain->url("/x", "localhost"), std::nullopt, false, true},
      {plain->url("/x", "localhost"), std::nullopt, true, false},
      {plain->url("/x"), std::nullopt, true, false},
      {plain->url("/x"), std::vector<std::string>{"HTTP"}, false, false},
      {"HTTP://127.0.0.1:" + std::to_string(plain->port()) + "/x", std::nullopt, false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    // Taken before the fetch, so a refused case can show that no request reached the server.
    auto before = plain->requestCount();
    auto fetcher = NFKSessionFetcher::fetcherWithURLString(c.url);
    fetcher->setAllowedInsecureSchemes(c.allowedSchemes);
    fetcher->setAllowLocalhostRequest(c.allowLocalhost);
    auto outcome = fetch(fetcher);
    if (c.refused) {
      ASSERT_TRUE(outcome->error);
      EXPECT_EQ(outcome->error->domain(), kNFKSessionFetcherErrorDomain);
      EXPECT_EQ(outcome->error->code(), NFKSessionFetcherErrorInsecureRequest);
      // Compared with the parsed URL's absolute string, so a scheme written in capitals is checked
      // in the form the parser gives it.
      EXPECT_EQ(outcome->error->failingURLString(), parseUrl(c.url).absoluteString());
      EXPECT_EQ(plain->requestCount(), before);
    } else {
      // gtest builds the streamed message only when the assertion fails, so description() is only
      // called when an error is present.
      EXPECT_FALSE(outcome->error) << outcome->error->description();
      EXPECT_EQ(outcome->body(), "plain");
    }
  }
  // An https URL with the scheme in capitals is https.
  server_->on("GET", "/caps", respond::with(200, "caps"));
  // The certificate is valid for localhost, so an HTTPS scheme written in capitals gets through
  // both the scheme check and the trust check.
  auto outcome = fetch(NFKSessionFetcher::fetcherWithURLString("HTTPS://localhost:" + std::to_string(server_->port()) + "/caps"));
  EXPECT_EQ(outcome->body(), "caps");
}

TEST_F(FetcherTest, CertificateForAnotherHostIsRefusedUnlessInvalidCertificatesAreAllowed) {
  // Issued by the fixture's authority but for another host name, so a request to localhost fails
  // the host check alone.
  auto wrong = LoopbackServer::https(authority_.issue({{"other.example"}, {}}));
  wrong->on("GET", "/x", respond::with(200, "secret"));
  auto outcome = fetch(NFKSessionFetcher::fetcherWithURLString(wrong->url("/x", "localhost")));
  ASSERT_TRUE(outcome->error);
  EXPECT_EQ(outcome->error->domain(), platform::kURLErrorDomain);
  EXPECT_FALSE(outcome->data);
  // No request was counted: the handshake failed before any HTTP request was sent.
  EXPECT_EQ(wrong->requestCount(), 0u);

  auto lenient = NFKSessionFetcher::fetcherWithURLString(wrong->url("/x", "localhost"));
  // With invalid certificates allowed, the same mismatched server answers.
  lenient->setAllowInvalidServerCertificates(true);
  auto allowed = fetch(lenient);
  EXPECT_FALSE(allowed->error);
  EXPECT_EQ(allowed->body(), "secret");
}

// Fetchers that leave server trust to the platform's evaluation reuse one warm connection, each in
// a session of its own; one that accepts any certificate, or answers challenges itself, gets a
// handshake of its own and is asked.
TEST_F(FetcherTest, SuccessiveFetchersShareAWarmConnectionUnlessTheyAnswerServerTrustThemselves) {
  server_->on("GET", "/x", respond::with(200, "x"));
  std::vector<std::shared_ptr<NFKSessionFetcher>> fetchers;
  for (int i = 0; i < 3; ++i) {
    fetchers.push_back(NFKSessionFetcher::fetcherWithURLString(url("/x")));
    EXPECT_EQ(fetch(fetchers.back())->body(), "x");
  }
  // The three fetches left server trust to the platform's evaluation and the server counted a
  // single connection.
  EXPECT_EQ(server_->connectionCount(), 1u);

  fetchers.push_back(NFKSessionFetcher::fetcherWithURLString(url("/x")));
  fetchers.back()->setAllowInvalidServerCertificates(true);
  EXPECT_EQ(fetch(fetchers.back())->body(), "x");
  // Accepting any certificate made the server count a second connection.
  EXPECT_EQ(server_->connectionCount(), 2u);

  int asked = 0;
  fetchers.push_back(NFKSessionFetcher::fetcherWithURLString(url("/x")));
  // A challenge block makes the fetcher answer server trust itself, which took a third handshake.
  fetchers.back()->setChallengeBlock([&asked](const auto&, const platform::UrlAuthenticationChallenge&,
                                             NFKSessionFetcherChallengeDispositionBlock completion) {
    ++asked;
    // Handing back default handling lets the platform evaluate trust, so the fetch still succeeds
    // against the fixture's certificate.
    completion(platform::UrlSessionAuthChallengeDisposition::PerformDefaultHandling, std::nullopt);
  });
  EXPECT_EQ(fetch(fetchers.back())->body(), "x");
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(server_->connectionCount(), 3u);
}

// Each kind of certificate failure reaches the caller as its own server-certificate error with the
// failing URL, never as a cancellation.
TEST_F(FetcherTest, CertificateFailuresArriveAsServerCertificateErrors) {
  // An authority the fetcher has no reason to trust, for the unknown-root case.
  testserver::TestCertificateAuthority unknownAuthority("Unknown Test CA");
  struct Case {
    const char* what;
    testserver::TestCertificate certificate;
    std::int64_t code;
  };
  Case cases[] = {
      {"wrong host", authority_.issue({{"other.example"}, {}}), platform::url_error::kServerCertificateUntrusted},
      {"unknown CA", unknownAuthority.issueLoopback(), platform::url_error::kServerCertificateHasUnknownRoot},
      {"expired", authority_.issue({{"localhost"}, {"127.0.0.1"}, -7200, -60}),
       platform::url_error::kServerCertificateHasBadDate},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto server = LoopbackServer::https(c.certificate);
    server->on("GET", "/x", respond::with(200, "secret"));
    const std::string address = server->url("/x", "localhost");
    auto outcome = fetch(NFKSessionFetcher::fetcherWithURLString(address));
    ASSERT_TRUE(outcome->error);
    EXPECT_EQ(outcome->error->domain(), platform::kURLErrorDomain);
    EXPECT_EQ(outcome->error->code(), c.code);
    EXPECT_EQ(outcome->error->failingURLString(), address);
    // The handshake failure means no HTTP request ever reached the server.
    EXPECT_EQ(server->requestCount(), 0u);
  }
}

TEST_F(FetcherTest, StatusOf300AndAboveIsAnHTTPStatusErrorWithTheBody) {
  server_->on("GET", "/missing", respond::with(404, "no such note"));
  // A 304 with an empty body, to show that an empty status body leaves the user-info key unset.
  server_->on("GET", "/unmodified", respond::with(304, ""));
  auto outcome = fetch(NFKSessionFetcher::fetcherWithURLString(url("/missing")));
  ASSERT_TRUE(outcome->error);
  EXPECT_EQ(outcome->error->domain(), kNFKSessionFetcherStatusDomain);
  EXPECT_EQ(outcome->error->code(), 404);
  // The status body is in the error's user info under the status-data key, and is also handed to
  // the completion as data.
  auto* body = platform::infoValue<NFKData>(outcome->error->userInfo(), kNFKSessionFetcherStatusDataKey);
  ASSERT_TRUE(body && *body);
  EXPECT_EQ(std::string((*body)->begin(), (*body)->end()), "no such note");
  EXPECT_EQ(outcome->body(), "no such note");

  auto unmodified = fetch(NFKSessionFetcher::fetcherWithURLString(url("/unmodified")));
  ASSERT_TRUE(unmodified->error);
  EXPECT_EQ(unmodified->error->code(), 304);
  // The empty body puts nothing under the key, rather than an empty buffer.
  EXPECT_FALSE(platform::infoValue<NFKData>(unmodified->error->userInfo(), kNFKSessionFetcherStatusDataKey));
}

TEST_F(FetcherTest, NoCompletionAfterStopFetching) {
  // respond::after delays the answer, so the fetch is still running when stopped.
  server_->on("GET", "/slow", respond::after(300, respond::with(200, "late")));
  auto fetcher = NFKSessionFetcher::fetcherWithURLString(url("/slow"));
  NotificationCounter notifications(fetcher);
  auto outcome = std::make_shared<Outcome>();
  fetcher->beginFetchWithCompletionHandler(fetchertest::recordInto(outcome));
  EXPECT_TRUE(fetcher->isFetching());
  // A zero timeout only polls, and reports not finished while the request is in flight.
  EXPECT_FALSE(fetcher->waitForCompletionWithTimeout(0));
  fetcher->stopFetching();
  EXPECT_FALSE(fetcher->isFetching());
  // Waits well past the server's delay, so a late response would have had time to call back.
  EXPECT_FALSE(platform::runMainLoopUntil([&] { return outcome->calls > 0; }, 0.8));
  EXPECT_EQ(notifications.counts[kNFKSessionFetcherCompletionInvokedNotification], 0);
  // A stop by the caller still posts the stopped notification once, though no completion follows.
  EXPECT_EQ(notifications.counts[kNFKSessionFetcherStoppedNotification], 1);
}

TEST_F(FetcherTest, FailToBeginCodes) {
  // A fetcher with no request fails to begin with download-failed, and the failing URL reads as a
  // placeholder text.
  auto noURL = fetch(NFKSessionFetcher::fetcherWithRequest(std::nullopt));
  ASSERT_TRUE(noURL->error);
  EXPECT_EQ(noURL->error->code(), NFKSessionFetcherErrorDownloadFailed);
  EXPECT_EQ(noURL->error->failingURLString(), "(missing URL)");

  // A session that makes no more tasks.
  auto closed = platform::UrlSession::make(platform::UrlSessionConfiguration::ephemeralSessionConfiguration(),
                                           std::make_shared<platform::UrlSessionDelegate>(),
                                           platform::DispatchQueue::main());
  // Invalidated before use, so asking it for a task fails, which the fetcher reports as
  // task-creation-failed.
  closed->finishTasksAndInvalidate();
  auto noTask = NFKSessionFetcher::fetcherWithURLString(url("/slow"));
  noTask->setSession(closed);
  auto failed = fetch(noTask);
  ASSERT_TRUE(failed->error);
  EXPECT_EQ(failed->error->code(), NFKSessionFetcherErrorTaskCreationFailed);

  // Registered only now; the invalidated session never reached the server.
  server_->on("GET", "/slow", respond::after(200, respond::with(200, "late")));
  auto fetcher = NFKSessionFetcher::fetcherWithURLString(url("/slow"));
  auto first = std::make_shared<Outcome>();
  fetcher->beginFetchWithCompletionHandler(fetchertest::recordInto(first));
  // Beginning a fetcher that is already fetching fails the second call with download-failed.
  auto second = fetch(fetcher);
  ASSERT_TRUE(second->error);
  EXPECT_EQ(second->error->code(), NFKSessionFetcherErrorDownloadFailed);
  // Expects, for 0.5 s, no completion from the first fetch and no second call of the failed one.
  EXPECT_FALSE(platform::runMainLoopUntil([&] { return first->calls > 0 || second->calls > 1; }, 0.5));
}

// A failure to begin queues the completion at once: it holds the callback group until it has run,
// and a stop before the callback queue runs it keeps it from running at all.
TEST_F(FetcherTest, QueuedCompletionHoldsTheGroupAndIsDroppedByAStop) {
  for (bool stop : {false, true}) {
    SCOPED_TRACE(stop ? "stopped before delivery" : "delivered");
    // No request, so the begin fails and queues its download-failed completion.
    auto fetcher = NFKSessionFetcher::fetcherWithRequest(std::nullopt);
    NotificationCounter notifications(fetcher);
    auto outcome = std::make_shared<Outcome>();
    fetcher->beginFetchWithCompletionHandler(fetchertest::recordInto(outcome));
    // Still uncalled after begin returns: the completion is queued, not run inside begin.
    EXPECT_EQ(outcome->calls, 0);
    // The queued completion holds the group, so a non-blocking wait fails.
    EXPECT_FALSE(fetcher->callbackGroup()->wait(0));
    if (stop) fetcher->stopFetching();
    // In both branches the group empties: a stop drops the queued completion and still releases
    // its hold.
    EXPECT_TRUE(platform::runMainLoopUntil([&] { return fetcher->callbackGroup()->wait(0); }, 5));
    // A brief extra run of the loop, so a completion arriving after the group emptied would still
    // be counted.
    platform::runMainLoopUntil([] { return false; }, 0.05);
    EXPECT_EQ(outcome->calls, stop ? 0 : 1);
    EXPECT_EQ(notifications.counts[kNFKSessionFetcherCompletionInvokedNotification], stop ? 0 : 1);
    if (!stop) {
      ASSERT_TRUE(outcome->error);
      EXPECT_EQ(outcome->error->code(), NFKSessionFetcherErrorDownloadFailed);
    }
  }
}

TEST_F(FetcherTest, BodyTurnsAGetIntoAPost) {
  // "*" answers any method and echoes the request, so the server's record shows what was sent.
  server_->on("*", "/echo", respond::echo());
  for (bool overrideHeader : {false, true}) {
    SCOPED_TRACE(overrideHeader);
    UrlRequest request(parseUrl(this->url("/echo")));
    // Arguments go value first, then header name; here the override header names GET.
    if (overrideHeader) request.setValueForHttpHeaderField("GET", "X-HTTP-Method-Override");
    auto fetcher = NFKSessionFetcher::fetcherWithRequest(request);
    fetcher->setBodyData(std::make_shared<const platform::Bytes>(platform::bytesFromString("body")));
    auto outcome = fetch(fetcher);
    ASSERT_FALSE(outcome->error);
    auto seen = server_->requests().back();
    // A body makes the method POST even when the override header names GET.
    EXPECT_EQ(seen.method, "POST");
    EXPECT_EQ(seen.body, "body");
    // The override header passes through untouched when set and is never added when not.
    EXPECT_EQ(seen.header("X-HTTP-Method-Override"), overrideHeader ? "GET" : "");
  }
}

TEST_F(FetcherTest, RedirectToAnotherHostArrivesWithoutTheBearerToken) {
  // "localhost" and "127.0.0.1" are two origins of the same loopback server.
  server_->on("POST", "/start", respond::redirect(302, url("/landing", "127.0.0.1")));
  // A 307 with a relative location, so the redirect stays on the same origin.
  server_->on("POST", "/same", respond::redirect(307, "/landing"));
  server_->on("POST", "/landing", respond::echo());
  // One authoriser for both rounds; the assertions expect it to sign with first-token.
  auto authorizer = std::make_shared<TestAuthorizer>();
  for (std::string path : {"/start", "/same"}) {
    SCOPED_TRACE(path);
    UrlRequest request(parseUrl(this->url(path)));
    request.setHttpMethod("POST");
    request.setHttpBody(platform::bytesFromString("note"));
    // A cookie set by hand, to see whether it follows the redirect.
    request.setValueForHttpHeaderField("sid=1", "Cookie");
    auto fetcher = NFKSessionFetcher::fetcherWithRequest(request);
    fetcher->setAuthorizer(authorizer);
    auto outcome = fetch(fetcher);
    ASSERT_FALSE(outcome->error) << outcome->error->description();
    auto requests = server_->requests();
    ASSERT_GE(requests.size(), 2u);
    // The last two server records are this round's first request and its landing, since the rounds
    // share one server.
    auto first = requests[requests.size() - 2];
    auto landing = requests.back();
    EXPECT_EQ(first.header("Authorization"), "Bearer first-token");
    EXPECT_EQ(landing.path, "/landing");
    // The landing keeps POST and its body for the 302 as well as for the 307.
    EXPECT_EQ(landing.method, "POST");
    EXPECT_EQ(landing.body, "note");
    bool crossOrigin = path == "/start";
    // The cross-origin 302 drops both Authorization and Cookie; the same-origin 307 keeps both.
    EXPECT_EQ(landing.hasHeader("Authorization"), !crossOrigin);
    EXPECT_EQ(landing.hasHeader("Cookie"), !crossOrigin);
    // redirectedFromURL holds the URL the fetch started at, not the landing.
    EXPECT_EQ(fetcher->redirectedFromURL()->absoluteString(), this->url(path));
  }
}

// An authoriser that answers on a later turn of the main loop, as one refreshing a token does.
class DeferringAuthorizer : public TestAuthorizer {
 public:
  // Counts the call and sets the bearer header at once, then posts the answer to a later
  // main-queue turn; the posted lambda holds the authoriser through shared_from_this, so it
  // outlives this call.
  void authorizeRequest(platform::UrlRequest request, DidFinishHandler didFinish) override {
    ++authorizations;
    request.setValueForHttpHeaderField("Bearer " + token, "Authorization");
    platform::DispatchQueue::main()->async(
        [self = shared_from_this(), request = std::move(request), didFinish = std::move(didFinish)]() mutable {
          // No error is passed, so the fetch goes on with the signed request.
          didFinish(self, std::move(request), std::nullopt);
        });
  }
};

TEST_F(FetcherTest, AFetcherTheCallerDroppedStillCompletesAfterItsAuthoriserAnswers) {
  server_->on("GET", "/data", respond::echo());
  auto outcome = std::make_shared<Outcome>();
  // Weak, so it watches the fetcher without keeping it alive.
  std::weak_ptr<NFKSessionFetcher> watch;
  {
    auto fetcher = NFKSessionFetcher::fetcherWithURLString(url("/data"));
    fetcher->setAuthorizer(std::make_shared<DeferringAuthorizer>());
    fetcher->beginFetchWithCompletionHandler(recordInto(outcome));
    // The test's only strong reference ends with this scope, before the authoriser has answered.
    watch = fetcher;
  }
  // Up to twenty seconds for the completion, which runs although no caller holds the fetcher.
  ASSERT_TRUE(waitFor(outcome, 20)) << "the dropped fetcher never called back";
  EXPECT_EQ(outcome->calls, 1);
  EXPECT_FALSE(outcome->error) << outcome->error->description();
  ASSERT_FALSE(server_->requests().empty());
  EXPECT_EQ(server_->requests().back().header("Authorization"), "Bearer first-token");
  // Once it has called back, nothing keeps the fetcher alive.
  platform::runMainLoopUntil([&] { return watch.expired(); }, 5);
  EXPECT_TRUE(watch.expired());
}

TEST_F(FetcherTest, RedirectKeepsHttpsAndTheCallerMayRefuseIt) {
  // A redirect to http on the same port is followed over https.
  server_->on("GET", "/down", respond::redirect(301, "http://localhost:" + std::to_string(server_->port()) + "/target"));
  server_->on("GET", "/target", respond::with(200, "target"));
  auto outcome = fetch(NFKSessionFetcher::fetcherWithURLString(url("/down")));
  EXPECT_FALSE(outcome->error);
  EXPECT_EQ(outcome->body(), "target");

  auto fetcher = NFKSessionFetcher::fetcherWithURLString(url("/down"));
  int asked = 0;
  // Called once per redirect with the response and the proposed request; the answer decides
  // whether to follow.
  fetcher->setWillRedirectBlock([&](auto response, UrlRequest, NFKSessionFetcherWillRedirectResponse answer) {
    ++asked;
    EXPECT_EQ(response->statusCode(), 301);
    // Answering with no request refuses the redirect.
    answer(std::nullopt);
  });
  auto refused = fetch(fetcher);
  EXPECT_EQ(asked, 1);
  ASSERT_TRUE(refused->error);
  // A refused redirect ends the fetch with an error coded by the redirect's status, 301.
  EXPECT_EQ(refused->error->code(), 301);
}

TEST_F(FetcherTest, ServiceUnavailableWithRetryAfterIsRetriedOnceThenSucceeds) {
  // First a 503 naming a one-second Retry-After, then a 200 for the retry.
  server_->on("GET", "/busy", respond::sequence({respond::with(503, "busy", {{"Retry-After", "1"}}),
                                                 respond::with(200, "ready")}));
  auto fetcher = NFKSessionFetcher::fetcherWithURLString(url("/busy"));
  fetcher->setRetryEnabled(true);
  NotificationCounter notifications(fetcher);
  std::optional<double> interval;
  // Called when a retry is possible, with the server's suggestion; nextRetryInterval is read here,
  // while the retry is pending.
  fetcher->setRetryBlock([&](bool suggested, std::optional<platform::Error> error, NFKSessionFetcherRetryResponse answer) {
    interval = fetcher->nextRetryInterval();
    EXPECT_TRUE(suggested);
    EXPECT_EQ(error->code(), 503);
    // Accepting the suggestion lets the retry run.
    answer(suggested);
  });
  auto outcome = fetch(fetcher);
  EXPECT_FALSE(outcome->error);
  EXPECT_EQ(outcome->body(), "ready");
  EXPECT_EQ(fetcher->retryCount(), 1u);
  // The delay comes from Retry-After, one second, rather than the fetcher's back-off.
  EXPECT_EQ(interval, 1.0);
  EXPECT_EQ(server_->requestCount(), 2u);
  EXPECT_EQ(notifications.counts[kNFKSessionFetcherRetryDelayStartedNotification], 1);
  // Started twice, once for the first request and once for the retry, with one retry delay
  // between.
  EXPECT_EQ(notifications.counts[kNFKSessionFetcherStartedNotification], 2);
}

TEST_F(FetcherTest, RetryDecisions) {
  server_->on("GET", "/503", respond::with(503, "busy"));
  server_->on("GET", "/500", respond::with(500, "broken"));
  // A 429 whose Retry-After of 0 still gets no retry, as the cases below expect.
  server_->on("GET", "/429", respond::with(429, "slow down", {{"Retry-After", "0"}}));
  struct Case {
    std::string path;
    bool retryEnabled;
    std::uint64_t expectedRetries;
  };
  // Back-off from 0.02 s doubling up to 0.1 s: 0.02, 0.04, 0.08, then the next would reach the
  // maximum, so three retries. The clock stands still, so the cap of three times the maximum since
  // the first request never cuts the count short on a slow machine.
  ManualClockScope clock;
  // A 503 with retries off, a 500 and a 429 with retries on, none retried; then a 503 with retries
  // on, retried three times.
  std::vector<Case> cases = {{"/503", false, 0}, {"/500", true, 0}, {"/429", true, 0}, {"/503", true, 3}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path + (c.retryEnabled ? " retry on" : " retry off"));
    auto fetcher = NFKSessionFetcher::fetcherWithURLString(url(c.path));
    fetcher->setRetryEnabled(c.retryEnabled);
    fetcher->setMinRetryInterval(0.02);
    fetcher->setMaxRetryInterval(0.1);
    auto outcome = fetch(fetcher);
    ASSERT_TRUE(outcome->error);
    EXPECT_EQ(outcome->error->domain(), kNFKSessionFetcherStatusDomain);
    EXPECT_EQ(fetcher->retryCount(), c.expectedRetries);
    // The retry count is in the error's user info only when at least one retry was made.
    auto* retries = platform::infoValue<std::uint64_t>(outcome->error->userInfo(), kNFKSessionFetcherNumberOfRetriesDoneKey);
    if (c.expectedRetries > 0) {
      ASSERT_TRUE(retries);
      EXPECT_EQ(*retries, c.expectedRetries);
      // Elapsed time with retries is reported alongside the retry count.
      EXPECT_TRUE(platform::infoValue<double>(outcome->error->userInfo(), kNFKSessionFetcherElapsedIntervalWithRetriesKey));
    } else {
      EXPECT_FALSE(retries);
    }
  }
}

TEST_F(FetcherTest, RetriesAreCappedInTimeOnTheInjectedClock) {
  // A fixed start for a clock that moves only when advanced; setCurrentClock makes the fetcher
  // read it.
  auto clock = std::make_shared<platform::ManualClock>(platform::Date::fromSecondsSince1970(1700000000));
  platform::setCurrentClock(clock);
  // A date ten seconds ahead of the injected clock.
  server_->on("GET", "/later", respond::with(503, "busy", {{"Retry-After", "Tue, 14 Nov 2023 22:13:30 GMT"}}));
  auto fetcher = NFKSessionFetcher::fetcherWithURLString(url("/later"));
  fetcher->setRetryEnabled(true);
  fetcher->setMinRetryInterval(0.01);
  fetcher->setMaxRetryInterval(30);
  int decisions = 0;
  fetcher->setRetryBlock([&](bool suggested, std::optional<platform::Error>, NFKSessionFetcherRetryResponse answer) {
    ++decisions;
    // Retry-After as a date: the date minus the clock's unmoved now gives exactly 10 s.
    EXPECT_DOUBLE_EQ(fetcher->nextRetryInterval(), 10.0);
    // Past three times the maximum since the first request: the next failure is final.
    clock->advance(200);
    fetcher->setMinRetryInterval(0.01);
    // Declining ends the fetch, so the retry block runs once and the 503 is final.
    answer(false);
    (void)suggested;
  });
  auto outcome = fetch(fetcher);
  // Restored before the assertions, so a failing ASSERT cannot return early and leave the injected
  // clock for later tests.
  platform::setCurrentClock(nullptr);
  EXPECT_EQ(decisions, 1);
  ASSERT_TRUE(outcome->error);
  EXPECT_EQ(outcome->error->code(), 503);
}

TEST_F(FetcherTest, RetryAfterDoesNotRetryForever) {
  server_->on("GET", "/always", respond::with(503, "busy", {{"Retry-After", "0"}}));
  auto fetcher = NFKSessionFetcher::fetcherWithURLString(url("/always"));
  fetcher->setRetryEnabled(true);
  fetcher->setMinRetryInterval(0.001);
  fetcher->setMaxRetryInterval(60);
  // Thirty seconds for the whole run of retries.
  auto outcome = fetch(fetcher, 30);
  ASSERT_TRUE(outcome->error);
  // Every answer offers another retry after 0 s, yet the fetcher stops at ten: the first request
  // plus ten retries makes eleven requests.
  EXPECT_EQ(fetcher->retryCount(), 10u);
  EXPECT_EQ(server_->requestCount(), 11u);
}

TEST_F(FetcherTest, Unauthorized401IsRetriedOnceWithARefreshedToken) {
  // A raw handler: only a request signed with the refreshed token gets 200, any other gets 401.
  server_->on("GET", "/me", [](const httplib::Request& request, httplib::Response& response) {
    bool fresh = request.get_header_value("Authorization") == "Bearer second-token";
    response.status = fresh ? 200 : 401;
    response.set_content(fresh ? "me" : "expired", "text/plain");
  });
  auto authorizer = std::make_shared<TestAuthorizer>();
  // Offers a refresh, and the refreshed token is the one the handler accepts.
  authorizer->offersRefresh = true;
  authorizer->nextToken = "second-token";
  auto fetcher = NFKSessionFetcher::fetcherWithURLString(url("/me"));
  fetcher->setAuthorizer(authorizer);
  auto outcome = fetch(fetcher);
  EXPECT_FALSE(outcome->error);
  EXPECT_EQ(outcome->body(), "me");
  // A 401 with the first token, then 200 with the refreshed one: two requests and two
  // authorisations.
  EXPECT_EQ(server_->requestCount(), 2u);
  EXPECT_EQ(authorizer->authorizations, 2);

  // A second 401 is final.
  authorizer->nextToken = "third-token";
  server_->on("GET", "/never", respond::with(401, "no"));
  auto again = NFKSessionFetcher::fetcherWithURLString(url("/never"));
  again->setAuthorizer(authorizer);
  auto denied = fetch(again);
  ASSERT_TRUE(denied->error);
  EXPECT_EQ(denied->error->code(), 401);
  // Two more requests: the first and its one refreshed retry; the second 401 ends the fetch.
  EXPECT_EQ(server_->requestCount(), 4u);
}

TEST_F(FetcherTest, BasicChallengesUseTheCredentialAndGiveUpAfterThreeFailures) {
  // Basic authentication for realm notes, wrapping a plain 200.
  server_->on("GET", "/private", respond::basicAuth("ann", "pw", "notes", respond::with(200, "private")));
  auto fetcher = NFKSessionFetcher::fetcherWithURLString(url("/private"));
  fetcher->setCredential(platform::UrlCredential::withUser("ann", "pw"));
  auto outcome = fetch(fetcher);
  EXPECT_FALSE(outcome->error);
  EXPECT_EQ(outcome->body(), "private");

  auto before = server_->requestCount();
  auto wrong = NFKSessionFetcher::fetcherWithURLString(url("/private"));
  wrong->setCredential(platform::UrlCredential::withUser("ann", "nope"));
  auto refused = fetch(wrong);
  ASSERT_TRUE(refused->error);
  EXPECT_EQ(refused->error->domain(), platform::kURLErrorDomain);
  // Giving up on a wrong credential reaches the caller as a cancellation in the URL error domain.
  EXPECT_EQ(refused->error->code(), platform::url_error::kCancelled);
  EXPECT_EQ(server_->requestCount() - before, 4u);  // the first try and three answers
}

TEST_F(FetcherTest, FiftyMegabytesArriveIntactWithBoundedMemory) {
  // 50 MiB, that is 52,428,800 bytes.
  constexpr std::size_t kLength = 50u << 20;
  // Sent in 16 KiB chunks, so the body is built from thousands of appends.
  server_->on("GET", "/large", respond::largeBody(kLength, 16 << 10));
  rusage before{};
  getrusage(RUSAGE_SELF, &before);
  auto fetcher = NFKSessionFetcher::fetcherWithURLString(url("/large"));
  auto outcome = fetch(fetcher, 60);
  ASSERT_FALSE(outcome->error);
  ASSERT_TRUE(outcome->data);
  ASSERT_EQ(outcome->data->size(), kLength);
  const auto& bytes = *outcome->data;
  // Every byte is compared with the server's pattern; FAIL returns at the first mismatch, so a
  // broken body reports one line.
  for (std::size_t i = 0; i < kLength; ++i)
    if (bytes[i] != testserver::patternByte(i)) FAIL() << "byte " << i << " differs";
  EXPECT_EQ(fetcher->downloadedLength(), static_cast<std::int64_t>(kLength));
#if !VELL_UNDER_ADDRESS_SANITIZER
  rusage after{};
  // With ru_maxrss in kilobytes, as on Linux, the bound below is 4 × 51,200 = 204,800 KB of peak
  // growth, four body sizes.
  getrusage(RUSAGE_SELF, &after);
  // The body in one buffer, its growth and the server's copies; not a copy per chunk.
  EXPECT_LT(after.ru_maxrss - before.ru_maxrss, 4 * static_cast<long>(kLength / 1024));
#endif
}

// A finished download moved to another file system is copied beside its destination; when that
// copy fails, the fetch fails with the copy's error, not with the cross-device rename's.
TEST_F(FetcherTest, AFailedMoveOfADownloadReportsTheStepThatFailed) {
  // Chosen as a likely second file system; the test skips where it is not one.
  const std::filesystem::path other = "/dev/shm";
  struct stat temporaryStat {}, otherStat {};
  // Only when the temporary directory and the other folder are on different devices does the
  // finished download's rename cross file systems.
  if (::stat(std::filesystem::temp_directory_path().c_str(), &temporaryStat) != 0 ||
      ::stat(other.c_str(), &otherStat) != 0 || temporaryStat.st_dev == otherStat.st_dev)
    GTEST_SKIP() << "needs a second file system at " << other;
  auto folder = other / ("vell-move-" + std::to_string(::getpid()));
  auto destination = folder / "note.txt";
  // A non-empty directory at the .download path beside the destination.
  std::filesystem::create_directories(folder / "note.txt.download" / "occupied");  // the copy cannot go there
  server_->on("GET", "/file", respond::with(200, "new contents"));
  auto fetcher = NFKSessionFetcher::fetcherWithURLString(url("/file"));
  fetcher->setDestinationFileURL(Url::fileUrl(destination));
  auto outcome = fetch(fetcher);
  ASSERT_TRUE(outcome->error);
  EXPECT_EQ(outcome->error->domain(), platform::kPosixErrorDomain);
  // Neither EXDEV, the rename's error, nor zero, so the error reported is the failed copy's.
  EXPECT_NE(outcome->error->code(), EXDEV);
  EXPECT_NE(outcome->error->code(), 0);
  // Nothing appears at the destination after the failed copy.
  EXPECT_FALSE(std::filesystem::exists(destination));
  std::filesystem::remove_all(folder);
}

TEST_F(FetcherTest, DownloadToAFileReplacesTheOldFileOnlyOnSuccess) {
  server_->on("GET", "/file", respond::with(200, "new contents"));
  server_->on("GET", "/gone", respond::with(404, "gone"));
  auto folder = std::filesystem::temp_directory_path() / ("vell-fetch-" + std::to_string(::getpid()));
  // The sub folder does not exist yet; the successful fetch has to create it for the file to be
  // read back.
  auto destination = folder / "sub" / "note.txt";
  auto fetcher = NFKSessionFetcher::fetcherWithURLString(url("/file"));
  fetcher->setDestinationFileURL(Url::fileUrl(destination));
  std::vector<std::int64_t> progress;
  // Records the expected total from each progress call, to show progress is reported for file
  // downloads.
  fetcher->setDownloadProgressBlock([&](std::int64_t, std::int64_t total, std::int64_t) { progress.push_back(total); });
  auto outcome = fetch(fetcher);
  EXPECT_FALSE(outcome->error);
  // A download to a file hands no data to the completion.
  EXPECT_FALSE(outcome->data);
  std::ifstream in(destination);
  std::string contents((std::istreambuf_iterator<char>(in)), {});
  EXPECT_EQ(contents, "new contents");
  EXPECT_FALSE(progress.empty());

  auto failed = NFKSessionFetcher::fetcherWithURLString(url("/gone"));
  failed->setDestinationFileURL(Url::fileUrl(destination));
  auto missing = fetch(failed);
  ASSERT_TRUE(missing->error);
  EXPECT_EQ(missing->error->code(), 404);
  std::ifstream again(destination);
  std::string kept((std::istreambuf_iterator<char>(again)), {});
  // The 404 left the earlier file as it was.
  EXPECT_EQ(kept, "new contents");
  std::filesystem::remove_all(folder);
}

// A hostile server's body never ends: the fetch stops at its bound and fails, in memory (the
// default bound) and to a file, where the previous file stays as it was.
TEST_F(FetcherTest, AnEndlessBodyFailsAtTheDownloadBound) {
  server_->on("GET", "/endless", respond::endless("application/octet-stream"));
  auto inMemory = NFKSessionFetcher::fetcherWithURLString(url("/endless"));
  // A new fetcher starts with the default bound, which is what limits the first fetch.
  EXPECT_EQ(inMemory->maximumDownloadSize(), kNFKSessionFetcherDefaultMaximumDownloadSize);
  auto outcome = fetch(inMemory, 60);
  ASSERT_EQ(outcome->calls, 1);
  ASSERT_TRUE(outcome->error);
  EXPECT_EQ(outcome->error->domain(), platform::kURLErrorDomain);
  EXPECT_EQ(outcome->error->code(), platform::url_error::kDataLengthExceedsMaximum);
  // Either no data or empty data; partial bytes of the endless body are never handed over.
  EXPECT_FALSE(outcome->data && !outcome->data->empty());
  // The length reads 0 after the failure, not the count received before the bound was hit.
  EXPECT_EQ(inMemory->downloadedLength(), 0);

  auto folder = std::filesystem::temp_directory_path() / ("vell-endless-" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  auto destination = folder / "media.bin";
  { std::ofstream(destination) << "previous"; }
  auto toFile = NFKSessionFetcher::fetcherWithURLString(url("/endless"));
  toFile->setDestinationFileURL(Url::fileUrl(destination));
  // A 1 MiB bound, so the file download fails quickly.
  toFile->setMaximumDownloadSize(1 << 20);
  auto written = fetch(toFile, 60);
  ASSERT_TRUE(written->error);
  EXPECT_EQ(written->error->code(), platform::url_error::kDataLengthExceedsMaximum);
  std::ifstream in(destination);
  // The old contents survive the failed download.
  EXPECT_EQ(std::string((std::istreambuf_iterator<char>(in)), {}), "previous");
  std::filesystem::remove_all(folder);
}

TEST_F(FetcherTest, BodiesTakenWhileChunksArriveStayIntact) {
  constexpr std::size_t kLength = 200000;
  // 200,000 bytes in 1000-byte chunks, so the progress block runs many times during the fetch.
  server_->on("GET", "/chunks", respond::largeBody(kLength, 1000));
  auto fetcher = NFKSessionFetcher::fetcherWithURLString(url("/chunks"));
  std::vector<NFKData> snapshots;
  std::vector<std::size_t> sizesWhenTaken;
  std::vector<std::int64_t> totals;
  fetcher->setReceivedProgressBlock([&](std::int64_t, std::int64_t total) {
    totals.push_back(total);
    // Takes the body so far from inside the progress callback and records its size at that moment.
    snapshots.push_back(fetcher->downloadedData());
    sizesWhenTaken.push_back(snapshots.back() ? snapshots.back()->size() : 0);
  });
  auto outcome = fetch(fetcher);
  ASSERT_FALSE(outcome->error);
  ASSERT_TRUE(outcome->data);
  EXPECT_EQ(outcome->data->size(), kLength);
  EXPECT_EQ(fetcher->downloadedLength(), static_cast<std::int64_t>(kLength));
  ASSERT_FALSE(totals.empty());
  EXPECT_EQ(totals.back(), static_cast<std::int64_t>(kLength));
  // Every body a caller took is the start of the response as long as it was then, never written
  // into by the later chunks.
  for (std::size_t k = 0; k < snapshots.size(); ++k) {
    const auto& snapshot = snapshots[k];
    ASSERT_TRUE(snapshot);
    // The snapshot still has the size it had when taken, so later chunks did not grow it.
    ASSERT_EQ(snapshot->size(), sizesWhenTaken[k]) << "snapshot " << k;
    for (std::size_t i = 0; i < snapshot->size(); ++i)
      ASSERT_EQ((*snapshot)[i], testserver::patternByte(i)) << "byte " << i;
  }
}

TEST_F(FetcherTest, EmptyBodyCompletesWithEmptyData) {
  server_->on("GET", "/empty", respond::with(200, ""));
  auto fetcher = NFKSessionFetcher::fetcherWithURLString(url("/empty"));
  auto outcome = fetch(fetcher);
  EXPECT_FALSE(outcome->error);
  // Data is present but empty, which tells an empty body apart from no body.
  ASSERT_TRUE(outcome->data);
  EXPECT_TRUE(outcome->data->empty());
  EXPECT_EQ(fetcher->downloadedLength(), 0);
}

TEST_F(FetcherTest, AccumulateDataBlockTakesTheChunks) {
  server_->on("GET", "/chunks", respond::largeBody(200000, 1000));
  auto fetcher = NFKSessionFetcher::fetcherWithURLString(url("/chunks"));
  std::size_t total = 0;
  // Each chunk is counted as it arrives, with a null chunk counted as zero bytes.
  fetcher->setAccumulateDataBlock([&](NFKData chunk) { total += chunk ? chunk->size() : 0; });
  auto outcome = fetch(fetcher);
  EXPECT_FALSE(outcome->error);
  // With an accumulate block set, the completion gets no data; the chunks went to the block.
  EXPECT_FALSE(outcome->data);
  // All 200,000 bytes passed through the block.
  EXPECT_EQ(total, 200000u);
}

TEST_F(FetcherTest, DefaultMaximumRetryIntervalDependsOnTheMethod) {
  server_->on("*", "/m", respond::with(200, ""));
  // HEAD and GET get 60 s by default, PUT 600 s.
  for (auto [method, expected] : {std::pair<std::string, double>{"HEAD", 60.0}, {"PUT", 600.0}, {"GET", 60.0}}) {
    UrlRequest request(parseUrl(this->url("/m")));
    request.setHttpMethod(method);
    auto fetcher = NFKSessionFetcher::fetcherWithRequest(request);
    fetcher->setRetryEnabled(true);
    // -1 means unset; the method's default is filled in when the fetch runs.
    EXPECT_EQ(fetcher->maxRetryInterval(), -1.0);
    fetch(fetcher);
    EXPECT_EQ(fetcher->maxRetryInterval(), expected) << method;
  }
  auto fetcher = NFKSessionFetcher::fetcherWithURLString(url("/m"));
  // Setting 0 reads back as unset, -1.
  fetcher->setMaxRetryInterval(0);
  EXPECT_EQ(fetcher->maxRetryInterval(), -1.0);
  // A minimum of 0 is replaced by a random value from 1 up to, but not including, 2 seconds.
  fetcher->setMinRetryInterval(0);
  EXPECT_GE(fetcher->minRetryInterval(), 1.0);
  EXPECT_LT(fetcher->minRetryInterval(), 2.0);

  // A new fetcher's random minimum, drawn when first needed, is kept once drawn.
  for (bool retryEnabled : {false, true}) {
    auto fresh = NFKSessionFetcher::fetcherWithURLString(url("/m"));
    fresh->setRetryEnabled(retryEnabled);
    // The first read draws the random minimum, with retries on or off.
    double drawn = fresh->nextRetryInterval();
    EXPECT_GE(drawn, 1.0);
    EXPECT_LT(drawn, 2.0);
    EXPECT_EQ(fresh->minRetryInterval(), drawn);
    // Read twice to show the drawn value is kept, not drawn again.
    EXPECT_EQ(fresh->minRetryInterval(), drawn);
  }
}

}  // namespace

namespace {

// Properties a plain fetch never sets read as their defaults, also once another one was set.
TEST(FetcherProperties, UnsetPropertiesReadAsDefaultsBeforeAndAfterOthersAreSet) {
  // commentSet skips the comment check once a comment has been set; every other property is still
  // expected at its default.
  auto expectDefaults = [](const NFKSessionFetcher& fetcher, bool commentSet) {
    if (!commentSet) {
      // An unset comment reads as this placeholder text rather than empty.
      EXPECT_EQ(fetcher.comment(), "(No fetcher comment set)");
    }
    EXPECT_FALSE(fetcher.sessionIdentifier());
    EXPECT_FALSE(fetcher.taskDescription());
    EXPECT_FALSE(fetcher.destinationFileURL());
    EXPECT_FALSE(fetcher.bodyFileURL());
    EXPECT_FALSE(fetcher.configuration());
    EXPECT_FALSE(fetcher.retryBlock());
    EXPECT_FALSE(fetcher.testBlock());
    EXPECT_FALSE(fetcher.credential());
    EXPECT_FALSE(fetcher.properties());
    EXPECT_FALSE(fetcher.userData().has_value());
    EXPECT_EQ(fetcher.maxRetryInterval(), -1.0);
    EXPECT_EQ(fetcher.retryCount(), 0u);
    EXPECT_FALSE(fetcher.retryTimer());
  };
  auto fetcher = NFKSessionFetcher::fetcherWithURL(*Url::parse("https://example.com/a"));
  expectDefaults(*fetcher, false);
  fetcher->setComment("note");
  expectDefaults(*fetcher, true);
  EXPECT_EQ(fetcher->comment(), "note");
  // Arguments go value first, then key; the value comes back as a std::any.
  fetcher->setProperty(std::string("v"), "k");
  EXPECT_EQ(std::any_cast<std::string>(fetcher->propertyForKey("k")), "v");
  fetcher->releaseCallbacks();  // clears callbacks only
  EXPECT_EQ(fetcher->comment(), "note");
  // The property survives releaseCallbacks along with the comment.
  EXPECT_TRUE(fetcher->propertyForKey("k").has_value());

  // Made with an explicit configuration, which configuration() then reports; the comment is still
  // the placeholder.
  auto configured = NFKSessionFetcher::make(UrlRequest(*Url::parse("https://example.com/b")),
                                            platform::UrlSessionConfiguration::ephemeralSessionConfiguration());
  EXPECT_TRUE(configured->configuration());
  EXPECT_EQ(configured->comment(), "(No fetcher comment set)");
}

}  // namespace
