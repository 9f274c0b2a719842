/*
 * Exercises the OAuth2 authoriser: when it decides a refresh is due, which requests it will stamp
 * with a bearer header, how requests queued behind one refresh are released, how token answers in
 * JSON or form encoding are parsed and applied, and how the grant is persisted, reset and
 * described. Plain TEST cases drive a bare authoriser and need no network. The OAuth2Test fixture
 * supplies provider_ and the makeAuth helpers, and those tests pump the main loop with
 * runMainLoopUntil until callbacks arrive. Outcomes are captured in shared_ptr records so late
 * callbacks still write to live memory, and ManualClockScope holds time still so expiry arithmetic
 * compares to exact seconds.
 */
#include "fetcher/NFKOAuth2Authentication.h"

#include <gtest/gtest.h>

#include "fetcher/tests/OAuth2TestSupport.h"
#include "platform/base/json_value.h"
#include "platform/base/process_info.h"
#include "platform/dispatch/dispatch_queue.h"
#include "tools/testserver/loopback_server.h"

namespace {

using oauth2test::kClientID;
using oauth2test::kClientSecret;
using oauth2test::kEmail;
using oauth2test::kScope;
using oauth2test::kUserID;
using oauth2test::ManualClockScope;
using oauth2test::NotificationRecorder;
using oauth2test::OAuth2Test;
using oauth2test::parseURL;
using platform::Error;
using platform::UrlRequest;

// Returns a shared request because the authoriser stamps the very object it is handed, and the
// test then reads the header back from that same object.
std::shared_ptr<UrlRequest> requestFor(const std::string& url) {
  return std::make_shared<UrlRequest>(parseURL(url));
}

// What one authorisation handed back.
struct Authorized {
  // Counting calls, rather than keeping a flag, lets tests assert exactly one callback, or none at
  // all for stopped authorisations; error is overwritten on each call, so it holds the last one.
  int calls = 0;
  std::optional<Error> error;
};

// The handler captures the shared_ptr by value, so the record stays alive however late the
// authoriser calls back, even after the test's own local copy is gone.
NFKOAuth2AuthorizationArgs::CompletionHandler recordAuthorization(const std::shared_ptr<Authorized>& outcome) {
  return [outcome](const std::optional<Error>& error) {
    ++outcome->calls;
    outcome->error = error;
  };
}

// ---- The refresh rule

TEST(NFKOAuth2AuthenticationRefreshRule, RefreshesOnlyWhenATokenIsMissingOrWithinAMinuteOfItsExpiry) {
  // One clock scope covers the whole table, so every case's expiry is measured from the same
  // instant that shouldRefreshAccessToken sees.
  ManualClockScope clock;
  struct Case {
    const char* name;
    bool accessToken;
    bool refreshToken;
    bool code;
    bool assertion;
    std::optional<double> expiresAfter;
    bool refreshes;
  };
  // The boundary rows pin the rule: 61 and 60 seconds left keep the token, 59 refreshes, so a
  // refresh is due only when fewer than 60 seconds remain. An expired token with no refresh token,
  // code or assertion is not refreshed, and any one of those three suffices when no access token
  // is held.
  const Case cases[] = {
      {"61 s left", true, true, false, false, 61, false},
      {"60 s left", true, true, false, false, 60, false},
      {"59 s left", true, true, false, false, 59, true},
      {"no expiry", true, true, false, false, std::nullopt, true},
      {"expired, nothing to refresh with", true, false, false, false, -100, false},
      {"no token, refresh token", false, true, false, false, std::nullopt, true},
      {"no token, code", false, false, true, false, std::nullopt, true},
      {"no token, assertion", false, false, false, true, std::nullopt, true},
      {"nothing at all", false, false, false, false, std::nullopt, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto auth = NFKOAuth2Authentication::make();
    if (c.accessToken) auth->setAccessToken(std::string("access"));
    if (c.refreshToken) auth->setRefreshToken(std::string("refresh"));
    if (c.code) auth->setCode(std::string("code"));
    if (c.assertion) auth->setAssertion(std::string("assertion"));
    // A negative offset, as in the -100 row, sets an expiry already in the past.
    if (c.expiresAfter) auth->setExpirationDate(clock.now().addingSeconds(*c.expiresAfter));
    EXPECT_EQ(auth->shouldRefreshAccessToken(), c.refreshes);
  }
}

TEST(NFKOAuth2AuthenticationRefreshRule, PrimeForRefreshNeedsARefreshToken) {
  auto auth = NFKOAuth2Authentication::make();
  auth->setAccessToken(std::string("access"));
  // Without a refresh token priming is refused and the current access token is left in place.
  EXPECT_EQ(auth->primeForRefresh(), false);
  EXPECT_EQ(auth->accessToken(), "access");

  auth->setRefreshToken(std::string("refresh"));
  auth->setExpiresIn(3600);
  auth->setErrorString(std::string("invalid_request"));
  // With a refresh token, priming clears the access token, the expiry and any error string, which
  // is what makes the next shouldRefreshAccessToken call return true.
  EXPECT_EQ(auth->primeForRefresh(), true);
  EXPECT_FALSE(auth->accessToken());
  EXPECT_FALSE(auth->expirationDate());
  EXPECT_FALSE(auth->errorString());
  EXPECT_TRUE(auth->shouldRefreshAccessToken());
}

// ---- Stamping requests

TEST(NFKOAuth2AuthenticationStamping, OnlyHttpsAndFileRequestsCarryTheToken) {
  struct Case {
    const char* url;
    bool authorizeAll;
    bool stamped;
  };
  // The scheme is matched without regard to case, and file URLs are stamped like https. Plain http
  // is stamped only when all requests may be authorised and the host is localhost; ftp never is.
  const Case cases[] = {
      {"https://api.example.test/x", false, true},
      {"HTTPS://api.example.test/x", false, true},
      {"file:///tmp/x", false, true},
      {"http://api.example.test/x", false, false},
      {"http://localhost:8080/x", false, false},
      {"ftp://api.example.test/x", false, false},
      {"http://localhost:8080/x", true, true},
      // A token never travels in the clear to another machine, whatever the setting.
      {"http://api.example.test/x", true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.url) + (c.authorizeAll ? " (all)" : ""));
    auto auth = NFKOAuth2Authentication::make();
    auth->setAccessToken(std::string("secret-access"));
    auth->setShouldAuthorizeAllRequests(c.authorizeAll);
    auto request = requestFor(c.url);
    auto outcome = std::make_shared<Authorized>();
    auth->authorizeRequest(request, recordAuthorization(outcome));
    ASSERT_EQ(outcome->calls, 1);  // same thread: called back at once
    if (c.stamped) {
      EXPECT_FALSE(outcome->error);
      EXPECT_EQ(request->valueForHttpHeaderField("Authorization"), "Bearer secret-access");
      EXPECT_TRUE(auth->isAuthorizedRequest(*request));
    } else {
      ASSERT_TRUE(outcome->error);
      EXPECT_EQ(outcome->error->domain(), kNFKOAuth2ErrorDomain);
      EXPECT_EQ(outcome->error->code(), NFKOAuth2ErrorUnauthorizableRequest);
      EXPECT_FALSE(request->valueForHttpHeaderField("Authorization"));
      // The handler-less overload reports the same refusal as a false return.
      EXPECT_FALSE(auth->authorizeRequest(request));
    }
  }
}

TEST(NFKOAuth2AuthenticationStamping, WithoutATokenTheRequestFailsWith1001AndCarriesTheRequest) {
  auto auth = NFKOAuth2Authentication::make();
  auto request = requestFor("https://api.example.test/x");
  auto outcome = std::make_shared<Authorized>();
  // No access token and nothing to refresh with, so the handler runs at once with the failure
  // code.
  auth->authorizeRequest(request, recordAuthorization(outcome));
  ASSERT_TRUE(outcome->error);
  EXPECT_EQ(outcome->error->code(), NFKOAuth2ErrorAuthorizationFailed);
  // The failing request travels in the error's userInfo under kNFKOAuth2ErrorRequestKey, letting a
  // caller tell which of several requests failed.
  const auto* carried = platform::infoValue<UrlRequest>(outcome->error->userInfo(), kNFKOAuth2ErrorRequestKey);
  ASSERT_TRUE(carried);
  EXPECT_EQ(carried->url()->absoluteString(), "https://api.example.test/x");
}

TEST(NFKOAuth2AuthenticationStamping, AuthorizationTokenKeyNamesTheParameterToSend) {
  auto auth = NFKOAuth2Authentication::make();
  auth->setAccessToken(std::string("access"));
  auth->setParameter(platform::json::Value("id-token-value"), "id_token");
  // Naming id_token as the authorization key makes the header carry that parameter's value in
  // place of the access token.
  auth->setAuthorizationTokenKey(std::string("id_token"));
  auto request = requestFor("https://api.example.test/x");
  EXPECT_TRUE(auth->authorizeRequest(request));
  EXPECT_EQ(request->valueForHttpHeaderField("Authorization"), "Bearer id-token-value");
}

// ---- Refreshing for queued requests

class NFKOAuth2AuthenticationRefresh : public OAuth2Test {};

// Three fetchers share one authoriser and start before the main loop runs, so all three queue
// behind the single refresh the first one triggers.
TEST_F(NFKOAuth2AuthenticationRefresh, ThreeFetchesDuringOneRefreshCauseOneTokenFetchAndThreeStampedRequests) {
  auto auth = makeRefreshableAuth();
  std::vector<std::shared_ptr<NFKSessionFetcher>> fetchers;
  auto done = std::make_shared<std::vector<std::pair<std::string, std::optional<Error>>>>();
  for (int i = 0; i < 3; ++i) {
    auto fetcher = NFKSessionFetcher::fetcherWithURLString(provider_->url(accountprovider::kUserInfoPath));
    fetcher->setAuthorizer(auth);
    fetcher->beginFetchWithCompletionHandler([done](NFKData data, std::optional<Error> error) {
      done->emplace_back(oauth2test::text(data), error);
    });
    fetchers.push_back(fetcher);
  }
  EXPECT_TRUE(auth->refreshFetcher());  // one refresh serves all three
  // runMainLoopUntil returns true once the predicate holds, or false when the time limit passes
  // first.
  ASSERT_TRUE(platform::runMainLoopUntil([&] { return done->size() == 3; }, 20));
  EXPECT_EQ(provider_->tokenRequestCount(), 1u);
  auto issued = provider_->issuedAccessTokens();
  ASSERT_EQ(issued.size(), 1u);
  auto userInfo = provider_->requestsTo(accountprovider::kUserInfoPath);
  ASSERT_EQ(userInfo.size(), 3u);
  // Each user-info request must bear the one token the provider issued, proving the queued
  // requests were stamped with the refreshed value.
  for (const auto& request : userInfo) EXPECT_EQ(request.header("Authorization"), "Bearer " + issued[0]);
  for (const auto& [body, error] : *done) {
    // The streamed message is built only when the expectation fails, that is only when error holds
    // a value, so the dereference always finds one.
    EXPECT_FALSE(error) << error->description();
    EXPECT_NE(body.find(kEmail), std::string::npos);
  }
  EXPECT_EQ(auth->accessToken(), issued[0]);
  // Once the refresh is done the authoriser holds no refresh fetcher.
  EXPECT_FALSE(auth->refreshFetcher());
}

TEST_F(NFKOAuth2AuthenticationRefresh, WaitingRequestsAreCalledBackInOrderAfterTheRefreshedNotification) {
  auto auth = makeRefreshableAuth();
  NotificationRecorder notes(auth.get(), {kNFKOAuth2AccessTokenRefreshed, kNFKOAuth2AccessTokenRefreshFailed,
                                          kNFKOAuth2FetchStarted, kNFKOAuth2FetchStopped});
  auto order = std::make_shared<std::vector<std::string>>();
  std::vector<std::shared_ptr<UrlRequest>> requests;
  for (int i = 0; i < 3; ++i) {
    auto request = requestFor("https://api.example.test/" + std::to_string(i));
    requests.push_back(request);
    // Each handler records its index and how many notifications had arrived when it ran; capturing
    // notes by reference holds because the loop below runs before this function returns.
    auth->authorizeRequest(request, [order, i, &notes](const std::optional<Error>& error) {
      order->push_back(std::to_string(i) + (error ? "!" : "") + " after " + std::to_string(notes.received.size()));
    });
    // A request counts as being authorised from the moment it is queued until its handler runs.
    EXPECT_TRUE(auth->isAuthorizingRequest(request));
  }
  ASSERT_TRUE(platform::runMainLoopUntil([&] { return order->size() == 3; }, 20));
  // Started, stopped, refreshed: then the three callbacks.
  EXPECT_EQ(*order, (std::vector<std::string>{"0 after 3", "1 after 3", "2 after 3"}));
  ASSERT_EQ(notes.received.size(), 3u);
  EXPECT_EQ(notes.received[0].name, kNFKOAuth2FetchStarted);
  // The fetch-started notification labels the fetch as a refresh through kNFKOAuth2FetchTypeKey.
  EXPECT_EQ(*platform::infoValue<std::string>(notes.received[0].userInfo, kNFKOAuth2FetchTypeKey),
            kNFKOAuth2FetchTypeRefresh);
  EXPECT_EQ(notes.received[1].name, kNFKOAuth2FetchStopped);
  EXPECT_EQ(notes.received[2].name, kNFKOAuth2AccessTokenRefreshed);
  for (const auto& request : requests) {
    EXPECT_EQ(request->valueForHttpHeaderField("Authorization"), "Bearer " + *auth->accessToken());
    EXPECT_FALSE(auth->isAuthorizingRequest(request));
  }
}

TEST_F(NFKOAuth2AuthenticationRefresh, TheTokenRequestIsAFormPostWithoutAuthorization) {
  auto auth = makeRefreshableAuth();
  std::string refreshToken = *auth->refreshToken();
  auth->setRefreshScope(std::string(kScope));
  auth->setAdditionalTokenRequestParameters({{"Audience", "notes"}});
  // Extra grant-type parameters apply only to the grant in use: the refresh_token entry adds
  // device=d1, while the authorization_code entry must not appear in the body.
  auth->setAdditionalGrantTypeRequestParameters({{"refresh_token", {{"device", "d1"}}},
                                                 {"authorization_code", {{"unused", "x"}}}});
  auto outcome = std::make_shared<Authorized>();
  auth->authorizeRequest(requestFor("https://api.example.test/x"), recordAuthorization(outcome));
  ASSERT_TRUE(platform::runMainLoopUntil([&] { return outcome->calls == 1; }, 20));
  EXPECT_FALSE(outcome->error);
  auto sent = provider_->requestsTo(accountprovider::kTokenPath);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].method, "POST");
  EXPECT_EQ(sent[0].header("Content-Type"), "application/x-www-form-urlencoded");
  // rfind with a start position of 0 tests for a prefix, so the User-Agent only has to begin with
  // the library's token.
  EXPECT_EQ(sent[0].header("User-Agent").rfind("nfk-oauth2", 0), 0u);
  // Client credentials go in the form body, so the token request itself carries no Authorization
  // header.
  EXPECT_FALSE(sent[0].hasHeader("Authorization"));
  EXPECT_EQ(sent[0].target, accountprovider::kTokenPath);
  // Keys sorted without regard to case; every value encoded.
  EXPECT_EQ(sent[0].body, std::string("Audience=notes&client_id=") + kClientID + "&client_secret=" + kClientSecret +
                              "&device=d1&grant_type=refresh_token&refresh_token=" + refreshToken +
                              "&scope=https%3A%2F%2Fwww.zantorapis.com%2Fauth%2Fnotes");
}

