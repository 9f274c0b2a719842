// Shared pieces of the OAuth2 tests: the stand-in account provider on loopback HTTPS with one client
// and one account, a recorder of notifications, and a manual clock.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "fetcher/NFKOAuth2Authentication.h"
#include "fetcher/tests/FetcherTestSupport.h"
#include "platform/base/date.h"
#include "platform/base/notification_center.h"
#include "platform/base/url.h"
#include "platform/dispatch/run_main_loop.h"
#include "platform/net/server_trust.h"
#include "tools/accountprovider/account_provider.h"
#include "tools/testserver/test_ca.h"

namespace oauth2test {

inline constexpr const char* kClientID = "client-1.apps.test";
inline constexpr const char* kClientSecret = "client-secret-1";
inline constexpr const char* kUserID = "1001";
inline constexpr const char* kEmail = "ada@example.test";
inline constexpr const char* kScope = "https://www.zantorapis.com/auth/notes";

inline platform::Url parseURL(const std::string& text) {
  auto url = platform::Url::parse(text);
  EXPECT_TRUE(url) << text;
  return url ? *url : *platform::Url::parse("https://invalid.test/");
}

inline std::string text(const NFKData& data) { return data ? std::string(data->begin(), data->end()) : std::string(); }

// Trusts a fresh test CA and runs the stand-in provider with one client and one approving account.
class OAuth2Test : public ::testing::Test {
 protected:
  void SetUp() override {
    previousCA_ = platform::trustedCAFile();
    platform::setTrustedCAFile(authority_.certificateFile());
    provider_ = std::make_unique<accountprovider::AccountProvider>(authority_.issueLoopback());
    provider_->addClient({kClientID, kClientSecret});
    provider_->addAccount({kUserID, kEmail, true, "Ada"});
    provider_->setApprovingAccount(std::string(kUserID));
  }
  void TearDown() override {
    provider_.reset();
    platform::setTrustedCAFile(previousCA_);
  }

  platform::Url providerURL(const std::string& pathAndQuery) const { return parseURL(provider_->url(pathAndQuery)); }

  // A grant of the provider's client whose token endpoint is the stand-in's.
  std::shared_ptr<NFKOAuth2Authentication> makeAuth() const {
    auto auth = NFKOAuth2Authentication::authenticationWithServiceProvider(
        kNFKOAuth2ServiceProviderZantor, providerURL(accountprovider::kTokenPath), std::nullopt, kClientID,
        kClientSecret);
    auth->setScope(std::string(kScope));
    return auth;
  }

  // A grant that holds only a refresh token the provider issued.
  std::shared_ptr<NFKOAuth2Authentication> makeRefreshableAuth() const {
    auto auth = makeAuth();
    auth->setRefreshToken(provider_->issueRefreshToken(kClientID, kUserID, kScope));
    return auth;
  }

  testserver::TestCertificateAuthority authority_;
  std::optional<std::filesystem::path> previousCA_;
  std::unique_ptr<accountprovider::AccountProvider> provider_;
};

// Records, in order, the notifications of the given names sent by one object.
class NotificationRecorder {
 public:
  NotificationRecorder(const void* sender, std::vector<std::string> names) {
    for (const auto& name : names) {
      tokens_.push_back(platform::NotificationCenter::defaultCenter().addObserver(
          name, sender, nullptr, [this](const platform::Notification& note) { received.push_back(note); }));
    }
  }
  ~NotificationRecorder() {
    for (auto& token : tokens_) platform::NotificationCenter::defaultCenter().removeObserver(token);
  }
  int count(const std::string& name) const {
    int n = 0;
    for (const auto& note : received) n += note.name == name;
    return n;
  }
  const platform::Notification* last(const std::string& name) const {
    for (auto it = received.rbegin(); it != received.rend(); ++it) {
      if (it->name == name) return &*it;
    }
    return nullptr;
  }

  std::vector<platform::Notification> received;

 private:
  std::vector<platform::NotificationCenter::ObserverToken> tokens_;
};

using fetchertest::ManualClockScope;

}  // namespace oauth2test
