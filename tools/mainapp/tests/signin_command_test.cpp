// "vell-mainapp signin": the sign-in screens run as a program against the stand-in provider, whose
// pages sign the approved account in as soon as they load. An account added through the web
// sign-in stays in the shared keychain, where a second run finds it in the account list; a cancel
// signs nobody in; the user stand-in fails when the flow does not do what it was told, and says at
// once what stopped a sign-in; each screen is drawn once it has settled; and command lines it
// cannot run are refused with the reason.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "SSOAuth/SSOConfiguration.h"
#include "SSOAuth/SSOIdentity.h"
#include "SSOAuth/SSOKeychain.h"
#include "platform/base/image.h"
#include "platform/security/keychain.h"
#include "tools/accountprovider/account_provider.h"
#include "tools/mainapp/tests/mainapp_fixture.h"
#include "tools/testserver/test_ca.h"

namespace {

using namespace std::chrono_literals;

class SignInCommandTest : public mainapp_test::MainAppFixture {
 protected:
  SignInCommandTest() {
    provider_ = std::make_unique<accountprovider::AccountProvider>(authority_.issueLoopback());
    SSOConfiguration library("vell-mainapp-test");
    provider_->addClient({library.libraryClientID(), library.libraryClientSecret()});
    provider_->addClient({std::string(VELL_EXTENSIONS_CLIENT_ID) + "." + kSSOClientIDDomainSuffix, ""});
    provider_->addAccount({"1004", "dan@zmail.com", true, "Dan"});
    provider_->addAccount({"1005", "eve@zmail.com", true, "Eve"});
    ::setenv("VELL_CA_FILE", authority_.certificateFile().c_str(), 1);
    ::setenv("VELL_ACCOUNTS_HOST", provider_->host().c_str(), 1);
    ::setenv("VELL_API_HOST", provider_->host().c_str(), 1);
  }
  ~SignInCommandTest() override {
    for (const char* name : {"VELL_CA_FILE", "VELL_ACCOUNTS_HOST", "VELL_API_HOST"}) ::unsetenv(name);
  }
  void TearDown() override {
    platform::Keychain::setShared(nullptr);
    SSOKeychain::resetAccessGroupCache();
  }

  mainapp_test::Outcome signin(const std::string& arguments) { return mainApp("signin " + arguments); }

  // Signs the account in through the web sign-in, as the provider approves it.
  void signInThroughTheProvider(const std::string& userId, const std::string& email) {
    provider_->setApprovingAccount(userId);
    auto added = signin("--flow add-account --as " + email);
    ASSERT_EQ(added.status, 0) << added.output;
  }

  // The e-mails of the accounts in the shared keychain, as another program reads them.
  std::vector<std::string> keychainEmails() {
    platform::Keychain::setShared(std::make_shared<platform::Keychain>(platform::KeychainSettings::fromEnvironment()));
    SSOKeychain::resetAccessGroupCache();
    std::optional<platform::Error> error;
    auto identities = SSOKeychain::identitiesForConfiguration(SSOConfiguration::make("extension.client"), error);
    std::vector<std::string> emails;
    for (const auto& [id, identity] : identities.value_or(SSOIdentityMap{})) emails.push_back(identity->userEmail().value_or(""));
    std::sort(emails.begin(), emails.end());
    return emails;
  }

