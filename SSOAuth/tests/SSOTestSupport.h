// Shared pieces of the sign-in tests: a keychain, user defaults and app-group container of the test's
// own, and the stand-in account provider on loopback HTTPS with the library's client and one account.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <tuple>
#include <optional>
#include <string>

#include "SSOAuth/SSOConfiguration.h"
#include "SSOAuth/SSOIdentity.h"
#include "SSOAuth/SSOKeychain.h"
#include "fetcher/NFKOAuth2SignInInternal.h"
#include "platform/base/tests/test_support.h"
#include "platform/dispatch/run_main_loop.h"
#include "platform/net/server_trust.h"
#include "platform/security/keychain.h"
#include "tools/accountprovider/account_provider.h"
#include "tools/testserver/test_ca.h"

namespace ssotest {

// Scopes the tests ask for.
inline constexpr const char* kNotesScope = "https://www.zantorapis.com/auth/notes";
inline constexpr const char* kLogScope = "https://www.zantorapis.com/auth/log";

inline constexpr const char* kHostClientID = "host-client.apps.test";
inline constexpr const char* kUserID = "1001";
inline constexpr const char* kEmail = "ada@zmail.com";

inline std::string text(const platform::Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }
inline platform::Bytes bytes(std::string_view text) { return platform::Bytes(text.begin(), text.end()); }

// A keychain, preferences, container and program home of the test's own.
class KeychainTest : public ::testing::Test {
 protected:
  KeychainTest()
      : keychainDir_("VELL_KEYCHAIN_DIR", (folder_ / "keychains").string()),
        preferences_("VELL_PREFERENCES_DIR", (folder_ / "preferences").string()),
        container_("VELL_APP_GROUP_CONTAINER", (folder_ / "container").string()),
        home_("VELL_HOME", (folder_ / "home").string()) {
    platform::Keychain::setShared(std::make_shared<platform::Keychain>(platform::KeychainSettings::fromEnvironment()));
    SSOKeychain::resetAccessGroupCache();
    configuration_ = SSOConfiguration::make(kHostClientID);
  }
  ~KeychainTest() override {
    // Work a test left on the main queue (a service's list-change notice, say) runs against this
    // test's keychain, never into the next test of the same process.
    platform::runMainLoopUntil([] { return false; }, 0.05);
    platform::Keychain::setShared(nullptr);
    SSOKeychain::resetAccessGroupCache();
  }

  platform::Keychain& keychain() { return *platform::Keychain::shared(); }

  // An identity holding the three fields of a signed-in account.
  std::shared_ptr<SSOIdentityPrivate> signedIn(const std::string& userID, const std::string& email,
                                               const std::string& refreshToken) {
    auto identity = SSOIdentityPrivate::make(configuration_);
    identity->auth()->setUserID(userID);
    identity->auth()->setUserEmail(email);
    identity->auth()->setRefreshToken(refreshToken);
    return identity;
  }

  // Every item of the keychain with attributes and data.
  std::vector<platform::KeychainItem> allItems(std::optional<std::string> service = std::nullopt) {
    platform::KeychainQuery query;
    query.service = std::move(service);
    query.matchLimit = platform::KeychainMatchLimit::All;
    query.returnAttributes = query.returnData = true;
    std::vector<platform::KeychainItem> items;
    (void)keychain().copyMatching(query, &items);
    return items;
  }

  platform::test_support::TempFolder folder_;
  platform::test_support::ScopedEnvironment keychainDir_;
  platform::test_support::ScopedEnvironment preferences_;
  platform::test_support::ScopedEnvironment container_;
  platform::test_support::ScopedEnvironment home_;  // the profile caches live under it
  std::shared_ptr<SSOConfiguration> configuration_;
};

// The stand-in provider with the library's client, the host's client and one account whose login
// refresh token the provider issued; every host of the sign-in points at it.
class ProviderTest : public KeychainTest {
 protected:
  void SetUp() override {
    previousCA_ = platform::trustedCAFile();
    platform::setTrustedCAFile(authority_.certificateFile());
    provider_ = std::make_unique<accountprovider::AccountProvider>(authority_.issueLoopback());
    provider_->addClient({configuration_->libraryClientID(), configuration_->libraryClientSecret()});
    provider_->addClient({kHostClientID, ""});
    provider_->addAccount({kUserID, kEmail, true, "Ada"});
    NFKOAuth2SignInInternal::setAccountsHost(provider_->host());
    NFKOAuth2SignInInternal::setAuthorizationHost(provider_->host());
    NFKOAuth2SignInInternal::setUserInfoHost(provider_->host());
    configuration_->setApplicationIdentifier(std::string("com.zantor.vell.test"));
    configuration_->setLanguageCode(std::string("en-GB"));
    refreshToken_ = provider_->issueRefreshToken(configuration_->libraryClientID(), kUserID, kSSOLoginScope);
    identity_ = signedIn(kUserID, kEmail, refreshToken_);
  }
  void TearDown() override {
    identity_.reset();
    provider_.reset();
    NFKOAuth2SignInInternal::setAccountsHost(std::nullopt);
    NFKOAuth2SignInInternal::setAuthorizationHost(std::nullopt);
    NFKOAuth2SignInInternal::setUserInfoHost(std::nullopt);
    platform::setTrustedCAFile(previousCA_);
  }

  // The form fields of the last request to `path`.
  std::map<std::string, std::string> lastForm(const std::string& path) {
    auto requests = provider_->requestsTo(path);
    EXPECT_FALSE(requests.empty()) << path;
    if (requests.empty()) return {};
    return accountprovider::AccountProvider::parseForm(requests.back().body).value_or(std::map<std::string, std::string>{});
  }

  void setBehaviour(const std::function<void(accountprovider::Behaviour&)>& change) {
    auto behaviour = provider_->behaviour();
    change(behaviour);
    provider_->setBehaviour(behaviour);
  }

  testserver::TestCertificateAuthority authority_;
  std::optional<std::filesystem::path> previousCA_;
  std::unique_ptr<accountprovider::AccountProvider> provider_;
  std::string refreshToken_;
  std::shared_ptr<SSOIdentityPrivate> identity_;
};

// A callback's arguments, recorded once it ran. The record outlives the test if a late callback
// comes.
template <class... T>
class Recorded {
 public:
  std::function<void(T...)> callback() {
    return [state = state_](T... args) {
      ++state->calls;
      state->values = std::make_tuple(std::move(args)...);
    };
  }
  bool wait(double seconds = 20) {
    return platform::runMainLoopUntil([state = state_] { return state->calls > 0; }, seconds);
  }
  int calls() const { return state_->calls; }
  template <std::size_t I>
  const auto& get() const {
    return std::get<I>(state_->values);
  }

 private:
  struct State {
    int calls = 0;
    std::tuple<T...> values;
  };
  std::shared_ptr<State> state_ = std::make_shared<State>();
};

}  // namespace ssotest
