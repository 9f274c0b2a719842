// The fast-setup sign-in screen: its header signalling, back arrow and navigation style.
#include "SSOAuth/WebSignIn/SSOFastSetupSignInViewController.h"

#include "SSOAuth/WebSignIn/SSOWebSignInSettings.h"
#include "fetcher/NFKURLArguments.h"
#include "platform/net/http_headers.h"
#include "platform/ui/animation/view_animation.h"
#include "platform/ui/gesture/tap_gesture_recognizer.h"
#include "platform/ui/navigation/bar_button_item.h"
#include "platform/ui/navigation/navigation_controller.h"
#include "platform/ui/navigation/navigation_item.h"
#include "platform/ui/scroll/scroll_view.h"
#include "platform/ui/window/interface.h"
#include "platform/ui/window/screen.h"
#include "uikit/ActivityIndicator/KRVActivityIndicator.h"
#include "uikit/Core/KRVColorGroup.h"
#include "uikit/Core/KRVIcon.h"
#include "uikit/Core/ZANUtils.h"
#include "uikit/Navigation/ZANNavigationStyle.h"

namespace {

constexpr KRVIconType kBackArrowIcon = 1;

// An absent key gives no value and a present one may give an empty string; the header treats both
// as nothing to show.
std::optional<std::string> valueOf(const std::map<std::string, std::string>& arguments, const char* key) {
  auto found = arguments.find(key);
  return found == arguments.end() ? std::nullopt : std::optional<std::string>(found->second);
}

}  // namespace

std::shared_ptr<SSOFastSetupSignInViewController> SSOFastSetupSignInViewController::make(
    std::shared_ptr<SSOConfiguration> configuration, CompletionHandler completionHandler) {
  auto controller = std::make_shared<SSOFastSetupSignInViewController>();
  controller->initWithConfiguration(std::move(configuration), std::move(completionHandler));
  return controller;
}

void SSOFastSetupSignInViewController::initWithConfiguration(std::shared_ptr<SSOConfiguration> configuration,
                                                             CompletionHandler completionHandler) {
  // The base gets a copy of the pointer before it is moved into the header, so both share one
  // configuration; the header's fetches use it.
  SSOSignInViewController::initWithConfiguration(configuration, std::move(completionHandler));
  headerView_ = SSOFastSetupHeaderView::make(std::move(configuration));
  pageLoadIndicator_ = std::make_shared<KRVActivityIndicator>();
  // Flexible margins keep the spinner centred when the web view is resized.
  pageLoadIndicator_->setAutoresizingMask(
      platform::ui::kAutoresizingFlexibleLeftMargin | platform::ui::kAutoresizingFlexibleRightMargin |
      platform::ui::kAutoresizingFlexibleTopMargin | platform::ui::kAutoresizingFlexibleBottomMargin);
}

void SSOFastSetupSignInViewController::loadView() {
  SSOSignInViewController::loadView();
  setTitle(std::nullopt);
  // The button's action holds the controller weakly, so it does not keep the controller alive.
  std::weak_ptr<SSOFastSetupSignInViewController> weak =
      std::static_pointer_cast<SSOFastSetupSignInViewController>(controllerPtr());
  auto back = platform::ui::BarButtonItem::withImage(
      KRVIcon::templateImageWithType(kBackArrowIcon), platform::ui::BarButtonItemStyle::Plain, weak,
      [weak](const std::shared_ptr<platform::ui::BarButtonItem>&) {
        if (auto self = weak.lock()) self->backTapped();
      });
  navigationItem()->setLeftBarButtonItem(back);
  navigationItem()->setRightBarButtonItem(closeItem());
  const auto& webView = this->webView();
  webView->scrollView()->setBounces(false);
  webView->setBackgroundColor(platform::ui::Color::white(1));
  // Walks the web view's whole subview tree, so double-tap recognisers of internal subviews are
  // removed too.
  disableDoubleTapGestureForView(*webView);
  auto bounds = webView->bounds();
  // Centred on the web view's bounds once, here; the autoresizing mask keeps it there afterwards.
  pageLoadIndicator_->setCenter(platform::ui::Point{bounds.size.width / 2, bounds.size.height / 2});
  webView->addSubview(pageLoadIndicator_);
  pageLoadIndicator_->startAnimating();
}