  // The picture files of a folder, by name.
  static std::vector<std::string> pictureNames(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    if (!std::filesystem::is_directory(folder)) return names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

  testserver::TestCertificateAuthority authority_;
  std::unique_ptr<accountprovider::AccountProvider> provider_;
};

TEST_F(SignInCommandTest, AnAddedAccountStaysForTheNextRunWhichChoosesItInTheList) {
  provider_->setApprovingAccount(std::string("1004"));
  const auto pictures = folder_ / "pictures";
  auto added = signin("--flow add-account --as dan@zmail.com --picture '" + pictures.string() + "'");
  ASSERT_EQ(added.status, 0) << added.output;
  EXPECT_NE(added.output.find("add-account: signed in dan@zmail.com (1004)"), std::string::npos) << added.output;
  // The pictures are named in the output; the last one is the host's screen that remains once the
  // sign-in has gone.
  auto written = pictureNames(pictures);
  ASSERT_FALSE(written.empty()) << added.output;
  for (const auto& name : written) EXPECT_NE(added.output.find("picture: " + (pictures / name).string()), std::string::npos) << name;
  EXPECT_EQ(written.back().substr(2), "-host.png") << added.output;
  EXPECT_EQ(keychainEmails(), (std::vector<std::string>{"dan@zmail.com"}));

  // The list is drawn before the user chooses in it.
  const auto listPictures = folder_ / "list";
  auto chosen = signin("--flow sign-in --choose dan@zmail.com --picture '" + listPictures.string() + "'");
  ASSERT_EQ(chosen.status, 0) << chosen.output;
  EXPECT_NE(chosen.output.find("sign-in: signed in dan@zmail.com (1004)"), std::string::npos) << chosen.output;
  EXPECT_EQ(pictureNames(listPictures), (std::vector<std::string>{"01-selector.png", "02-host.png"})) << chosen.output;

  provider_->setApprovingAccount(std::string("1005"));
  auto switched = signin("--flow switch --as eve@zmail.com");
  ASSERT_EQ(switched.status, 0) << switched.output;
  EXPECT_NE(switched.output.find("switch: dan@zmail.com (1004) -> eve@zmail.com (1005)"), std::string::npos)
      << switched.output;
}

TEST_F(SignInCommandTest, EachScreenIsDrawnOnceItHasSettledAndBeforeTheUserActsOnIt) {
  signInThroughTheProvider("1004", "dan@zmail.com");
  const auto pictures = folder_ / "pictures";
  auto chosen = signin("--flow select --choose dan@zmail.com --picture '" + pictures.string() + "'");
  ASSERT_EQ(chosen.status, 0) << chosen.output;
  EXPECT_NE(chosen.output.find("select: [dan@zmail.com (1004)]"), std::string::npos) << chosen.output;
  ASSERT_EQ(pictureNames(pictures), (std::vector<std::string>{"01-selector.png", "02-host.png"})) << chosen.output;
  auto decoded = platform::Image::decodeFile(pictures / "01-selector.png");
  ASSERT_TRUE(decoded.ok());
  const auto& image = decoded.value();
  const auto size = image.pixelSize();
  auto isBlue = [&image](int x, int y) {
    const auto pixel = image.pixelAt(x, y);
    return int(pixel[2]) > int(pixel[0]) + 80;
  };
  // The list slides up from the bottom: once it has arrived, its blue bar fills the top corners
  // (during the slide the host's screen shows there).
  EXPECT_TRUE(isBlue(4, 4));
  EXPECT_TRUE(isBlue(size.width - 5, 4));
  // Dan's switch, at the end of the first row, is still off (grey): the user had not tapped yet.
  bool switchedOn = false;
  for (int y = size.height * 90 / 667; y < size.height * 130 / 667; ++y)
    for (int x = size.width - size.width * 60 / 375; x < size.width - 4; ++x) switchedOn = switchedOn || isBlue(x, y);
  EXPECT_FALSE(switchedOn);
}

TEST_F(SignInCommandTest, TheExpressPanelAndTheManagerAreDrawnUnderTheirNamesAndDoAsTold) {
  provider_->setApprovingAccount(std::string("1004"));
  // No account yet: continue opens the full sign-in.
  auto first = signin("--flow express --as dan@zmail.com");
  ASSERT_EQ(first.status, 0) << first.output;
  EXPECT_NE(first.output.find("express: signed in dan@zmail.com (1004)"), std::string::npos) << first.output;
  const auto panel = folder_ / "panel";
  auto again = signin("--flow express --choose dan@zmail.com --picture '" + panel.string() + "'");
  ASSERT_EQ(again.status, 0) << again.output;
  EXPECT_NE(again.output.find("express: signed in dan@zmail.com (1004)"), std::string::npos) << again.output;
  EXPECT_EQ(pictureNames(panel), (std::vector<std::string>{"01-express.png"})) << again.output;
  auto skipped = signin("--flow express --cancel");
  ASSERT_EQ(skipped.status, 0) << skipped.output;
  EXPECT_NE(skipped.output.find("express: skipped"), std::string::npos) << skipped.output;

  const auto manager = folder_ / "manager";
  auto removed = signin("--flow manage --choose dan@zmail.com --picture '" + manager.string() + "'");
  ASSERT_EQ(removed.status, 0) << removed.output;
  EXPECT_NE(removed.output.find("manage: removed dan@zmail.com (1004)"), std::string::npos) << removed.output;
  EXPECT_EQ(pictureNames(manager),
            (std::vector<std::string>{"01-manager.png", "02-details.png", "03-dialog.png", "04-manager.png"}))
      << removed.output;
  EXPECT_TRUE(keychainEmails().empty());
  auto gone = signin("--flow express --choose dan@zmail.com");
  EXPECT_EQ(gone.status, 1) << gone.output;
}

TEST_F(SignInCommandTest, ACancelSignsNobodyInThoughTheProviderWouldAtOnce) {
  provider_->setApprovingAccount(std::string("1004"));
  for (const char* flow : {"add-account", "sign-in"}) {
    auto cancelled = signin(std::string("--flow ") + flow + " --cancel");
    EXPECT_EQ(cancelled.status, 0) << flow << ": " << cancelled.output;
    EXPECT_NE(cancelled.output.find(std::string(flow) + ": cancelled"), std::string::npos) << cancelled.output;
    EXPECT_EQ(cancelled.output.find("signed in"), std::string::npos) << cancelled.output;
  }
  EXPECT_TRUE(keychainEmails().empty());
}

TEST_F(SignInCommandTest, AFlowThatDoesNotDoWhatTheUserWasToldFails) {
  signInThroughTheProvider("1004", "dan@zmail.com");
  struct Case {
    const char* arguments;
    const char* says;
  };
  const Case cases[] = {
      // The provider signs in the account it approves, whatever the user types.
      {"--flow add-account --as eve@zmail.com", "the flow ended with dan@zmail.com, not eve@zmail.com"},
      {"--flow express --choose nobody@zmail.com", "nobody@zmail.com is not an account on this device (it has dan@zmail.com)"},
      {"--flow select --choose dan@zmail.com --choose nobody@zmail.com", "nobody@zmail.com is not an account on this device"},
      {"--flow reauth --choose nobody@zmail.com", "nobody@zmail.com is not an account on this device"},
  };
  for (const auto& c : cases) {
    auto run = signin(c.arguments);
    EXPECT_EQ(run.status, 1) << c.arguments << ": " << run.output;
    EXPECT_NE(run.output.find(c.says), std::string::npos) << c.arguments << ": " << run.output;
  }
  // Nothing was chosen or signed in for an account that is not there.
  EXPECT_EQ(keychainEmails(), (std::vector<std::string>{"dan@zmail.com"}));
  EXPECT_EQ(signin("--flow express --choose nobody@zmail.com").output.find("express: signed in"), std::string::npos);
}

TEST_F(SignInCommandTest, WhatStopsASignInIsSaidAtOnce) {
  struct Case {
    const char* what;
    std::string commandLine;
    const char* says;
  };
  const std::string program = std::string("'") + VELL_MAINAPP + "' --container '" + container().string() + "' signin ";
  const Case cases[] = {
      {"no account approved", program + "--flow add-account --as dan@zmail.com",
       "the account provider denied the sign-in"},
      {"offline, with the provider's own hosts",
       "env -u VELL_ACCOUNTS_HOST -u VELL_API_HOST VELL_FORCE_OFFLINE=1 " + program + "--flow add-account --as dan@zmail.com",
       "dialog: No connection"},
  };
  for (const auto& c : cases) {
    const auto start = std::chrono::steady_clock::now();
    auto run = runCommand(c.commandLine);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 45s) << c.what;
    EXPECT_EQ(run.status, 1) << c.what << ": " << run.output;
    EXPECT_NE(run.output.find(c.says), std::string::npos) << c.what << ": " << run.output;
    EXPECT_NE(run.output.find("add-account: cancelled"), std::string::npos) << c.what << ": " << run.output;
  }
  // The provider stopped: its "No connection" dialog is answered and printed with the reason.
  provider_.reset();
  const auto start = std::chrono::steady_clock::now();
  auto stopped = signin("--flow add-account --as dan@zmail.com");
  EXPECT_LT(std::chrono::steady_clock::now() - start, 45s);
  EXPECT_EQ(stopped.status, 1) << stopped.output;
  EXPECT_NE(stopped.output.find("dialog: No connection"), std::string::npos) << stopped.output;
  EXPECT_NE(stopped.output.find("vell-mainapp: the sign-in stopped with a dialog"), std::string::npos) << stopped.output;
  EXPECT_TRUE(keychainEmails().empty());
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
    EXPECT_EQ(outcome.status, 64) << c.arguments;
    EXPECT_NE(outcome.output.find(c.reason), std::string::npos) << c.arguments << ": ";
  }
  auto noAccount = signin("--flow switch --cancel");
  EXPECT_EQ(noAccount.status, 1);
  EXPECT_NE(noAccount.output.find("no account on this device to switch from"), std::string::npos);
}

}  // namespace
