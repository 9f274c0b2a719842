// The request authoriser against the stand-in account provider: one token fetch for every waiting
// request, the schemes it stamps, failures and their notifications, refresh and cancellation.
#include <gtest/gtest.h>

#include <thread>

#include "SSOAuth/SSOAuthorization.h"
#include "SSOAuth/SSOError.h"
#include "SSOAuth/tests/SSOTestSupport.h"
#include "fetcher/NFKOAuth2Authentication.h"
#include "fetcher/NFKSessionFetcher.h"
#include "platform/base/notification_center.h"
#include "platform/base/process_info.h"

namespace {

using accountprovider::CannedFailure;
using std::optional;
using std::string;

using ssotest::kNotesScope;

// The parse result is dereferenced without a check, so only well-formed literal URLs may be
// passed.
platform::UrlRequest requestFor(const string& url) { return platform::UrlRequest(*platform::Url::parse(url)); }

// The token notifications one authoriser posts.
class TokenNotifications {
 public:
  // Observes the refreshed and refresh-failed notifications from `sender` only, so posts by any
  // other authoriser are not counted.
  explicit TokenNotifications(const void* sender) {
    auto& center = platform::NotificationCenter::defaultCenter();
    for (const char* name : {kSSOAuthAccessTokenRefreshed, kSSOAuthAccessTokenRefreshFailed}) {
      // The observer captures this, which is why the destructor must remove every token before the
      // object goes away.
      tokens_.push_back(center.addObserver(name, sender, nullptr, [this](const platform::Notification& note) {
        std::lock_guard lock(mutex_);
        seen_.push_back(note);
      }));
    }
  }
  ~TokenNotifications() {
    for (const auto& token : tokens_) platform::NotificationCenter::defaultCenter().removeObserver(token);
  }
  // Returns a copy taken under the lock, so the caller can inspect it while further notifications
  // may still be appended.
  std::vector<platform::Notification> seen() {
    std::lock_guard lock(mutex_);
    return seen_;
  }

 private:
  std::mutex mutex_;
  std::vector<platform::Notification> seen_;
  std::vector<platform::NotificationCenter::ObserverToken> tokens_;
};

class SSOAuthorizationTest : public ssotest::ProviderTest {
 protected:
  void SetUp() override {
    ProviderTest::SetUp();
    // Each test gets a fresh authoriser over the fixture's identity, with the notes scope alone.
    authorizer_ = SSOAuthorizationImpl::make(identity_, {kNotesScope});
  }

  // Authorises `request` through the completion form and waits for its answer.
  optional<platform::Error> authorize(const std::shared_ptr<platform::UrlRequest>& request) {
    ssotest::Recorded<optional<platform::Error>> record;
    authorizer_->authorizeRequest(request, record.callback());
    // The completion must have run exactly once before its error is read.
    EXPECT_TRUE(record.wait());
    EXPECT_EQ(record.calls(), 1);
    return record.get<0>();
  }

  // Counts the requests the provider saw at its token path, which is the number of token fetches
  // the authoriser made.
  std::size_t tokenFetches() { return provider_->requestsTo(accountprovider::kIssueTokenPath).size(); }

