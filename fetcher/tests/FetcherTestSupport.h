// Shared pieces of the fetcher tests: a trusted test CA, loopback servers, a fetch that waits for
// its completion on the main run loop, a scripted authoriser, a clock that stands still and a
// substitute application for background tasks, with a count of the open ones by name.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "fetcher/NFKSessionFetcher.h"
#include "platform/base/application.h"
#include "platform/base/date.h"
#include "platform/base/process_info.h"
#include "platform/base/url.h"
#include "platform/dispatch/run_main_loop.h"
#include "platform/net/server_trust.h"
#include "tools/testserver/loopback_server.h"
#include "tools/testserver/test_ca.h"

namespace fetchertest {

// A fetch body holding `text`.
inline NFKData dataOf(std::string_view text) { return std::make_shared<const platform::Bytes>(text.begin(), text.end()); }

// What one fetch handed to its completion.
struct Outcome {
  int calls = 0;
  NFKData data;
  std::optional<platform::Error> error;
  bool onMainThread = false;

  std::string body() const { return data ? std::string(data->begin(), data->end()) : std::string(); }
};

inline NFKSessionFetcherCompletionHandler recordInto(const std::shared_ptr<Outcome>& outcome);

inline bool waitFor(const std::shared_ptr<Outcome>& outcome, double timeout = 20) {
  return platform::runMainLoopUntil([&] { return outcome->calls > 0; }, timeout);
}

// Makes the process's clock stand still while alive.
class ManualClockScope {
 public:
  ManualClockScope() : clock_(std::make_shared<platform::ManualClock>(platform::Date::fromSecondsSince1970(1.7e9))) {
    platform::setCurrentClock(clock_);
  }
  ~ManualClockScope() { platform::setCurrentClock(nullptr); }
  platform::ManualClock& clock() { return *clock_; }
  platform::Date now() const { return clock_->now(); }

 private:
  std::shared_ptr<platform::ManualClock> clock_;
};

// Makes a fresh application object the fetchers' substitute while alive, and then none again: the
// substitute is process-wide.
class SubstituteApplicationScope {
 public:
  SubstituteApplicationScope() { NFKSessionFetcher::setSubstituteUIApplication(application_); }
  ~SubstituteApplicationScope() { NFKSessionFetcher::setSubstituteUIApplication(nullptr); }
  SubstituteApplicationScope(const SubstituteApplicationScope&) = delete;
  SubstituteApplicationScope& operator=(const SubstituteApplicationScope&) = delete;
  const std::shared_ptr<platform::Application>& application() const { return application_; }

 private:
  std::shared_ptr<platform::Application> application_ = std::make_shared<platform::Application>();
};

// How many of `application`'s open background tasks are named `name`.
inline int openTasksNamed(const platform::Application& application, std::string_view name) {
  int count = 0;
  for (const auto& open : application.openBackgroundTaskNames()) count += open == name ? 1 : 0;
  return count;
}

// Trusts a fresh test CA while alive; serves HTTPS for "localhost" and 127.0.0.1.
class FetcherTest : public ::testing::Test {
 protected:
  void SetUp() override {
    previousCA_ = platform::trustedCAFile();
    platform::setTrustedCAFile(authority_.certificateFile());
    server_ = testserver::LoopbackServer::https(authority_.issueLoopback());
  }
  void TearDown() override { platform::setTrustedCAFile(previousCA_); }

  std::string url(const std::string& path, const std::string& host = "localhost") { return server_->url(path, host); }

  // Begins `fetcher` and waits for its completion.
  std::shared_ptr<Outcome> fetch(const std::shared_ptr<NFKSessionFetcher>& fetcher, double timeout = 20);

  testserver::TestCertificateAuthority authority_;
  std::optional<std::filesystem::path> previousCA_;
  std::unique_ptr<testserver::LoopbackServer> server_;
};

// Adds "Authorization: Bearer <token>" and can prime itself for a new token.
class TestAuthorizer : public NFKFetcherAuthorizationProtocol {
 public:
  std::string token = "first-token";
  std::string nextToken;  // after primeForRefresh
  int authorizations = 0;
  bool offersRefresh = false;

  void authorizeRequest(platform::UrlRequest request, DidFinishHandler didFinish) override {
    ++authorizations;
    request.setValueForHttpHeaderField("Bearer " + token, "Authorization");
    didFinish(shared_from_this(), std::move(request), std::nullopt);
  }
  void stopAuthorization() override {}
  void stopAuthorizationForRequest(const platform::UrlRequest&) override {}
  bool isAuthorizingRequest(const platform::UrlRequest&) override { return false; }
  bool isAuthorizedRequest(const platform::UrlRequest& request) override {
    return request.valueForHttpHeaderField("Authorization") == "Bearer " + token;
  }
  std::optional<std::string> userEmail() override { return "user@example.test"; }
  std::optional<bool> primeForRefresh() override {
    if (!offersRefresh) return std::nullopt;
    token = nextToken;
    return true;
  }
};

// A request authoriser that holds one account's identity: its e-mail address and a token named
// after it ("token-of-<email>").
class AccountAuthorizer : public TestAuthorizer {
 public:
  explicit AccountAuthorizer(std::string email) : email_(std::move(email)) { token = "token-of-" + email_; }
  std::optional<std::string> userEmail() override { return email_; }

 private:
  std::string email_;
};


inline NFKSessionFetcherCompletionHandler recordInto(const std::shared_ptr<Outcome>& outcome) {
  return [outcome](NFKData data, std::optional<platform::Error> error) {
    ++outcome->calls;
    outcome->data = std::move(data);
    outcome->error = std::move(error);
    outcome->onMainThread = platform::isMainThread();
  };
}

inline std::shared_ptr<Outcome> FetcherTest::fetch(const std::shared_ptr<NFKSessionFetcher>& fetcher, double timeout) {
  auto outcome = std::make_shared<Outcome>();
  fetcher->beginFetchWithCompletionHandler(recordInto(outcome));
  EXPECT_TRUE(waitFor(outcome, timeout)) << "no completion for " << fetcher->description();
  return outcome;
}

}  // namespace fetchertest