TEST_F(NFKOAuth2AuthenticationRefresh, ACallerOnAnotherThreadIsCalledBackOnTheMainQueueAfterTheRefresh) {
  auto auth = makeRefreshableAuth();
  auto request = requestFor("https://api.example.test/x");
  // Atomic because the handler may write it on one thread while the main loop reads it on another.
  auto onMain = std::make_shared<std::atomic<int>>(0);
  auto queue = platform::DispatchQueue::makeSerial("oauth2.test.caller");
  queue->async([auth, request, onMain] {
    auth->authorizeRequest(request, [onMain](const std::optional<Error>& error) {
      // Stores 1 only for success on the main thread and 2 otherwise, so a nonzero value ends the
      // wait and the exact value tells which case occurred.
      onMain->store(!error && platform::isMainThread() ? 1 : 2);
    });
  });
  ASSERT_TRUE(platform::runMainLoopUntil([&] { return onMain->load() != 0; }, 20));
  EXPECT_EQ(onMain->load(), 1);
  EXPECT_EQ(request->valueForHttpHeaderField("Authorization"), "Bearer " + provider_->issuedAccessTokens().back());
}

TEST_F(NFKOAuth2AuthenticationRefresh, JsonAndFormAnswersAreBothApplied) {
  // The same refresh is run against a provider answering in JSON and then in form encoding; the
  // clock scope is per iteration so each expiry is measured from its own now.
  for (bool asForm : {false, true}) {
    SCOPED_TRACE(asForm ? "form" : "JSON");
    ManualClockScope clock;
    // The behaviour is copied, changed and set back, so only the named fields differ from the
    // fixture's defaults.
    auto behaviour = provider_->behaviour();
    behaviour.tokenAnswersAsForm = asForm;
    behaviour.expiresIn = 1800;
    provider_->setBehaviour(behaviour);
    auto auth = makeRefreshableAuth();
    auto outcome = std::make_shared<Authorized>();
    auth->authorizeRequest(requestFor("https://api.example.test/x"), recordAuthorization(outcome));
    ASSERT_TRUE(platform::runMainLoopUntil([&] { return outcome->calls == 1; }, 20));
    EXPECT_FALSE(outcome->error);
    EXPECT_EQ(auth->accessToken(), provider_->issuedAccessTokens().back());
    EXPECT_EQ(auth->tokenType(), "Bearer");
    EXPECT_EQ(auth->expiresIn(), 1800);
    ASSERT_TRUE(auth->expirationDate());
    // With the clock held still, the expiry lands exactly 1800 seconds after now, matching
    // expires_in.
    EXPECT_EQ(auth->expirationDate()->secondsSince(clock.now()), 1800);
  }
}

