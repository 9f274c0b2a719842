// The fast-setup screen on the stand-in provider's interactive page: the page's signals fill the
// header with a title and then the account's picture, fetched over https from the provider.
#include <gtest/gtest.h>

#include <cstdlib>

#include "SSOAuth/SSOConfiguration.h"
#include "SSOAuth/SSOKeychain.h"
#include "SSOAuth/WebSignIn/SSOFastSetupSignInViewController.h"
#include "SSOAuth/WebSignIn/SSONFKOAuth2SignIn.h"
#include "tools/accountprovider/user_stand_in.h"
#include "platform/base/tests/test_support.h"
#include "platform/dispatch/run_main_loop.h"
#include "platform/net/server_trust.h"
#include "platform/security/keychain.h"
#include "platform/ui/image/image_view.h"
#include "platform/ui/text/label.h"
#include "tools/accountprovider/account_provider.h"
#include "tools/testserver/test_ca.h"
#include "uikit/Core/tests/KitTestSupport.h"

namespace {

using platform::test_support::ScopedEnvironment;

// The sign-in keeps what it learns in the keychain and the program's defaults: this test's own, not
// the user's, which every other test program and copy of this one would share. The process-wide
// keychain and trusted CA are this test's while it runs, also when it fails.
class SSOFastSetupSignallingTest : public ::testing::Test {
 protected:
  SSOFastSetupSignallingTest() {
    platform::Keychain::setShared(nullptr);
    SSOKeychain::resetAccessGroupCache();
  }
  ~SSOFastSetupSignallingTest() override {
    platform::Keychain::setShared(nullptr);
    SSOKeychain::resetAccessGroupCache();
    platform::setTrustedCAFile(previousCA_);
  }

  platform::test_support::TempFolder folder_;
  ScopedEnvironment home_{"VELL_HOME", (folder_ / "home").string()};
  ScopedEnvironment keychains_{"VELL_KEYCHAIN_DIR", (folder_ / "keychains").string()};
  ScopedEnvironment preferences_{"VELL_PREFERENCES_DIR", (folder_ / "preferences").string()};
  std::optional<std::filesystem::path> previousCA_ = platform::trustedCAFile();
};

TEST_F(SSOFastSetupSignallingTest, TheProvidersPageFillsTheHeaderWithATitleAndThenThePicture) {
  testserver::TestCertificateAuthority authority;
  platform::setTrustedCAFile(authority.certificateFile());
  accountprovider::AccountProvider provider(authority.issueLoopback());
  auto configuration = SSOConfiguration::make("client.test");
  provider.addClient({configuration->libraryClientID(), configuration->libraryClientSecret()});
  provider.addAccount({"1001", "ada@example.test", true, "Ada"});
  provider.setApprovingAccount(std::string("1001"));
  static const unsigned char kPNG[] = {
      0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x48, 0x44, 0x52, 0x00, 0x00,
      0x00, 0x02, 0x00, 0x00, 0x00, 0x02, 0x08, 0x02, 0x00, 0x00, 0x00, 0xfd, 0xd4, 0x9a, 0x73, 0x00, 0x00, 0x00,
      0x10, 0x49, 0x44, 0x41, 0x54, 0x78, 0x9c, 0x63, 0xf8, 0xcf, 0xc0, 0x00, 0x44, 0x0c, 0x10, 0x0a, 0x00, 0x1f,
      0xee, 0x03, 0xfd, 0x8b, 0x5f, 0x14, 0xd4, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4e, 0x44, 0xae, 0x42, 0x60,
      0x82};
  provider.setPicture(std::string(reinterpret_cast<const char*>(kPNG), sizeof kPNG));
  auto behaviour = provider.behaviour();
  behaviour.interactivePages = true;
  behaviour.signalHost = "signal.localhost";
  provider.setBehaviour(behaviour);
  ScopedEnvironment accounts("VELL_ACCOUNTS_HOST", provider.host());
  ScopedEnvironment api("VELL_API_HOST", provider.host());
  ScopedEnvironment webDomain("VELL_SSO_WEB_DOMAIN", std::string("localhost"));
  ScopedEnvironment signalHost("VELL_SSO_SIGNAL_HOST", std::string("signal.localhost"));
  ScopedEnvironment pictureHosts("VELL_SSO_PICTURE_HOSTS", std::string("localhost"));

  auto controller = SSOFastSetupSignInViewController::make(configuration, nullptr);
  // The advised page (the provider's form), then the screen is ready; showing it loads the page.
  auto signIn = std::dynamic_pointer_cast<SSONFKOAuth2SignIn>(controller->signIn());
  ASSERT_TRUE(signIn);
  signIn->setAuthorizationURL(platform::Url::parse(provider.url(std::string(accountprovider::kAuthorizationPath) +
                                                                "?client_id=" + configuration->libraryClientID())));
  controller->beginSignIn();
  controller->beginAppearanceTransition(true, false);
  controller->endAppearanceTransition();
  auto& webView = *controller->webView();
  ASSERT_TRUE(platform::runMainLoopUntil([&] { return webView.documentTitle() == "Sign in - Zantor Accounts"; }, 20));
  ASSERT_EQ(user_stand_in::signallingLinks(webView).size(), 2u);
  auto header = controller->headerView();
  webView.loadRequest(platform::UrlRequest(*platform::Url::parse(user_stand_in::signallingLinks(webView)[0])),
                      platform::ui::WebViewNavigationType::LinkClicked);
  EXPECT_EQ(header->titleLabel()->text(), "Sign in to continue");
  EXPECT_TRUE(header->profileView()->isHidden());
  user_stand_in::sendSignals(webView);
  EXPECT_FALSE(header->titleLabel()->text());
  ASSERT_TRUE(platform::runMainLoopUntil([&] { return header->photoView()->image().has_value(); }, 20));
  EXPECT_FALSE(header->profileView()->isHidden());
  EXPECT_EQ(header->identifierLabel()->text(), "ada@example.test");
  EXPECT_EQ(provider.requestsTo("/photos/1/me.png").size(), 1u);
  EXPECT_EQ(webView.documentTitle(), "Sign in - Zantor Accounts");  // the signals never load

  controller->cancelSigningIn();
}

}  // namespace