  std::shared_ptr<SSOAuthorizationImpl> authorizer_;
};

// All hundred requests are queued before the main loop turns, so they wait on one fetch. The
// answers must list indices 0 to 99 in submission order, with each callback run once.
TEST_F(SSOAuthorizationTest, AHundredWaitingRequestsShareOneTokenFetchAndAreAnsweredOnceInOrder) {
  constexpr int kRequests = 100;
  std::vector<std::shared_ptr<platform::UrlRequest>> requests;
  std::vector<int> answers;
  std::vector<int> calls(kRequests, 0);
  for (int i = 0; i < kRequests; ++i) {
    requests.push_back(std::make_shared<platform::UrlRequest>(requestFor("https://notes.test/n/" + std::to_string(i))));
    // The index is captured by value so each callback records its own; the vectors are captured by
    // reference and outlive the loop.
    authorizer_->authorizeRequest(requests.back(), [&, i](optional<platform::Error> error) {
      EXPECT_FALSE(error);
      ++calls[i];
      answers.push_back(i);
    });
  }
  EXPECT_TRUE(authorizer_->isRequestPending());
  // Turns the main loop until every request has answered, and fails if the limit passes first.
  ASSERT_TRUE(platform::runMainLoopUntil([&] { return answers.size() == kRequests; }, 20));
  // A later turn delivers nothing twice.
  platform::runMainLoopUntil([] { return false; }, 0.05);

  EXPECT_EQ(tokenFetches(), 1u);
  for (int i = 0; i < kRequests; ++i) {
    EXPECT_EQ(calls[i], 1) << i;
    EXPECT_EQ(answers[i], i);
    // Every request carries the one fetched token as a Bearer header.
    EXPECT_EQ(requests[i]->valueForHttpHeaderField("Authorization"), "Bearer " + *authorizer_->accessToken());
  }
  // With the token held the next request is stamped at once, without a fetch.
  bool answered = false;
  authorizer_->authorizeRequest(std::make_shared<platform::UrlRequest>(requestFor("https://notes.test/more")),
                                [&](optional<platform::Error>) { answered = true; });
  // No loop turn happened after the call, so with a token held the completion must run
  // synchronously.
  EXPECT_TRUE(answered);
  EXPECT_EQ(tokenFetches(), 1u);
}

// Each case sets the all-requests opt-in, then authorises one request. Upper-case HTTPS is refused
// like http, so the scheme check is case-sensitive.
TEST_F(SSOAuthorizationTest, OnlyHttpsAndFileRequestsAreStamped) {
  struct Case {
    const char* url;
    bool authorizeAll;
    bool stamped;
  } cases[] = {
      {"https://notes.test/a", false, true},
      {"file:///tmp/a", false, true},
      {"http://notes.test/a", false, false},
      {"HTTPS://notes.test/a", false, false},
      // The opt-in reaches plain http to this machine only: a token never crosses a network in
      // the clear.
      {"http://localhost:8080/a", true, true},
      {"http://notes.test/a", true, false},
  };
  for (const auto& c : cases) {
    authorizer_->setShouldAuthorizeAllRequests(c.authorizeAll);
    auto request = std::make_shared<platform::UrlRequest>(requestFor(c.url));
    auto error = authorize(request);
    // A refused request is answered with the insecure-request error and no token, and
    // isAuthorizedRequest agrees.
    EXPECT_EQ(!error, c.stamped) << c.url;
    EXPECT_EQ(authorizer_->isAuthorizedRequest(*request), c.stamped) << c.url;
    if (!c.stamped) {
      ASSERT_TRUE(error);
      EXPECT_TRUE(error->is(kSSOErrorDomain, SSOErrorCodeInsecureRequest)) << error->description();
    }
  }
  // Refusals fetch nothing, and the stamped cases reuse the first token, so the whole table costs
  // one fetch.
  EXPECT_EQ(tokenFetches(), 1u);
}

TEST_F(SSOAuthorizationTest, AFailedFetchFailsEveryWaitingRequestAndTheNextRequestTriesAgain) {
  struct Case {
    CannedFailure failure;
    optional<string> oauthError;
  } cases[] = {{CannedFailure::InvalidGrant, "invalid_grant"}, {CannedFailure::ServerError, std::nullopt}};
  for (const auto& c : cases) {
    // A new authoriser per case, so no token or failure state carries over from the previous case.
    authorizer_ = SSOAuthorizationImpl::make(identity_, {kNotesScope});
    TokenNotifications notifications(authorizer_.get());
    // Makes the provider's token endpoint answer with this case's canned failure.
    setBehaviour([&](accountprovider::Behaviour& b) { b.issueTokenFailure = c.failure; });
    auto first = std::make_shared<platform::UrlRequest>(requestFor("https://notes.test/1"));
    auto second = std::make_shared<platform::UrlRequest>(requestFor("https://notes.test/2"));
    ssotest::Recorded<optional<platform::Error>> one, two;
    authorizer_->authorizeRequest(first, one.callback());
    authorizer_->authorizeRequest(second, two.callback());
    // Both requests were queued before the fetch failed, so both receive the error of that one
    // fetch.
    ASSERT_TRUE(one.wait() && two.wait());
    ASSERT_TRUE(one.get<0>() && two.get<0>());
    EXPECT_EQ(one.get<0>()->code(), two.get<0>()->code());
    EXPECT_FALSE(authorizer_->isAuthorizedRequest(*first));
    EXPECT_FALSE(authorizer_->accessToken());

    auto seen = notifications.seen();
    // One failed fetch posts one failure notification, not one per waiting request.
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].name, kSSOAuthAccessTokenRefreshFailed);
    EXPECT_TRUE(platform::infoValue<platform::Error>(seen[0].userInfo, kNFKOAuth2ErrorObjectKey));
    const string* oauthError = platform::infoValue<string>(seen[0].userInfo, kSSOErrorErrorMessageKey);
    // The OAuth error text is attached only when the server named one: invalid_grant carries it, a
    // plain server error does not.
    EXPECT_EQ(oauthError ? optional<string>(*oauthError) : std::nullopt, c.oauthError);