TEST_F(NFKOAuth2AuthenticationRefresh, AnAnswerWithoutALifetimeGetsTheDefaultSoTheNextRequestDoesNotRefresh) {
  ManualClockScope clock;
  auto behaviour = provider_->behaviour();
  behaviour.omitExpiresIn = true;
  provider_->setBehaviour(behaviour);
  auto auth = makeRefreshableAuth();
  auto first = std::make_shared<Authorized>();
  auth->authorizeRequest(requestFor("https://api.example.test/1"), recordAuthorization(first));
  ASSERT_TRUE(platform::runMainLoopUntil([&] { return first->calls == 1; }, 20));
  ASSERT_FALSE(first->error);
  // The answer carried no expires_in, yet an expiration date is still set from
  // kNFKOAuth2DefaultAccessTokenLifetime.
  EXPECT_FALSE(auth->expiresIn());
  ASSERT_TRUE(auth->expirationDate());
  EXPECT_EQ(auth->expirationDate()->secondsSince(clock.now()), kNFKOAuth2DefaultAccessTokenLifetime);

  auto second = std::make_shared<Authorized>();
  auth->authorizeRequest(requestFor("https://api.example.test/2"), recordAuthorization(second));
  // Without running the main loop the handler has already run, so the fresh token was stamped
  // without another token request.
  EXPECT_EQ(second->calls, 1);  // stamped at once
  EXPECT_EQ(provider_->tokenRequestCount(), 1u);

  // Advancing to 30 seconds before expiry falls inside the 60-second window, so a refresh becomes
  // due again.
  clock.clock().advance(kNFKOAuth2DefaultAccessTokenLifetime - 30);
  EXPECT_TRUE(auth->shouldRefreshAccessToken());
}

