// The interface controller end to end: an account added through the selector and the stand-in
// provider's page is stored in the shared keychain, where another process (this test program run
// again) finds it; and a sign-in through the outside browser completes when the browser's redirect
// to the app's callback URL comes back through the service.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "SSOAuth/Interface/tests/SSOInterfaceControllerFixture.h"
#include "SSOAuth/Interface/tests/SSOStandInBrowser.h"
#include "SSOAuth/SSOConfiguration.h"
#include "platform/base/tests/test_support.h"

namespace {

constexpr const char* kReaderVariable = "VELL_SSO_INTERFACE_READER";

using ssoui_test::InterfaceControllerTest;

class SSOInterfaceControllerEndToEndTest : public InterfaceControllerTest {
 protected:
  // An add-account flow that the provider advises to run in the outside browser.
  void startOutsideBrowserSignIn() {
    configuration_->setEnableSafariVC(true);
    setBehaviour([](accountprovider::Behaviour& behaviour) { behaviour.adviceCode = "EXTERNAL"; });
    controllerWith(0);
    browser_ = std::make_unique<ssoui_test::ScopedStandInBrowser>(service_);
    controller_->startAddAccountShowingCancelButton(true, signInRecorder());
  }
  std::unique_ptr<ssoui_test::ScopedStandInBrowser> browser_;
};

}  // namespace

// Run only as the child of the test below: lists the accounts the shared keychain holds.
TEST(SSOInterfaceControllerReaderProcess, ListsTheSharedKeychainsAccounts) {
  if (!std::getenv(kReaderVariable)) GTEST_SKIP() << "runs only as the reader process of the end-to-end test";
  platform::Keychain::setShared(std::make_shared<platform::Keychain>(platform::KeychainSettings::fromEnvironment()));
  auto service = SSOService::make(SSOConfiguration::make(ssotest::kHostClientID));
  std::string line = "accounts:";
  for (const auto& identity : service->identitiesSortedForDisplay()) {
    line += ' ';
    line += identity->userEmail().value_or("?");
  }
  std::printf("%s\n", line.c_str());
  std::fflush(stdout);
}

TEST_F(SSOInterfaceControllerEndToEndTest, AnAccountAddedThroughTheSelectorIsFoundByAnotherProcess) {
  if (std::getenv(kReaderVariable)) GTEST_SKIP();
  controllerWith(1);
  controller_->startSignIn(signInRecorder());
  settle();
  // The provider's page signs in the account it approves.
  provider_->setApprovingAccount(std::string("1004"));
  tapAddAccount();
  ASSERT_TRUE(waitForOutcome());
  EXPECT_EQ(outcome_->calls, std::vector<std::string>{"(dan, nil)"});
  settle();
  expectReleased();

  platform::test_support::ScopedNoTestShards unsharded;
  platform::test_support::ScopedEnvironment reader(kReaderVariable, "1");
  const auto child = platform::test_support::runProcess(
      {"/proc/self/exe", "--gtest_filter=SSOInterfaceControllerReaderProcess.ListsTheSharedKeychainsAccounts"});
  EXPECT_EQ(child.exitCode, 0) << child.output;
  std::istringstream lines(child.output);
  std::string line, accounts;
  while (std::getline(lines, line))
    if (line.rfind("accounts:", 0) == 0) accounts = line;
  EXPECT_EQ(accounts, "accounts: ada@zmail.com dan@zmail.com") << child.output;
}

TEST_F(SSOInterfaceControllerEndToEndTest, AnOutsideBrowserSignInCompletesThroughTheCallbackURL) {
  if (std::getenv(kReaderVariable)) GTEST_SKIP();
  startOutsideBrowserSignIn();
  const auto& log = ssoui_test::standInBrowserLog();
  ASSERT_TRUE(settleUntil([&] {
    return log->screen && log->screen->webView()->documentHTML().find("<form") != std::string::npos;
  }));
  // The browser is presented, not pushed, and the shield is gone once it is up.
  EXPECT_EQ(root_->presentedViewController(), log->screen);
  EXPECT_FALSE(controller_->navigationController());
  EXPECT_TRUE(settleUntil([&] { return !controller_->loadingShieldView(); }));
  // The provider's answer in the browser is the redirect to the app's callback URL, which the system
  // opens the app with: the host hands it to the service.
  const auto page = platform::Url::parse(log->authURLs.at(0));
  ASSERT_TRUE(page && page->query());
  auto fields = accountprovider::AccountProvider::parseForm(*page->query()).value_or(std::map<std::string, std::string>{});
  ASSERT_TRUE(fields.count("code_challenge"));
  const auto code = provider_->issueCode(fields.at("client_id"), "1004", fields.count("scope") ? fields.at("scope") : std::string(kSSOLoginScope), fields.at("redirect_uri"),
                                         fields.at("code_challenge"));
  EXPECT_FALSE(service_->applicationOpenURL(nullptr, *platform::Url::parse("vell-other:/callback?authorization_code=" + code)));
  const auto callback = *platform::Url::parse(fields.at("redirect_uri") + "?login=code&authorization_code=" + code);
  log->screen->openedURLs.push_back(callback.absoluteString());
  EXPECT_TRUE(service_->applicationOpenURL(nullptr, callback));
  ASSERT_TRUE(waitForOutcome());
  settle();
  EXPECT_EQ(outcome_->calls, std::vector<std::string>{"(dan, nil)"});
  ASSERT_EQ(log->screen->openedURLs.size(), 1u);
  EXPECT_EQ(log->screen->openedURLs[0].rfind(configuration_->callbackURLString(), 0), 0u);
  EXPECT_EQ(log->willBeDismissed, 1);
  EXPECT_TRUE(screensGone());
  EXPECT_EQ(service_->identities().count("1004"), 1u);
  log->screen.reset();
  expectReleased();
}

TEST_F(SSOInterfaceControllerEndToEndTest, AbandoningTheOutsideBrowserEndsTheSignInWithItsError) {
  if (std::getenv(kReaderVariable)) GTEST_SKIP();
  startOutsideBrowserSignIn();
  const auto& log = ssoui_test::standInBrowserLog();
  ASSERT_TRUE(settleUntil([&] { return log->screen && log->cancel; }));
  log->cancel(SSOService::errorForCancelWithDismissal(true));
  ASSERT_TRUE(waitForOutcome());
  settle();
  EXPECT_EQ(outcome_->calls, std::vector<std::string>{"(none, -204)"});
  // A later callback URL finds nothing pending.
  EXPECT_FALSE(service_->applicationOpenURL(nullptr, *platform::Url::parse(configuration_->callbackURLString() + "?code=x")));
  log->screen.reset();
  log->cancel = nullptr;
}
