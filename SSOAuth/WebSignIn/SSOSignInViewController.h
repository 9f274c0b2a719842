// The sign-in library's embedded web sign-in screen: the OAuth2 web sign-in screen with the
// library's own client and login scope, its web view and cookie handling from the host's
// configuration, pages a young user may not see sent out of the app, secure-connection failures
// outside the provider's web domain shown as a dialog, and a small spinner for the library's
// requests in the navigation bar. The sign-in interface makes, presents and removes it.
//
// Main thread only. Make it with make(); the screen is process-wide in one respect: it makes the
// library's sign-in class the class of every OAuth2 sign-in screen made afterwards.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "fetcher/signin_view/NFKOAuth2ViewControllerTouch.h"
#include "platform/base/json_value.h"

class SSOConfiguration;
class SSOCookieManager;
class SSOSignInActivityIndicator;
class ZANAlertView;

namespace platform::ui {
class BarButtonItem;
}

// A sign-in that waits for the screen to say it is ready (the library's sign-in class).
class SSOGatedSignIn {
 public:
  virtual ~SSOGatedSignIn() = default;
  virtual void beginSignIn() = 0;
};

// The sign-in class the library's screens use: by default the library's gated sign-in
// (SSONFKOAuth2SignIn.h), which loads its page only once both the screen has been shown and
// beginSignIn (or a second startSigningIn) has been called.
const NFKOAuth2SignInClass& SSOWebSignInClass();
void SSOSetWebSignInClass(const NFKOAuth2SignInClass& signInClass);

// Hands a URL to the system to open outside the app. Default: the application object's openURL.
using SSOExternalURLOpener = std::function<void(const platform::Url&)>;
void SSOSetExternalURLOpener(SSOExternalURLOpener opener);

class SSOSignInViewController : public NFKOAuth2ViewControllerTouch {
 public:
  using CompletionHandler =
      std::function<void(std::shared_ptr<platform::json::Object> userProfile,
                         const std::shared_ptr<NFKOAuth2Authentication>& auth, const std::optional<platform::Error>& error)>;

  SSOSignInViewController();
  ~SSOSignInViewController() override;
  static std::shared_ptr<SSOSignInViewController> make(std::shared_ptr<SSOConfiguration> configuration,
                                                      CompletionHandler completionHandler);
  // The only initialiser.
  virtual void initWithConfiguration(std::shared_ptr<SSOConfiguration> configuration, CompletionHandler completionHandler);
  // Refused: the screen signs in with the library's own client.
  bool initWithScope(std::optional<std::string>, std::optional<std::string>, std::optional<std::string>,
                     std::optional<std::string>, NFKOAuth2ViewControllerCompletionHandler) override {
    return false;
  }
  std::optional<std::string> authNibName() const override { return std::nullopt; }

  // Opens the sign-in's start gate, for hosts that open it themselves.
  void beginSignIn();

  bool disableAutorotation() const { return disableAutorotation_; }
  void setDisableAutorotation(bool value) { disableAutorotation_ = value; }
  platform::ui::InterfaceOrientationMask supportedOrientations() const { return supportedOrientations_; }
  void setSupportedOrientations(platform::ui::InterfaceOrientationMask mask) { supportedOrientations_ = mask; }
  const std::shared_ptr<platform::ui::BarButtonItem>& closeItem() const { return closeItem_; }
  void setCloseItem(std::shared_ptr<platform::ui::BarButtonItem> item) { closeItem_ = std::move(item); }
  const std::shared_ptr<SSOSignInActivityIndicator>& activityIndicator() const { return activityIndicator_; }
  const std::shared_ptr<SSOCookieManager>& cookieManager() const { return cookieManager_; }
  std::int64_t minimumAge() const { return minimumAge_; }
  const std::shared_ptr<SSOConfiguration>& configuration() const { return configuration_; }
  // The secure-connection dialog shown last, while the screen lives.
  const std::shared_ptr<ZANAlertView>& lastErrorDialog() const { return lastErrorDialog_; }

  bool shouldAutorotate() const override { return !disableAutorotation_; }
  platform::ui::InterfaceOrientationMask supportedInterfaceOrientations() const override { return supportedOrientations_; }
  // The older per-orientation question: upside-down only on a tablet.
  bool shouldAutorotateToInterfaceOrientation(platform::ui::InterfaceOrientation orientation) const;
  bool prefersStatusBarHidden() const override { return false; }
  bool extendsToTopEdge() const { return false; }

  void loadView() override;
  void viewDidLoad() override {}
  void viewDidAppear(bool animated) override;
  void popView() override {}

  bool webViewShouldStartLoad(platform::ui::WebView& webView, const platform::UrlRequest& request,
                              platform::ui::WebViewNavigationType type) override;
  void webViewDidFailLoad(platform::ui::WebView& webView, const platform::Error& error) override;

  void swapOutCookies() override;
  void swapInCookies() override;
  std::shared_ptr<platform::HttpCookieStorage> systemCookieStorage() override;

  void signInWebViewDidStartLoading(const platform::Notification& notification);
  void signInWebViewDidStopLoading(const platform::Notification& notification);

  // The texts of the screen (string ids 20, 22, 27 of the table "SSOAuth"), in English when the
  // table has none.
  static std::string signInTitleText();
  static std::string unableToAddAccountText();
  static std::string secureConnectionMessageFormat();

 private:
  void showSecureConnectionDialog(const std::string& host);

  std::shared_ptr<SSOConfiguration> configuration_;
  bool disableAutorotation_ = false;
  platform::ui::InterfaceOrientationMask supportedOrientations_ = 0;
  std::shared_ptr<platform::ui::BarButtonItem> closeItem_;
  std::shared_ptr<SSOSignInActivityIndicator> activityIndicator_;
  std::shared_ptr<SSOCookieManager> cookieManager_;
  std::int64_t minimumAge_ = 0;
  std::shared_ptr<ZANAlertView> lastErrorDialog_;
  std::vector<platform::NotificationCenter::ObserverToken> observers_;
};