TEST_F(NFKOAuth2AuthenticationRefresh, InvalidGrantIsNotifiedWithItsOAuthErrorAndFailsWaitingRequests) {
  auto auth = makeRefreshableAuth();
  // Revoking the refresh token makes the provider refuse the grant with HTTP 400.
  provider_->revoke(*auth->refreshToken());
  NotificationRecorder notes(auth.get(), {kNFKOAuth2AccessTokenRefreshed, kNFKOAuth2AccessTokenRefreshFailed});
  auto outcome = std::make_shared<Authorized>();
  auth->authorizeRequest(requestFor("https://api.example.test/x"), recordAuthorization(outcome));
  ASSERT_TRUE(platform::runMainLoopUntil([&] { return outcome->calls == 1; }, 20));
  ASSERT_TRUE(outcome->error);
  // A refused grant surfaces as an HTTP status error whose code is the status, with the decoded
  // JSON body attached under kNFKOAuth2ErrorJSONKey.
  EXPECT_EQ(outcome->error->domain(), kNFKSessionFetcherStatusDomain);
  EXPECT_EQ(outcome->error->code(), 400);
  const auto* json = platform::infoValue<platform::json::Value>(outcome->error->userInfo(), kNFKOAuth2ErrorJSONKey);
  ASSERT_TRUE(json && json->object());
  EXPECT_EQ(*json->object()->find("error")->string(), kNFKOAuth2ErrorInvalidGrant);
  EXPECT_EQ(notes.count(kNFKOAuth2AccessTokenRefreshed), 0);
  const auto* failed = notes.last(kNFKOAuth2AccessTokenRefreshFailed);
  ASSERT_TRUE(failed);
  // The refresh-failed notification carries the OAuth error string as its message and the error
  // object alongside it.
  EXPECT_EQ(*platform::infoValue<std::string>(failed->userInfo, kNFKOAuth2ErrorMessageKey), kNFKOAuth2ErrorInvalidGrant);
  EXPECT_TRUE(platform::infoValue<Error>(failed->userInfo, kNFKOAuth2ErrorObjectKey));
  EXPECT_FALSE(auth->accessToken());  // a failed answer is never applied
}

