// The fast-setup variant of the library's web sign-in screen: a tall coloured header that the
// sign-in page fills, through navigations to the provider's signalling host that the screen
// intercepts, with a title or with the account's picture and identifier; a back arrow that walks the
// page history before it closes the screen; and a page-load spinner in the middle.
//
// Signalling navigations are obeyed only over https, and only while the page shown is an https page
// of the provider's web domain; from anywhere else they are refused and change nothing.
//
// Main thread only.
#pragma once

#include <memory>
#include <optional>

#include "SSOAuth/WebSignIn/SSOFastSetupHeaderView.h"
#include "SSOAuth/WebSignIn/SSOSignInViewController.h"
#include "uikit/Navigation/ZANNavigationCustomization.h"

class KRVActivityIndicator;

class SSOFastSetupSignInViewController : public SSOSignInViewController, public ZANNavigationCustomization {
 public:
  static std::shared_ptr<SSOFastSetupSignInViewController> make(std::shared_ptr<SSOConfiguration> configuration,
                                                               CompletionHandler completionHandler);
  void initWithConfiguration(std::shared_ptr<SSOConfiguration> configuration, CompletionHandler completionHandler) override;

  const std::shared_ptr<SSOFastSetupHeaderView>& headerView() const { return headerView_; }
  const std::shared_ptr<KRVActivityIndicator>& pageLoadIndicator() const { return pageLoadIndicator_; }

  void loadView() override;
  bool shouldAutorotate() const override { return false; }

  bool webViewShouldStartLoad(platform::ui::WebView& webView, const platform::UrlRequest& request,
                              platform::ui::WebViewNavigationType type) override;
  void webViewDidFinishLoad(platform::ui::WebView& webView) override;

  // Back in the page history; else the close action; else pop the navigation controller.
  void backTapped();

  std::shared_ptr<ZANNavigationStyle> navigationStyle() const override;
  std::optional<std::shared_ptr<platform::ui::View>> navigationCustomHeaderBackgroundView() const override {
    return std::static_pointer_cast<platform::ui::View>(headerView_);
  }

  // Removes every tap recogniser needing two taps from `view` and its subviews, depth first.
  static void disableDoubleTapGestureForView(platform::ui::View& view);

 private:
  std::shared_ptr<SSOFastSetupHeaderView> headerView_;
  std::shared_ptr<KRVActivityIndicator> pageLoadIndicator_;
};
