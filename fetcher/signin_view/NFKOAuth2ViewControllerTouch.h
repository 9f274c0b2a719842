// The web sign-in screen: a view controller that owns a web view and one OAuth2 sign-in, shows the
// pages the sign-in hands it, feeds every page change back to the sign-in, offers back and forward
// buttons, keeps the app's cookies out of the sign-in pages while it is on screen, dismisses itself
// when the flow ends, and delivers the result once (saving the grant in the keychain when it has an
// item name). Class operations restore, remove and revoke a saved grant.
//
// Creation is two-step, as for every controller that hands itself to others: make the object with
// std::make_shared, then run one init… method (the controllerWith… functions do both).
//
// Main thread only. The controller holds its sign-in; the sign-in holds the controller (its
// delegate) until the result is delivered or the sign-in is cancelled. The delegate given to the
// controller is held strongly until then too.
#pragma once

#include <any>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "fetcher/NFKOAuth2Authentication.h"
#include "fetcher/NFKOAuth2SignIn.h"
#include "platform/base/error.h"
#include "platform/base/notification_center.h"
#include "platform/net/http_cookie.h"
#include "platform/net/http_cookie_storage.h"
#include "platform/net/url_request.h"
#include "platform/security/keychain.h"
#include "platform/ui/controller/view_controller.h"
#include "platform/ui/webview/web_view.h"

namespace platform::ui {
class ActivityIndicatorView;
class BarButtonItem;
class Button;
}  // namespace platform::ui

inline constexpr const char* kNFKOAuth2WebViewStartedLoading = "kNFKOAuth2WebViewStartedLoading";
inline constexpr const char* kNFKOAuth2WebViewStoppedLoading = "kNFKOAuth2WebViewStoppedLoading";
inline constexpr const char* kNFKOAuth2WebViewKey = "kNFKOAuth2WebViewKey";
inline constexpr const char* kNFKOAuth2WebViewStopKindKey = "kNFKOAuth2WebViewStopKindKey";
inline constexpr const char* kNFKOAuth2WebViewFinished = "finished";
inline constexpr const char* kNFKOAuth2WebViewFailed = "failed";
inline constexpr const char* kNFKOAuth2WebViewCancelled = "cancelled";
inline constexpr const char* kNFKOAuth2CookiesWillSwapOut = "kNFKOAuth2CookiesWillSwapOut";
inline constexpr const char* kNFKOAuth2CookiesDidSwapIn = "kNFKOAuth2CookiesDidSwapIn";

class NFKOAuth2ViewControllerTouch;

// The result: (controller, authentication, error).
using NFKOAuth2ViewControllerCompletionHandler =
    std::function<void(const std::shared_ptr<NFKOAuth2ViewControllerTouch>& controller,
                       const std::shared_ptr<NFKOAuth2Authentication>& auth, const std::optional<platform::Error>& error)>;

class NFKOAuth2ViewControllerTouch : public platform::ui::ViewController, public platform::ui::WebViewDelegate {
 public:
  NFKOAuth2ViewControllerTouch();
  ~NFKOAuth2ViewControllerTouch() override;

  // ---- Creation
  // The designated initialiser: the sign-in of signInClass() for `auth` and `authorizationURL`;
  // `finishedSelector` is called with the result while `delegate` is held.
  void initWithAuthentication(std::shared_ptr<NFKOAuth2Authentication> auth,
                              std::optional<platform::Url> authorizationURL, std::optional<std::string> keychainItemName,
                              std::shared_ptr<void> delegate, NFKOAuth2ViewControllerCompletionHandler finishedSelector);
  void initWithAuthentication(std::shared_ptr<NFKOAuth2Authentication> auth,
                              std::optional<platform::Url> authorizationURL, std::optional<std::string> keychainItemName,
                              NFKOAuth2ViewControllerCompletionHandler completionHandler);
  // The provider's standard authentication and authorisation page for the scope and client. Virtual
  // so that a screen with its own client can refuse it (answering false, nothing done).
  virtual bool initWithScope(std::optional<std::string> scope, std::optional<std::string> clientID,
                             std::optional<std::string> clientSecret, std::optional<std::string> keychainItemName,
                             NFKOAuth2ViewControllerCompletionHandler completionHandler);
  bool initWithScope(std::optional<std::string> scope, std::optional<std::string> clientID,
                     std::optional<std::string> clientSecret, std::optional<std::string> keychainItemName,
                     std::shared_ptr<void> delegate, NFKOAuth2ViewControllerCompletionHandler finishedSelector);