TEST_F(NFKOAuth2AuthenticationRefresh, AServerFailureIsNotifiedWithoutAnOAuthErrorAndAnOlderTokenIsStillSent) {
  ManualClockScope clock;
  auto behaviour = provider_->behaviour();
  behaviour.tokenFailureStatus = 500;
  provider_->setBehaviour(behaviour);
  auto auth = makeRefreshableAuth();
  auth->setAccessToken(std::string("older-access"));
  // Ten seconds left is inside the refresh window, so a refresh is attempted even though a token
  // is held.
  auth->setExpirationDate(clock.now().addingSeconds(10));  // about to expire
  NotificationRecorder notes(auth.get(), {kNFKOAuth2AccessTokenRefreshFailed});
  auto request = requestFor("https://api.example.test/x");
  auto outcome = std::make_shared<Authorized>();
  auth->authorizeRequest(request, recordAuthorization(outcome));
  ASSERT_TRUE(platform::runMainLoopUntil([&] { return outcome->calls == 1; }, 20));
  EXPECT_FALSE(outcome->error);
  // After the 500 the request still goes out, stamped with the token held before, and its handler
  // reports no error.
  EXPECT_EQ(request->valueForHttpHeaderField("Authorization"), "Bearer older-access");
  const auto* failed = notes.last(kNFKOAuth2AccessTokenRefreshFailed);
  ASSERT_TRUE(failed);
  // With a 500 the notification carries no message string, only the error object with the status
  // code.
  EXPECT_FALSE(platform::infoValue<std::string>(failed->userInfo, kNFKOAuth2ErrorMessageKey));
  EXPECT_EQ(platform::infoValue<Error>(failed->userInfo, kNFKOAuth2ErrorObjectKey)->code(), 500);
}

TEST_F(NFKOAuth2AuthenticationRefresh, ANewRefreshTokenInAnAnswerIsNotified) {
  auto behaviour = provider_->behaviour();
  // The provider hands out a new refresh token with each answer, which the authoriser must adopt
  // and announce exactly once.
  behaviour.rotateRefreshTokens = true;
  provider_->setBehaviour(behaviour);
  auto auth = makeRefreshableAuth();
  NotificationRecorder notes(auth.get(), {kNFKOAuth2RefreshTokenChanged});
  auto outcome = std::make_shared<Authorized>();
  auth->authorizeRequest(requestFor("https://api.example.test/x"), recordAuthorization(outcome));
  ASSERT_TRUE(platform::runMainLoopUntil([&] { return outcome->calls == 1; }, 20));
  EXPECT_EQ(notes.count(kNFKOAuth2RefreshTokenChanged), 1);
  EXPECT_EQ(auth->refreshToken(), provider_->issuedRefreshTokens().back());
}

