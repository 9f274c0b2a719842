// "vell-mainapp signin": the sign-in screens run as a program against the stand-in provider, whose
// pages sign the approved account in as soon as they load. An account added through the web
// sign-in stays in the shared keychain, where a second run finds it in the account list; a cancel
// signs nobody in; the user stand-in fails when the flow does not do what it was told, and says at
// once what stopped a sign-in; a flow that fails leaves the keychain's and the store's accounts as
// they were; each screen is drawn once it has settled; and command lines it cannot run are refused
// with the reason.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "SSOAuth/SSOConfiguration.h"
#include "SSOAuth/SSOIdentity.h"
#include "SSOAuth/SSOKeychain.h"
#include "Source/Model/NTRAccount.h"
#include "platform/base/image.h"
#include "platform/security/digest.h"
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

  // This process reads the programs' keychain afresh, as another program would.
  static void readTheProgramsKeychain() {
    platform::Keychain::setShared(std::make_shared<platform::Keychain>(platform::KeychainSettings::fromEnvironment()));
    SSOKeychain::resetAccessGroupCache();
  }

  // The e-mails of the accounts in the shared keychain, as another program reads them.
  std::vector<std::string> keychainEmails() {
    readTheProgramsKeychain();
    std::optional<platform::Error> error;
    auto identities = SSOKeychain::identitiesForConfiguration(SSOConfiguration::make("extension.client"), error);
    std::vector<std::string> emails;
    for (const auto& [id, identity] : identities.value_or(SSOIdentityMap{})) emails.push_back(identity->userEmail().value_or(""));
    std::sort(emails.begin(), emails.end());
    return emails;
  }

  // The accounts' items of the shared keychain (identities and their optional data: tokens, last
  // use), as another program reads them: "service account" with a digest of the item's data.
  std::map<std::string, std::string> accountItems() {
    readTheProgramsKeychain();
    platform::KeychainQuery query;  // every item of the shared group
    query.accessGroup = SSOSharedKeychain::accessGroup();
    query.matchLimit = platform::KeychainMatchLimit::All;
    query.returnAttributes = true;
    query.returnData = true;
    std::vector<platform::KeychainItem> items;
    const auto status = SSOSharedKeychain::secItemCopyMatching(query, &items);
    EXPECT_TRUE(status == platform::kKeychainSuccess || status == platform::kKeychainItemNotFound) << status;
    std::map<std::string, std::string> found;
    for (const auto& item : items) {
      const std::string service = item.service.value_or("");
      if (service != kSSOKeychainServiceName && service.rfind(kSSOOptionalDataServicePrefix, 0) != 0) continue;
      const auto digest = platform::sha256(item.data.value_or(platform::Bytes{}));
      found[service + " " + item.account.value_or("")] = platform::lowercaseHex(digest);
    }
    return found;
  }

  // The ids of the store's accounts, as an extension opens the store.
  std::vector<std::string> storeAccountIds() {
    std::vector<std::string> ids;
    auto accounts = openStore()->accountStore()->getAccounts();
    EXPECT_TRUE(accounts);
    for (const auto& account : accounts.value_or(std::vector<std::shared_ptr<NTRAccount>>{}))
      ids.push_back(account->accountId().value_or(""));
    return ids;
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

TEST_F(SignInCommandTest, AFlowThatEndsWithAnotherAccountLeavesTheKeychainAndTheStoreAsTheyWere) {
  provider_->addAccount({"1006", "fay@zmail.com", true, "Fay"});
  struct Case {
    bool danBefore;  // Dan is signed in before the flow, in the store and the keychain
    const char* approves;
    const char* arguments;
    const char* says;
  };
  const Case cases[] = {
      {false, "1004", "--flow add-account --as eve@zmail.com", "the flow ended with dan@zmail.com, not eve@zmail.com"},
      // Dan signed in again, with new tokens.
      {true, "1004", "--flow sign-in --as eve@zmail.com", "the flow ended with dan@zmail.com, not eve@zmail.com"},
      // Eve added beside Dan, who was chosen as told (a new last use).
      {true, "1005", "--flow select --choose dan@zmail.com --as fay@zmail.com",
       "the flow ended with dan@zmail.com, eve@zmail.com, not fay@zmail.com"},
      // The library itself refuses another account than the one to sign in again; what it cached
      // for Dan on the way (an access token, his name) is undone.
      {true, "1005", "--flow reauth --choose dan@zmail.com", "reauth: failed"},
  };
  SSOConfiguration library("vell-mainapp-test");
  for (const auto& c : cases) {
    std::filesystem::remove_all(container());
    std::filesystem::remove_all(folder_ / "keychains");
    std::string danToken;
    if (c.danBefore) {
      danToken = provider_->issueRefreshToken(library.libraryClientID(), "1004", kSSOLoginScope);
      auto added = mainApp("add-account 1004 dan@zmail.com --refresh-token " + danToken);
      ASSERT_EQ(added.status, 0) << added.output;
    } else {
      auto created = mainApp("create-store");
      ASSERT_EQ(created.status, 0) << created.output;
    }
    const auto keychainBefore = accountItems();
    const auto storeBefore = storeAccountIds();

    provider_->setApprovingAccount(std::string(c.approves));
    auto run = signin(c.arguments);
    EXPECT_EQ(run.status, 1) << c.arguments << ": " << run.output;
    EXPECT_NE(run.output.find(c.says), std::string::npos) << c.arguments << ": " << run.output;
    EXPECT_EQ(accountItems(), keychainBefore) << c.arguments << ": " << run.output;
    EXPECT_EQ(storeAccountIds(), storeBefore) << c.arguments;
    // Dan's own sign-in still works: his token was not revoked.
    if (c.danBefore) {
      EXPECT_FALSE(provider_->isRevoked(danToken)) << c.arguments;
    }
  }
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

  // A keychain it cannot read: no flow starts, as a failed one could not be undone.
  const auto notAFolder = folder_ / "not-a-folder";
  std::ofstream(notAFolder) << "a file";
  auto unreadable =
      runCommand("VELL_KEYCHAIN_DIR='" + notAFolder.string() + "' " + program + "--flow add-account --as dan@zmail.com");
  EXPECT_EQ(unreadable.status, 1) << unreadable.output;
  EXPECT_NE(unreadable.output.find("the shared keychain cannot be read"), std::string::npos) << unreadable.output;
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