  static std::shared_ptr<NFKOAuth2ViewControllerTouch> controllerWithScope(
      std::optional<std::string> scope, std::optional<std::string> clientID, std::optional<std::string> clientSecret,
      std::optional<std::string> keychainItemName, NFKOAuth2ViewControllerCompletionHandler completionHandler);
  static std::shared_ptr<NFKOAuth2ViewControllerTouch> controllerWithScope(
      std::optional<std::string> scope, std::optional<std::string> clientID, std::optional<std::string> clientSecret,
      std::optional<std::string> keychainItemName, std::shared_ptr<void> delegate,
      NFKOAuth2ViewControllerCompletionHandler finishedSelector);
  static std::shared_ptr<NFKOAuth2ViewControllerTouch> controllerWithAuthentication(
      std::shared_ptr<NFKOAuth2Authentication> auth, std::optional<platform::Url> authorizationURL,
      std::optional<std::string> keychainItemName, NFKOAuth2ViewControllerCompletionHandler completionHandler);
  static std::shared_ptr<NFKOAuth2ViewControllerTouch> controllerWithAuthentication(
      std::shared_ptr<NFKOAuth2Authentication> auth, std::optional<platform::Url> authorizationURL,
      std::optional<std::string> keychainItemName, std::shared_ptr<void> delegate,
      NFKOAuth2ViewControllerCompletionHandler finishedSelector);

  // The layout this class builds when it has a nib name: "NFKOAuth2ViewTouch" (the web view filling
  // the screen, the two buttons, the indicator). A class that answers nothing builds its own view.
  virtual std::optional<std::string> authNibName() const { return "NFKOAuth2ViewTouch"; }

  // ---- The sign-in class and the keychain (process-wide)
  static const NFKOAuth2SignInClass& signInClass();
  static void setSignInClass(const NFKOAuth2SignInClass& signInClass);

  static std::shared_ptr<NFKOAuth2Authentication> authForZantorFromKeychainForName(
      const std::string& keychainItemName, std::optional<std::string> clientID, std::optional<std::string> clientSecret,
      std::optional<platform::Error>* error = nullptr);
  static bool authorizeFromKeychainForName(const std::string& keychainItemName,
                                           const std::shared_ptr<NFKOAuth2Authentication>& auth,
                                           std::optional<platform::Error>* error = nullptr);
  static bool removeAuthFromKeychainForName(const std::string& keychainItemName);
  static bool saveParamsToKeychainForName(const std::string& keychainItemName,
                                          std::optional<platform::KeychainAccessibility> accessibility,
                                          const std::shared_ptr<NFKOAuth2Authentication>& auth,
                                          std::optional<platform::Error>* error = nullptr);
  static bool saveParamsToKeychainForName(const std::string& keychainItemName,
                                          const std::shared_ptr<NFKOAuth2Authentication>& auth) {
    return saveParamsToKeychainForName(keychainItemName, std::nullopt, auth, nullptr);
  }
  static void revokeTokenForZantorAuthentication(const std::shared_ptr<NFKOAuth2Authentication>& auth);

  // ---- Properties
  const std::shared_ptr<NFKOAuth2SignIn>& signIn() const { return signIn_; }
  std::shared_ptr<NFKOAuth2Authentication> authentication() const;
  const std::shared_ptr<platform::ui::WebView>& webView() const { return webView_; }
  virtual void setWebView(std::shared_ptr<platform::ui::WebView> webView);
  const std::shared_ptr<platform::ui::Button>& backButton() const { return backButton_; }
  const std::shared_ptr<platform::ui::Button>& forwardButton() const { return forwardButton_; }
  const std::shared_ptr<platform::ui::View>& navButtonsView() const { return navButtonsView_; }
  const std::shared_ptr<platform::ui::BarButtonItem>& rightBarButtonItem() const { return rightBarButtonItem_; }
  const std::shared_ptr<platform::ui::ActivityIndicatorView>& initialActivityIndicator() const {
    return initialActivityIndicator_;
  }
  const std::optional<std::string>& keychainItemName() const { return keychainItemName_; }
  void setKeychainItemName(std::optional<std::string> name) { keychainItemName_ = std::move(name); }
  // Nothing: AfterFirstUnlockThisDeviceOnly.
  std::optional<platform::KeychainAccessibility> keychainItemAccessibility() const { return keychainItemAccessibility_; }
  void setKeychainItemAccessibility(std::optional<platform::KeychainAccessibility> value) {
    keychainItemAccessibility_ = value;
  }
  const std::optional<std::string>& initialHTMLString() const { return initialHTMLString_; }
  void setInitialHTMLString(std::optional<std::string> html) { initialHTMLString_ = std::move(html); }
  bool showsInitialActivityIndicator() const;
  void setShowsInitialActivityIndicator(bool shows) { indicatorMode_ = shows ? 1 : -1; }
  double networkLossTimeoutInterval() const;
  void setNetworkLossTimeoutInterval(double seconds);
  const std::optional<platform::Url>& browserCookiesURL() const { return browserCookiesURL_; }
  void setBrowserCookiesURL(std::optional<platform::Url> url) { browserCookiesURL_ = std::move(url); }
  const std::function<void()>& popViewBlock() const { return popViewBlock_; }
  void setPopViewBlock(std::function<void()> block) { popViewBlock_ = std::move(block); }
  const std::optional<platform::UrlRequest>& request() const { return request_; }
  const std::vector<platform::HttpCookie>& systemCookies() const { return systemCookies_; }
  const std::vector<platform::HttpCookie>& signInCookies() const { return signInCookies_; }
  const std::any& userData() const { return userData_; }
  void setUserData(std::any value) { userData_ = std::move(value); }
  // A value without content removes the key.
  void setProperty(std::any value, const std::string& key);
  std::any propertyForKey(const std::string& key) const;