TEST_F(NFKOAuth2AuthenticationRefresh, StoppedAuthorizationsAreNeverCalledBack) {
  auto auth = makeRefreshableAuth();
  auto kept = std::make_shared<Authorized>();
  auto dropped = std::make_shared<Authorized>();
  auto droppedRequest = requestFor("https://api.example.test/dropped");
  auth->authorizeRequest(droppedRequest, recordAuthorization(dropped));
  auth->authorizeRequest(requestFor("https://api.example.test/kept"), recordAuthorization(kept));
  // Stopping one queued request removes it at once; the other still waits on the same refresh.
  auth->stopAuthorizationForRequest(droppedRequest);
  EXPECT_FALSE(auth->isAuthorizingRequest(droppedRequest));
  ASSERT_TRUE(platform::runMainLoopUntil([&] { return kept->calls == 1; }, 20));
  EXPECT_EQ(dropped->calls, 0);

  auto stopped = std::make_shared<Authorized>();
  // Priming drops the token just obtained, so the next request queues behind a fresh refresh.
  auth->primeForRefresh();
  auth->authorizeRequest(requestFor("https://api.example.test/stopped"), recordAuthorization(stopped));
  ASSERT_TRUE(auth->refreshFetcher());
  auth->stopAuthorization();
  EXPECT_FALSE(auth->refreshFetcher());
  // A false return after 0.3 seconds shows the stopped handler was never called.
  EXPECT_FALSE(platform::runMainLoopUntil([&] { return stopped->calls > 0; }, 0.3));
}

TEST_F(NFKOAuth2AuthenticationRefresh, AStoppedFetcherIsDequeuedAndReleasedWhileTheRefreshRuns) {
  auto auth = makeRefreshableAuth();
  auto keptDone = std::make_shared<int>(0);
  auto stoppedDone = std::make_shared<int>(0);
  auto kept = NFKSessionFetcher::fetcherWithURLString(provider_->url(accountprovider::kUserInfoPath));
  kept->setAuthorizer(auth);
  kept->beginFetchWithCompletionHandler([keptDone](NFKData, std::optional<Error>) { ++*keptDone; });
  auto stopped = NFKSessionFetcher::fetcherWithURLString(provider_->url(accountprovider::kUserInfoPath));
  stopped->setAuthorizer(auth);
  stopped->beginFetchWithCompletionHandler([stoppedDone](NFKData, std::optional<Error>) { ++*stoppedDone; });
  ASSERT_TRUE(auth->refreshFetcher());

  // The fetchers' own requests name what the authoriser holds, though it was handed copies.
  ASSERT_TRUE(kept->request() && stopped->request());
  // A value copy is taken before the fetcher is released, so the authoriser can still be queried
  // about that request afterwards.
  const UrlRequest stoppedRequest = *stopped->request();
  EXPECT_TRUE(auth->isAuthorizingRequest(*kept->request()));
  EXPECT_TRUE(auth->isAuthorizingRequest(stoppedRequest));

  std::weak_ptr<NFKSessionFetcher> stoppedWeak = stopped;
  stopped->stopFetching();
  stopped.reset();
  EXPECT_FALSE(auth->isAuthorizingRequest(stoppedRequest));
  EXPECT_TRUE(auth->isAuthorizingRequest(*kept->request()));
  // The weak pointer expiring after reset shows the authoriser kept no strong reference to a
  // fetcher that stopped.
  EXPECT_TRUE(stoppedWeak.expired()) << "the authoriser still holds the stopped fetcher";
  EXPECT_TRUE(auth->refreshFetcher()) << "the other fetcher still waits for the refresh";

  ASSERT_TRUE(platform::runMainLoopUntil([&] { return *keptDone == 1; }, 20));
  EXPECT_FALSE(platform::runMainLoopUntil([&] { return *stoppedDone > 0; }, 0.2));
}

TEST_F(NFKOAuth2AuthenticationRefresh, AnHttpFetchIsRefusedWith1004AndNothingReachesTheServer) {
  auto plain = testserver::LoopbackServer::http();
  plain->on("GET", "/x", testserver::respond::with(200, "plain"));
  auto auth = makeAuth();
  auth->setAccessToken(std::string("secret-access"));
  // An hour of validity means no refresh is due, so any refusal comes from the scheme check alone.
  auth->setExpirationDate(platform::Date::now().addingSeconds(3600));
  auto fetcher = NFKSessionFetcher::fetcherWithURLString(plain->url("/x"));
  fetcher->setAllowedInsecureSchemes(std::vector<std::string>{"http"});  // the fetcher would let it through
  fetcher->setAuthorizer(auth);
  auto error = std::make_shared<std::optional<Error>>();
  auto calls = std::make_shared<int>(0);
  fetcher->beginFetchWithCompletionHandler([error, calls](NFKData, std::optional<Error> e) {
    ++*calls;
    *error = e;
  });
  ASSERT_TRUE(platform::runMainLoopUntil([&] { return *calls == 1; }, 20));
  ASSERT_TRUE(*error);
  EXPECT_EQ((*error)->domain(), kNFKOAuth2ErrorDomain);
  EXPECT_EQ((*error)->code(), NFKOAuth2ErrorUnauthorizableRequest);
  // The authoriser fails the fetch before it is sent, so the plain server sees no request at all.
  EXPECT_EQ(plain->requestCount(), 0u);
}