void SSOFastSetupSignInViewController::disableDoubleTapGestureForView(platform::ui::View& view) {
  // Subviews are handled first; the recogniser list is copied by value, so removing from the view
  // does not disturb the loop.
  for (const auto& subview : view.subviews()) disableDoubleTapGestureForView(*subview);
  auto recognizers = view.gestureRecognizers();
  for (const auto& recognizer : recognizers) {
    auto tap = std::dynamic_pointer_cast<platform::ui::TapGestureRecognizer>(recognizer);
    // Only taps needing exactly two taps are removed; single-tap recognisers stay.
    if (tap && tap->numberOfTapsRequired() == 2) view.removeGestureRecognizer(*tap);
  }
}

bool SSOFastSetupSignInViewController::webViewShouldStartLoad(platform::ui::WebView& webView,
                                                              const platform::UrlRequest& request,
                                                              platform::ui::WebViewNavigationType type) {
  // The base class decides first; the signalling checks below only narrow an allowed load.
  bool allowed = SSOSignInViewController::webViewShouldStartLoad(webView, request, type);
  auto navigation = navigationController();
  // Only without a close button and as the root of its navigation stack: backTapped would then
  // have nothing to do without history, so the arrow is enabled just when the web view can go
  // back, animated over 0.3 s.
  if (!navigationItem()->rightBarButtonItem() && navigation && navigation->viewControllers().size() == 1) {
    if (auto back = navigationItem()->leftBarButtonItem()) {
      bool canGoBack = webView.canGoBack();
      platform::ui::ViewAnimation::animate(0.3, [back, canGoBack] { back->setEnabled(canGoBack); });
    }
  }
  auto url = request.url();
  // The host compare ignores case; any other host, or a load the base refused, keeps the base's
  // answer.
  if (!allowed || !url || !url->host() || !platform::equalsIgnoringCase(*url->host(), SSOFastSetupSignalHost())) {
    return allowed;
  }
  // A signal: never loaded. Obeyed only over https from an https page of the provider.
  const auto& page = webView.documentURL();
  // Needs the request's scheme to compare equal to "https", a current document URL, and that URL
  // to be an https page of the provider.
  bool trusted = url->scheme() == std::optional<std::string>("https") && page && SSOIsProviderWebPage(*page);
  if (trusted) {
    // A missing query parses as empty text, so both updates get nothing: the title is cleared and
    // the picture row hidden.
    auto arguments = nfk_dictionaryWithHttpArgumentsString(url->query().value_or(std::string()));
    // Title first, then picture: with both a title and a picture_url, updateWithPhoto clears the
    // title and shows the picture row; with a title alone, the row is hidden.
    headerView_->updateWithTitle(valueOf(arguments, "title"));
    headerView_->updateWithPhoto(valueOf(arguments, "picture_url"), valueOf(arguments, "display_identifier"));
  }
  // A signal navigation is never loaded, whether or not it was obeyed.
  return false;
}

void SSOFastSetupSignInViewController::webViewDidFinishLoad(platform::ui::WebView& webView) {
  SSOSignInViewController::webViewDidFinishLoad(webView);
  // Started only once, in loadView, so later page loads show no spinner.
  pageLoadIndicator_->stopAnimating();
}

void SSOFastSetupSignInViewController::backTapped() {
  const auto& webView = this->webView();
  if (webView && webView->canGoBack()) {
    webView->goBack();
  } else if (auto close = navigationItem()->rightBarButtonItem()) {
    // Sends the close item's own action, just as tapping it would.
    close->sendAction();
  } else if (auto navigation = navigationController()) {
    navigation->popViewController(true);
  }
}

std::shared_ptr<ZANNavigationStyle> SSOFastSetupSignInViewController::navigationStyle() const {
  auto style = std::make_shared<ZANNavigationStyle>();
  // The same blue fills the status bar and the header.
  auto blue = KRVColorGroup::zantorBlueColors()->regularColor();
  style->setStatusBarBackgroundColor(blue);
  style->setHeaderBackgroundColor(blue);
  auto orientation = platform::ui::Interface::shared().statusBarOrientation();
  // On a pad the maximum height is 152 in every orientation, so the header uses its tall layout
  // (above 100).
  if (ZANIsPad()) {
    style->setHeaderScrollBehavior(0);
    style->setHeaderMaximumHeight(152);
    style->setStatusBarBehavior(1);
  } else if (orientation == platform::ui::InterfaceOrientation::Portrait ||
             orientation == platform::ui::InterfaceOrientation::PortraitUpsideDown) {
    // 30% of the screen height: a 667-point-tall screen gives about 200. In landscape on a phone
    // no maximum height is set.
    style->setHeaderMaximumHeight(0.3f * platform::ui::Screen::main().bounds().size.height);
    style->setHeaderScrollBehavior(1);
  } else {
    style->setHeaderScrollBehavior(2);
  }
  return style;
}