  // ---- The flow
  // Ends everything without a result: the delegate and callback are dropped uncalled, the sign-in
  // cancelled, and the web view loads freely afterwards.
  virtual void cancelSigningIn();
  // The sign-in's callbacks: show a request (none: the flow is over), and the result.
  virtual void signInDisplayRequest(const std::shared_ptr<NFKOAuth2SignIn>& signIn,
                                    const std::optional<platform::UrlRequest>& request);
  virtual void signInFinished(const std::shared_ptr<NFKOAuth2SignIn>& signIn,
                              const std::shared_ptr<NFKOAuth2Authentication>& auth,
                              const std::optional<platform::Error>& error);

  // ---- Web view events
  bool webViewShouldStartLoad(platform::ui::WebView& webView, const platform::UrlRequest& request,
                              platform::ui::WebViewNavigationType type) override;
  void webViewDidStartLoad(platform::ui::WebView& webView) override;
  void webViewDidFinishLoad(platform::ui::WebView& webView) override;
  void webViewDidFailLoad(platform::ui::WebView& webView, const platform::Error& error) override;

  // ---- The view's life
  void loadView() override;
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewDidAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;
  void viewDidLayoutSubviews() override;

  // ---- Steps (for subclasses)
  virtual void popView();
  void setUpNavigation();
  void updateUI();
  void notifyWithName(const char* name, const std::shared_ptr<platform::ui::WebView>& webView, const char* kind);
  virtual void swapOutCookies();
  virtual void swapInCookies();
  std::vector<platform::HttpCookie> swapBrowserCookies(const std::vector<platform::HttpCookie>& cookies);
  virtual std::shared_ptr<platform::HttpCookieStorage> systemCookieStorage();
  bool isBeingObscured(const std::shared_ptr<platform::ui::ViewController>& controller) const;
  bool isNavigationBarTranslucent() const;
  void moveWebViewFromUnderNavigationBar();
  bool shouldUseKeychain() const { return keychainItemName_ && !keychainItemName_->empty(); }

  // The page shown when the device clock is wrong; `now` is the date text.
  static std::string clockErrorPage(const std::string& now);

 protected:
  std::shared_ptr<NFKOAuth2ViewControllerTouch> controllerPtr() {
    return std::static_pointer_cast<NFKOAuth2ViewControllerTouch>(sharedFromThis());
  }
  // Runs `block` after `seconds` on the main run loop in the common modes, while this controller lives.
  void performAfterDelay(double seconds, std::function<void(NFKOAuth2ViewControllerTouch&)> block);

 private:
  void makeSignIn(std::shared_ptr<NFKOAuth2Authentication> auth, std::optional<platform::Url> authorizationURL);
  void showIndicator(bool show);
  void deliverResult(const std::shared_ptr<NFKOAuth2Authentication>& auth, const std::optional<platform::Error>& error);

  std::shared_ptr<NFKOAuth2SignIn> signIn_;
  std::shared_ptr<platform::ui::WebView> webView_;
  std::shared_ptr<platform::ui::Button> backButton_;
  std::shared_ptr<platform::ui::Button> forwardButton_;
  std::shared_ptr<platform::ui::View> navButtonsView_;
  std::shared_ptr<platform::ui::BarButtonItem> rightBarButtonItem_;
  std::shared_ptr<platform::ui::ActivityIndicatorView> initialActivityIndicator_;
  std::optional<std::string> keychainItemName_;
  std::optional<platform::KeychainAccessibility> keychainItemAccessibility_;
  std::optional<std::string> initialHTMLString_;
  std::optional<platform::Url> browserCookiesURL_;
  std::function<void()> popViewBlock_;
  std::optional<platform::UrlRequest> request_;
  std::vector<platform::HttpCookie> systemCookies_;
  std::vector<platform::HttpCookie> signInCookies_;
  std::any userData_;
  std::map<std::string, std::any> properties_;

  std::shared_ptr<void> delegate_;
  NFKOAuth2ViewControllerCompletionHandler finishedSelector_;
  NFKOAuth2ViewControllerCompletionHandler completionHandler_;
  int indicatorMode_ = 0;  // 1 show, -1 hide, 0 default
  std::optional<platform::HttpCookieAcceptPolicy> savedCookiePolicy_;
  bool viewShown_ = false;
  bool viewAppeared_ = false;
  bool lastNotifiedStarted_ = false;
  bool resultDelivered_ = false;
  bool finalRedirectDone_ = false;
  bool dismissedSelf_ = false;
};