// ---- Answers, persistence and description

TEST(NFKOAuth2AuthenticationAnswers, FormAnswersDecodePiecesAsTheyAreWritten) {
  struct Case {
    std::string text;
    NFKOAuth2StringDictionary expected;
  };
  // A bare key maps to an empty value; %20 is decoded while + stays literal; a repeated key keeps
  // its last value; only the first = splits a piece; a piece with a bad escape is dropped while
  // the rest survive; an empty text gives an empty dictionary.
  const Case cases[] = {
      {"a=1&b=2", {{"a", "1"}, {"b", "2"}}},
      {"flag&x=1", {{"flag", ""}, {"x", "1"}}},
      {"name=a%20b", {{"name", "a b"}}},
      {"plus=a+b", {{"plus", "a+b"}}},
      {"k=1&k=2", {{"k", "2"}}},
      {"k=a=b", {{"k", "a=b"}}},
      {"bad=%zz&good=1", {{"good", "1"}}},
      {"", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    auto parsed = NFKOAuth2Authentication::dictionaryWithResponseString(std::string_view(c.text));
    ASSERT_TRUE(parsed);
    EXPECT_EQ(*parsed, c.expected);
  }
  // Only a missing string yields no dictionary at all.
  EXPECT_FALSE(NFKOAuth2Authentication::dictionaryWithResponseString(std::nullopt));
}

TEST(NFKOAuth2AuthenticationAnswers, ValuesAreEncodedOnTheUnreservedSetAndKeysSortedWithoutCase) {
  // Everything outside letters, digits and -._~ is escaped, + included, and multi-byte characters
  // are escaped byte by byte.
  EXPECT_EQ(NFKOAuth2Authentication::encodedOAuthValueForString("a b&c=d/\xC3\xA9~-._+"),
            "a%20b%26c%3Dd%2F%C3%A9~-._%2B");
  EXPECT_EQ(NFKOAuth2Authentication::encodedQueryParametersForDictionary({{"b", "2"}, {"A", "1"}, {"c d", "x y"}}),
            "A=1&b=2&c%20d=x%20y");
  EXPECT_EQ(NFKOAuth2Authentication::encodedQueryParametersForDictionary({}), "");
  // Decoding leaves + as it stands and turns %2B into +.
  EXPECT_EQ(NFKOAuth2Authentication::unencodedOAuthParameterForString("a+b%2B"), "a+b+");
  // Empty scope pieces are skipped and the rest joined with single spaces.
  EXPECT_EQ(NFKOAuth2Authentication::scopeWithStrings({"one", "", "two"}), "one two");
  EXPECT_EQ(NFKOAuth2Authentication::scopeWithStrings({}), "");
}

TEST(NFKOAuth2AuthenticationAnswers, JsonThatIsNotAnObjectChangesNothing) {
  auto auth = NFKOAuth2Authentication::make();
  auth->setAccessToken(std::string("kept"));
  // An array, text that is not JSON and a bare JSON string are each ignored, leaving the access
  // token as the only parameter.
  for (std::string body : {"[\"access_token\"]", "not json", "\"text\""}) {
    auth->setKeysForResponseJSONData(platform::Bytes(body.begin(), body.end()));
  }
  EXPECT_EQ(auth->accessToken(), "kept");
  EXPECT_EQ(auth->parameters().size(), 1u);
  std::string good = R"({"access_token":"new","expires_in":"120"})";
  auth->setKeysForResponseJSONData(platform::Bytes(good.begin(), good.end()));
  EXPECT_EQ(auth->accessToken(), "new");
  // expires_in given as the string "120" is still read as a number.
  EXPECT_EQ(auth->expiresIn(), 120);  // a lifetime given as text
}

TEST(NFKOAuth2AuthenticationAnswers, LifetimesAreBelievedUpToAYear) {
  ManualClockScope clock;
  struct Case {
    const char* answer;
    std::optional<double> secondsLeft;
  };
  // Lifetimes beyond a year are cut to 365 days, a negative one falls back to the default
  // lifetime, and an answer with expires_in 0 and no access token leaves no expiration date.
  const Case cases[] = {
      {R"({"access_token":"a","expires_in":3600})", 3600},
      {R"({"access_token":"a","expires_in":99999999999999999999})", 365.0 * 24 * 3600},
      {"access_token=a&expires_in=55555555555555555555555555", 365.0 * 24 * 3600},
      {"access_token=a&expires_in=-5", kNFKOAuth2DefaultAccessTokenLifetime},
      {R"({"refresh_token":"r","expires_in":0})", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.answer);
    auto auth = NFKOAuth2Authentication::make();
    std::string answer = c.answer;
    // A leading brace routes the answer through the JSON reader; anything else through the form
    // reader.
    if (answer.front() == '{') {
      auth->setKeysForResponseJSONData(platform::Bytes(answer.begin(), answer.end()));
    } else {
      auth->setKeysForResponseString(answer);
    }
    auto expiry = auth->expirationDate();
    ASSERT_EQ(expiry.has_value(), c.secondsLeft.has_value());
    if (expiry) {
      EXPECT_EQ(expiry->secondsSince(clock.now()), *c.secondsLeft);
    }
    (void)auth->description();
  }
}

TEST(NFKOAuth2AuthenticationPersistence, TheKeptGrantHoldsTheRefreshTokenAndNoAccessToken) {
  auto auth = NFKOAuth2Authentication::make();
  auth->setServiceProvider(std::string(kNFKOAuth2ServiceProviderZantor));
  auth->setAccessToken(std::string("access"));
  auth->setRefreshToken(std::string("refresh/1"));
  auth->setUserID(std::string(kUserID));
  auth->setUserEmail(std::string(kEmail));
  auth->setUserEmailIsVerified(std::string("1"));
  auth->setScope(std::string("a b"));
  auth->setCode(std::string("code"));
  std::string kept = auth->persistenceResponseString();
  // The kept text holds the refresh token, the user, the scope and the service provider but
  // neither the access token nor the code; keys come sorted and values encoded.
  EXPECT_EQ(kept, "email=ada%40example.test&isVerified=1&refresh_token=refresh%2F1&scope=a%20b&"
                  "serviceProvider=Zantor&userID=1001");

  auto restored = NFKOAuth2Authentication::make();
  restored->setKeysForPersistenceResponseString(kept);
  EXPECT_EQ(restored->refreshToken(), "refresh/1");
  EXPECT_FALSE(restored->accessToken());
  EXPECT_EQ(restored->userEmail(), kEmail);
  EXPECT_EQ(restored->scope(), "a b");
  // A refresh token alone is enough for canAuthorizeNow to hold.
  EXPECT_TRUE(restored->canAuthorizeNow());

  auto accessOnly = NFKOAuth2Authentication::make();
  accessOnly->setAccessToken(std::string("only"));
  // With no refresh token the access token is what gets kept.
  EXPECT_EQ(accessOnly->persistenceResponseString(), "access_token=only");
}

TEST(NFKOAuth2AuthenticationPersistence, ResetKeepsTheUserAndClientButDropsTheGrant) {
  auto auth = NFKOAuth2Authentication::authenticationWithServiceProvider(
      std::string(kNFKOAuth2ServiceProviderZantor), parseURL("https://accounts.example.test/token"), std::nullopt,
      std::string(kClientID), std::string(kClientSecret));
  auth->setAccessToken(std::string("a"));
  auth->setRefreshToken(std::string("r"));
  auth->setExpiresIn(100);
  auth->setUserID(std::string(kUserID));
  auth->setUserEmail(std::string(kEmail));
  auth->setScope(std::string(kScope));
  // reset drops the grant, the expiry and the email but keeps userID, scope and the client
  // identity, so the same user can sign in again.
  auth->reset();
  EXPECT_FALSE(auth->accessToken());
  EXPECT_FALSE(auth->refreshToken());
  EXPECT_FALSE(auth->expirationDate());
  EXPECT_FALSE(auth->userEmail());
  EXPECT_EQ(auth->userID(), kUserID);
  EXPECT_EQ(auth->scope(), kScope);
  EXPECT_EQ(auth->clientID(), kClientID);
  EXPECT_FALSE(auth->canAuthorizeNow());
}

TEST(NFKOAuth2AuthenticationDescription, ShowsThatSecretsAreSetButNeverTheirValues) {
  auto auth = NFKOAuth2Authentication::authenticationWithServiceProvider(
      std::string(kNFKOAuth2ServiceProviderZantor), parseURL("https://accounts.example.test/token"), std::nullopt,
      std::string(kClientID), std::string("client-secret-value"));
  auth->setAccessToken(std::string("access-token-value"));
  auth->setRefreshToken(std::string("refresh-token-value"));
  auth->setCode(std::string("code-value"));
  auth->setAssertion(std::string("assertion-value"));
  auth->setErrorString(std::string("invalid_grant"));
  std::string text = auth->description();
  for (const char* secret :
       {"access-token-value", "refresh-token-value", "code-value", "assertion-value", "client-secret-value"}) {
    EXPECT_EQ(text.find(secret), std::string::npos) << secret;
  }
  EXPECT_EQ(text.rfind("NFKOAuth2Authentication 0x", 0), 0u);
  // Every secret shows only as (set), while the error string, being no secret, is shown verbatim
  // in quotes.
  EXPECT_NE(text.find("{accessToken=(set), refreshToken=(set), code=(set), assertion=(set), errorString=\"invalid_grant\"}"),
            std::string::npos)
      << text;
}

}  // namespace