    // Once the provider is healthy again, a new request starts a new fetch instead of answering
    // with the old failure.
    setBehaviour([](accountprovider::Behaviour& b) { b.issueTokenFailure = CannedFailure::None; });
    std::size_t before = tokenFetches();
    EXPECT_FALSE(authorize(std::make_shared<platform::UrlRequest>(requestFor("https://notes.test/3"))));
    EXPECT_EQ(tokenFetches(), before + 1);
    EXPECT_EQ(notifications.seen().back().name, kSSOAuthAccessTokenRefreshed);
  }
}

TEST_F(SSOAuthorizationTest, PrimingForRefreshFetchesANewTokenAtTheNextRequest) {
  ASSERT_FALSE(authorize(std::make_shared<platform::UrlRequest>(requestFor("https://notes.test/1"))));
  auto firstToken = authorizer_->accessToken();
  // Priming answers true and marks the held token stale, so the next request fetches a second,
  // different token.
  EXPECT_EQ(authorizer_->primeForRefresh(), true);
  ASSERT_FALSE(authorize(std::make_shared<platform::UrlRequest>(requestFor("https://notes.test/2"))));
  EXPECT_EQ(tokenFetches(), 2u);
  EXPECT_NE(authorizer_->accessToken(), firstToken);
}

TEST_F(SSOAuthorizationTest, AnExpiredTokenIsFetchedAgain) {
  // A manual clock lets the test move time exactly onto the token's expiry.
  auto clock = std::make_shared<platform::ManualClock>(platform::Date::fromSecondsSince1970(1.7e9));
  platform::setCurrentClock(clock);
  ASSERT_FALSE(authorize(std::make_shared<platform::UrlRequest>(requestFor("https://notes.test/1"))));
  auto expiry = authorizer_->tokenExpirationDate();
  ASSERT_TRUE(expiry);
  // A token whose expiry is now counts as expired.
  clock->set(*expiry);
  ASSERT_FALSE(authorize(std::make_shared<platform::UrlRequest>(requestFor("https://notes.test/2"))));
  EXPECT_EQ(tokenFetches(), 2u);
  // Restores the process-wide clock so later tests see real time.
  platform::setCurrentClock(nullptr);
}

