// The outside browser of the tests: an external sign-in object registered under "SSOSafariSignIn"
// whose screen is a page loader the test drives (the user stand-in fills the provider's page in
// it). The browser hands the final redirect to the app's callback URL to the sign-in service, as
// the system would open the host app with it.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "SSOAuth/Interface/SSOExternalBrowserViewController.h"
#include "SSOAuth/SSOSafariSignInDelegate.h"
#include "SSOAuth/SSOService.h"
#include "platform/base/class_registry.h"
#include "platform/ui/webview/web_view.h"

namespace ssoui_test {

class StandInBrowserScreen : public SSOExternalBrowserViewController, public platform::ui::WebViewDelegate {
 public:
  void loadView() override {
    webView_ = std::make_shared<platform::ui::WebView>(platform::ui::Rect{0, 0, 320, 480});
    setView(webView_);
  }
  bool webViewShouldStartLoad(platform::ui::WebView&, const platform::UrlRequest& request,
                              platform::ui::WebViewNavigationType) override {
    const auto& url = request.url();
    if (!url || url->scheme() == std::optional<std::string>("https")) return true;
    // The app's callback: the system opens the app with it.
    openedURLs.push_back(url->absoluteString());
    if (service) (void)service->applicationOpenURL(nullptr, *url);
    return false;
  }
  const std::shared_ptr<platform::ui::WebView>& webView() {
    loadViewIfNeeded();
    return webView_;
  }

  std::shared_ptr<SSOService> service;
  std::vector<std::string> openedURLs;

 private:
  std::shared_ptr<platform::ui::WebView> webView_;
};

// What the tests see of the browser objects the interface controller made.
struct StandInBrowserLog {
  std::vector<std::string> authURLs;
  int willBeDismissed = 0;
  std::shared_ptr<StandInBrowserScreen> screen;
  std::function<void(const platform::Error&)> cancel;
  std::shared_ptr<SSOService> service;
};

inline std::shared_ptr<StandInBrowserLog>& standInBrowserLog() {
  static std::shared_ptr<StandInBrowserLog> log = std::make_shared<StandInBrowserLog>();
  return log;
}

class StandInBrowserSignIn : public SSOSafariSignInDelegate {
 public:
  std::shared_ptr<platform::ui::ViewController> signInViewControllerWithAuthURL(const platform::Url& authURL,
                                                                                CancellationCallback cancellation) override {
    auto& log = *standInBrowserLog();
    log.authURLs.push_back(authURL.absoluteString());
    log.cancel = std::move(cancellation);
    auto screen = std::make_shared<StandInBrowserScreen>();
    screen->service = log.service;
    screen->webView()->setDelegate(std::weak_ptr<platform::ui::WebViewDelegate>(screen));
    screen->webView()->loadRequest(platform::UrlRequest(authURL));
    log.screen = screen;
    return screen;
  }
  void signInViewControllerWillBeDismissed() override { ++standInBrowserLog()->willBeDismissed; }
};

// Makes the stand-in browser available while it lives (the registry keeps the class; its factory
// declines once this is gone).
class ScopedStandInBrowser {
 public:
  explicit ScopedStandInBrowser(const std::shared_ptr<SSOService>& service) {
    standInBrowserLog() = std::make_shared<StandInBrowserLog>();
    standInBrowserLog()->service = service;
    enabled() = true;
    platform::ClassRegistry::shared().registerClass<StandInBrowserSignIn>(kSSOSafariSignInClassName, [] {
      return enabled() ? std::make_shared<StandInBrowserSignIn>() : nullptr;
    });
  }
  ~ScopedStandInBrowser() {
    enabled() = false;
    standInBrowserLog() = std::make_shared<StandInBrowserLog>();
  }
  ScopedStandInBrowser(const ScopedStandInBrowser&) = delete;
  ScopedStandInBrowser& operator=(const ScopedStandInBrowser&) = delete;

 private:
  static bool& enabled() {
    static bool value = false;
    return value;
  }
};

}  // namespace ssoui_test
