// "vell-mainapp signin": the sign-in screens run as a program against the stand-in provider. An
// account added through the web sign-in stays in the shared keychain, where a second run finds it
// in the account list; a cancel is reported as such; each screen is written as a picture; and
// command lines it cannot run are refused with the reason.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "SSOAuth/SSOConfiguration.h"
#include "SSOAuth/SSOIdentity.h"
#include "tools/accountprovider/account_provider.h"
#include "tools/mainapp/tests/mainapp_fixture.h"
#include "tools/testserver/test_ca.h"

namespace {

class SignInCommandTest : public mainapp_test::MainAppFixture {
 protected:
  SignInCommandTest() {
    provider_ = std::make_unique<accountprovider::AccountProvider>(authority_.issueLoopback());
    SSOConfiguration library("vell-mainapp-test");
    provider_->addClient({library.libraryClientID(), library.libraryClientSecret()});
    provider_->addClient({std::string(VELL_EXTENSIONS_CLIENT_ID) + "." + kSSOClientIDDomainSuffix, ""});
    provider_->addAccount({"1004", "dan@zmail.com", true, "Dan"});
    provider_->addAccount({"1005", "eve@zmail.com", true, "Eve"});
    auto behaviour = provider_->behaviour();
    behaviour.interactivePages = true;
    provider_->setBehaviour(behaviour);
    ::setenv("VELL_CA_FILE", authority_.certificateFile().c_str(), 1);
    ::setenv("VELL_ACCOUNTS_HOST", provider_->host().c_str(), 1);
    ::setenv("VELL_API_HOST", provider_->host().c_str(), 1);
  }
  ~SignInCommandTest() override {
    for (const char* name : {"VELL_CA_FILE", "VELL_ACCOUNTS_HOST", "VELL_API_HOST"}) ::unsetenv(name);
  }
  mainapp_test::Outcome signin(const std::string& arguments) { return mainApp("signin " + arguments); }

  testserver::TestCertificateAuthority authority_;
  std::unique_ptr<accountprovider::AccountProvider> provider_;
};

TEST_F(SignInCommandTest, AnAddedAccountStaysForTheNextRunWhichChoosesItInTheList) {
  provider_->setApprovingAccount(std::string("1004"));
  const auto pictures = folder_ / "pictures";
  auto added = signin("--flow add-account --as dan@zmail.com --picture '" + pictures.string() + "'");
  ASSERT_EQ(added.status, 0) << added.output;
  EXPECT_NE(added.output.find("add-account: signed in dan@zmail.com (1004)"), std::string::npos) << added.output;
  // The screens were written as they appeared, and named in the output; the last one is the host's
  // screen that remains once the sign-in has gone.
  std::vector<std::string> written;
  for (const auto& entry : std::filesystem::directory_iterator(pictures)) {
    written.push_back(entry.path().filename().string());
    EXPECT_NE(added.output.find("picture: " + entry.path().string()), std::string::npos) << entry.path();
  }
  std::sort(written.begin(), written.end());
  ASSERT_FALSE(written.empty()) << added.output;
  EXPECT_EQ(written.back().substr(2), "-host.png") << added.output;

  auto chosen = signin("--flow sign-in --choose dan@zmail.com");
  ASSERT_EQ(chosen.status, 0) << chosen.output;
  EXPECT_NE(chosen.output.find("sign-in: signed in dan@zmail.com (1004)"), std::string::npos) << chosen.output;

  provider_->setApprovingAccount(std::string("1005"));
  auto switched = signin("--flow switch --as eve@zmail.com");
  ASSERT_EQ(switched.status, 0) << switched.output;
  EXPECT_NE(switched.output.find("switch: dan@zmail.com (1004) -> eve@zmail.com (1005)"), std::string::npos)
      << switched.output;
}

TEST_F(SignInCommandTest, TheExpressPanelSignsInContinuesAndSkipsAndTheManagerRemovesTheAccount) {
  provider_->setApprovingAccount(std::string("1004"));
  // No account yet: continue opens the full sign-in.
  auto first = signin("--flow express --as dan@zmail.com");
  ASSERT_EQ(first.status, 0) << first.output;
  EXPECT_NE(first.output.find("express: signed in dan@zmail.com (1004)"), std::string::npos) << first.output;
  auto again = signin("--flow express --choose dan@zmail.com");
  ASSERT_EQ(again.status, 0) << again.output;
  EXPECT_NE(again.output.find("express: signed in dan@zmail.com (1004)"), std::string::npos) << again.output;
  auto skipped = signin("--flow express --cancel");
  ASSERT_EQ(skipped.status, 0) << skipped.output;
  EXPECT_NE(skipped.output.find("express: skipped"), std::string::npos) << skipped.output;

  auto removed = signin("--flow manage --choose dan@zmail.com");
  ASSERT_EQ(removed.status, 0) << removed.output;
  EXPECT_NE(removed.output.find("manage: removed dan@zmail.com (1004)"), std::string::npos) << removed.output;
  auto gone = signin("--flow express --choose dan@zmail.com");
  EXPECT_NE(gone.status, 0) << gone.output;
}

TEST_F(SignInCommandTest, ACancelledFlowSaysSoAndFails) {
  auto cancelled = signin("--flow add-account --cancel");
  EXPECT_EQ(cancelled.status, 1) << cancelled.output;
  EXPECT_NE(cancelled.output.find("cancelled (com.zantor.sso -204"), std::string::npos) << cancelled.output;
}

TEST_F(SignInCommandTest, CommandLinesItCannotRunAreRefusedWithTheReason) {
  struct Case {
    const char* arguments;
    const char* reason;
  };
  const Case cases[] = {
      {"--as dan@zmail.com", "signin needs --flow"},
      {"--flow sideways --cancel", "unknown flow 'sideways'"},
      {"--flow sign-in", "say what the user does"},
      {"--flow sign-in --as dan", "--as needs an e-mail address"},
      {"--flow sign-in --cancel --as dan@zmail.com", "--cancel leaves the flow at once"},
      {"--flow switch --choose a@zmail.com --choose b@zmail.com", "only the select flow chooses several accounts"},
      {"--flow sign-in --picture", "--picture needs a value"},
  };
  for (const auto& c : cases) {
    auto outcome = signin(c.arguments);
    EXPECT_EQ(outcome.status, 2) << c.arguments;
    EXPECT_NE(outcome.output.find(c.reason), std::string::npos) << c.arguments << ": ";
  }
  auto noAccount = signin("--flow switch --cancel");
  EXPECT_EQ(noAccount.status, 1);
  EXPECT_NE(noAccount.output.find("no account on this device to switch from"), std::string::npos);
}

}  // namespace