TEST_F(SSOAuthorizationTest, StoppedRequestsAreNeverAnswered) {
  auto kept = std::make_shared<platform::UrlRequest>(requestFor("https://notes.test/kept"));
  auto dropped = std::make_shared<platform::UrlRequest>(requestFor("https://notes.test/dropped"));
  ssotest::Recorded<optional<platform::Error>> keptRecord, droppedRecord;
  authorizer_->authorizeRequest(dropped, droppedRecord.callback());
  authorizer_->authorizeRequest(kept, keptRecord.callback());
  // An equal but distinct request object removes nothing.
  platform::UrlRequest equal = *dropped;
  authorizer_->stopAuthorizationForRequest(equal);
  EXPECT_TRUE(authorizer_->isAuthorizingRequest(*dropped));
  authorizer_->stopAuthorizationForRequest(*dropped);
  EXPECT_FALSE(authorizer_->isAuthorizingRequest(*dropped));
  ASSERT_TRUE(keptRecord.wait());
  // kept is answered after the fetch completes, and by then dropped's completion still has not
  // run.
  EXPECT_EQ(droppedRecord.calls(), 0);

  // Priming forces a new fetch, so the re-queued request is still pending when stopAuthorization
  // drops it.
  authorizer_->primeForRefresh();
  authorizer_->authorizeRequest(dropped, droppedRecord.callback());
  authorizer_->stopAuthorization();
  ASSERT_TRUE(platform::runMainLoopUntil([&] { return !authorizer_->isRequestPending(); }));
  // A short extra turn catches any late delivery after the pending state clears.
  platform::runMainLoopUntil([] { return false; }, 0.05);
  EXPECT_EQ(droppedRecord.calls(), 0);
}

TEST_F(SSOAuthorizationTest, AStoppedFetcherIsDequeuedAndReleasedWhileItsTokenIsFetched) {
  int keptCalls = 0, stoppedCalls = 0;
  auto kept = NFKSessionFetcher::fetcherWithURLString(provider_->url(accountprovider::kUserInfoPath));
  kept->setAuthorizer(authorizer_);
  kept->beginFetchWithCompletionHandler([&](NFKData, optional<platform::Error>) { ++keptCalls; });
  auto stopped = NFKSessionFetcher::fetcherWithURLString(provider_->url(accountprovider::kUserInfoPath));
  stopped->setAuthorizer(authorizer_);
  stopped->beginFetchWithCompletionHandler([&](NFKData, optional<platform::Error>) { ++stoppedCalls; });
  // Both fetchers are waiting on the one token the authoriser has yet to fetch.
  ASSERT_TRUE(authorizer_->isRequestPending());

  // The authoriser was handed copies; the fetchers' own requests still name them.
  ASSERT_TRUE(kept->request() && stopped->request());
  // The copy is taken before the fetcher is released, so the check after stopping touches no freed
  // object.
  const platform::UrlRequest stoppedRequest = *stopped->request();
  EXPECT_TRUE(authorizer_->isAuthorizingRequest(*kept->request()));
  EXPECT_TRUE(authorizer_->isAuthorizingRequest(stoppedRequest));

  // The weak pointer shows whether anything still owns the stopped fetcher once the test's own
  // reference is gone.
  std::weak_ptr<NFKSessionFetcher> stoppedWeak = stopped;
  stopped->stopFetching();
  stopped.reset();
  EXPECT_FALSE(authorizer_->isAuthorizingRequest(stoppedRequest));
  EXPECT_TRUE(authorizer_->isAuthorizingRequest(*kept->request()));
  EXPECT_TRUE(stoppedWeak.expired()) << "the authoriser still holds the stopped fetcher";

  ASSERT_TRUE(platform::runMainLoopUntil([&] { return keptCalls == 1; }, 20));
  // Here the wanted outcome is that the limit passes with the condition unmet: the stopped fetcher
  // never completes.
  EXPECT_FALSE(platform::runMainLoopUntil([&] { return stoppedCalls > 0; }, 0.2));
}

TEST_F(SSOAuthorizationTest, ARequestFromAnotherThreadIsAnsweredOnTheMainQueue) {
  // The flags are atomic because the completion writes them while the test thread reads them.
  std::atomic<bool> answeredOnMain{false};
  std::atomic<int> calls{0};
  std::thread worker([&] {
    authorizer_->authorizeRequest(std::make_shared<platform::UrlRequest>(requestFor("https://notes.test/1")),
                                  [&](optional<platform::Error> error) {
                                    EXPECT_FALSE(error);
                                    answeredOnMain = platform::isMainThread();
                                    ++calls;
                                  });
  });
  // The worker is joined before the loop turns, so any completion delivered to the main queue can
  // only run inside runMainLoopUntil.
  worker.join();
  ASSERT_TRUE(platform::runMainLoopUntil([&] { return calls > 0; }, 20));
  EXPECT_TRUE(answeredOnMain);
}

}  // namespace
