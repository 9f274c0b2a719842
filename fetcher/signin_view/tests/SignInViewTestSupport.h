// Fixtures of the web sign-in screen's tests: a keychain in a temporary folder as the default, and
// the stand-in provider as the sign-in's accounts and API host.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <random>

#include "fetcher/signin_view/NFKOAuth2Keychain.h"
#include "fetcher/tests/OAuth2TestSupport.h"
#include "platform/security/keychain.h"

using namespace oauth2test;

// Keeps the sign-in's keychain in a fresh folder for the test's life.
class TemporaryKeychain {
 public:
  TemporaryKeychain() {
    directory_ = std::filesystem::temp_directory_path() /
                 ("vell-signin-keychain-" + std::to_string(std::random_device()()));
    platform::KeychainSettings settings;
    settings.directory = directory_;
    keychain_ = std::make_shared<platform::Keychain>(settings);
    NFKOAuth2Keychain::setDefaultKeychain(std::make_shared<NFKOAuth2Keychain>(keychain_));
  }
  ~TemporaryKeychain() {
    NFKOAuth2Keychain::setDefaultKeychain(nullptr);
    std::error_code ignored;
    std::filesystem::remove_all(directory_, ignored);
  }
  const std::shared_ptr<platform::Keychain>& keychain() const { return keychain_; }

 private:
  std::filesystem::path directory_;
  std::shared_ptr<platform::Keychain> keychain_;
};

class TemporaryKeychainTest : public ::testing::Test {
 protected:
  TemporaryKeychain temporary_;
  std::shared_ptr<platform::Keychain> platformKeychain_ = temporary_.keychain();
};

// The stand-in provider, reached through the sign-in class's default endpoints.
class SignInViewTest : public OAuth2Test {
 protected:
  void SetUp() override {
    OAuth2Test::SetUp();
    ::setenv("VELL_ACCOUNTS_HOST", provider_->host().c_str(), 1);
    ::setenv("VELL_API_HOST", provider_->host().c_str(), 1);
  }
  void TearDown() override {
    ::unsetenv("VELL_ACCOUNTS_HOST");
    ::unsetenv("VELL_API_HOST");
    OAuth2Test::TearDown();
  }

  TemporaryKeychain keychain_;
};
