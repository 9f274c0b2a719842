// The web sign-in screen on screen: its layout, appearing and disappearing, the cookie swap that
// hides the app's cookies from the sign-in pages, and how it dismisses itself.
#include "fetcher/signin_view/NFKOAuth2ViewControllerTouch.h"

#include "platform/ui/activity/activity_indicator_view.h"
#include "platform/ui/control/button.h"
#include "platform/ui/navigation/bar_button_item.h"
#include "platform/ui/navigation/navigation_bar.h"
#include "platform/ui/navigation/navigation_controller.h"
#include "platform/ui/navigation/navigation_item.h"
#include "platform/ui/view/view.h"

using platform::ui::Rect;

namespace {

// Each history button starts disabled with the given title; loadView then gives both a 30 by 30
// frame and a tap action.
std::shared_ptr<platform::ui::Button> historyButton(const char* title) {
  auto button = platform::ui::Button::make(platform::ui::ButtonType::System);
  button->setTitle(std::string(title), platform::ui::kControlStateNormal);
  button->setEnabled(false);
  return button;
}

}  // namespace

// The old web view loses its delegate only when a different view replaces it, so it stops calling
// back into this controller. Passing the same view again just sets its delegate again.
void NFKOAuth2ViewControllerTouch::setWebView(std::shared_ptr<platform::ui::WebView> webView) {
  if (webView_ && webView_ != webView) webView_->setDelegate({});
  webView_ = std::move(webView);
  if (webView_) {
    // The aliasing shared_ptr shares ownership with controllerPtr() while pointing at this object,
    // so the delegate keeps the controller alive for as long as the web view holds it.
    webView_->setDelegate(std::shared_ptr<platform::ui::WebViewDelegate>(controllerPtr(), this));
  }
}

void NFKOAuth2ViewControllerTouch::loadView() {
  ViewController::loadView();
  if (!authNibName()) return;  // the class builds its own view
  // The screen's layout: the page over the whole view, the spinner above it, and the history
  // buttons for the navigation bar.
  auto bounds = view()->bounds();
  auto webView = std::make_shared<platform::ui::WebView>(bounds);
  // Flexible width and height keep the page filling the view whenever the view is resized.
  webView->setAutoresizingMask(platform::ui::kAutoresizingFlexibleWidth | platform::ui::kAutoresizingFlexibleHeight);
  view()->addSubview(webView);
  setWebView(webView);
  // Added after the web view, the spinner is drawn above it; viewDidLayoutSubviews keeps it
  // centred on the page.
  initialActivityIndicator_ = std::make_shared<platform::ui::ActivityIndicatorView>(platform::ui::ActivityIndicatorViewStyle::Gray);
  view()->addSubview(initialActivityIndicator_);
  backButton_ = historyButton("\u25C0");
  forwardButton_ = historyButton("\u25B6");
  // The two buttons sit side by side inside the 60 by 30 container made below: back at x 0,
  // forward at x 30.
  backButton_->setFrame(Rect{{0, 0}, {30, 30}});
  forwardButton_->setFrame(Rect{{30, 0}, {30, 30}});
  // The taps hold only a weak reference, so the buttons never keep the page alive; once the page
  // is gone, a tap does nothing.
  std::weak_ptr<platform::ui::WebView> weakWeb = webView;
  backButton_->addTarget(
      nullptr, [weakWeb](platform::ui::Control&, const platform::ui::Event*) {
        if (auto web = weakWeb.lock()) web->goBack();
      },
      platform::ui::kControlEventTouchUpInside);
  forwardButton_->addTarget(
      nullptr, [weakWeb](platform::ui::Control&, const platform::ui::Event*) {
        if (auto web = weakWeb.lock()) web->goForward();
      },
      platform::ui::kControlEventTouchUpInside);
  navButtonsView_ = std::make_shared<platform::ui::View>(Rect{{0, 0}, {60, 30}});
  navButtonsView_->addSubview(backButton_);
  navButtonsView_->addSubview(forwardButton_);
  // The item is left empty here; setUpNavigation puts the two-button container into it and makes
  // it the navigation item's right button.
  rightBarButtonItem_ = std::make_shared<platform::ui::BarButtonItem>();
}

void NFKOAuth2ViewControllerTouch::viewDidLoad() {
  ViewController::viewDidLoad();
  setUpNavigation();
}

void NFKOAuth2ViewControllerTouch::setUpNavigation() {
  // loadView makes this item only when it builds the layout; without it, the navigation item is
  // left alone.
  if (!rightBarButtonItem_) return;
  rightBarButtonItem_->setCustomView(navButtonsView_);
  navigationItem()->setRightBarButtonItem(rightBarButtonItem_);
}

void NFKOAuth2ViewControllerTouch::viewWillAppear(bool animated) {
  ViewController::viewWillAppear(animated);
  // Observers hear of the swap while the app's cookies are still in storage. The swap itself runs
  // on every appearance, including a return after being covered.
  platform::NotificationCenter::defaultCenter().post(kNFKOAuth2CookiesWillSwapOut, controllerPtr());
  swapOutCookies();
  // Everything below runs only on the first appearance.
  if (viewShown_) return;
  viewShown_ = true;
  if (isNavigationBarTranslucent()) moveWebViewFromUnderNavigationBar();
  // A sign-in that will not start dismisses the screen half a second later, through popView.
  if (signIn_ && !signIn_->startSigningIn()) {
    performAfterDelay(0.5, [](NFKOAuth2ViewControllerTouch& controller) { controller.popView(); });
  }
  auto storage = systemCookieStorage();
  // Only a Never policy is lifted and remembered; any other policy is left as it is, and nothing
  // is saved.
  if (storage && storage->cookieAcceptPolicy() == platform::HttpCookieAcceptPolicy::Never) {
    // The sign-in pages need their cookies; the app's choice comes back when the screen goes.
    savedCookiePolicy_ = platform::HttpCookieAcceptPolicy::Never;
    storage->setCookieAcceptPolicy(platform::HttpCookieAcceptPolicy::OnlyFromMainDocumentDomain);
  }
}

void NFKOAuth2ViewControllerTouch::viewDidAppear(bool animated) {
  ViewController::viewDidAppear(animated);
  viewAppeared_ = true;
}

void NFKOAuth2ViewControllerTouch::viewWillDisappear(bool animated) {
  ViewController::viewWillDisappear(animated);
  // A covered screen keeps its flow and only swaps cookies. The cancel report and the policy
  // restore happen only when this controller or an ancestor is leaving.
  if (!isBeingObscured(controllerPtr())) {
    if (!dismissedSelf_) {
      // The user left the screen. The dismissal is already under way: nothing may pop again.
      notifyWithName(kNFKOAuth2WebViewStoppedLoading, webView_, kNFKOAuth2WebViewCancelled);
      popViewBlock_ = nullptr;
      if (signIn_) signIn_->windowWasClosed();
    }
    if (savedCookiePolicy_) {
      if (auto storage = systemCookieStorage()) storage->setCookieAcceptPolicy(*savedCookiePolicy_);
      // Cleared so that a later disappearance does not set the policy again.
      savedCookiePolicy_.reset();
    }
  }
  // Keeps the sign-in pages' cookies in signInCookies_ and puts the app's back; the next
  // appearance reinstalls the sign-in set.
  swapInCookies();
  platform::NotificationCenter::defaultCenter().post(kNFKOAuth2CookiesDidSwapIn, controllerPtr());
}

void NFKOAuth2ViewControllerTouch::viewDidLayoutSubviews() {
  ViewController::viewDidLayoutSubviews();
  // loadView adds both views to the same view, so the page's centre is also a valid centre for the
  // spinner.
  if (initialActivityIndicator_ && webView_) initialActivityIndicator_->setCenter(webView_->center());
}

// Walks up the parent chain. It returns false as soon as this controller or any ancestor is being
// dismissed or moved from its parent, and true on reaching the top without that. A controller told
// willMoveToParentViewController(nullptr) therefore counts as leaving, not covered.
bool NFKOAuth2ViewControllerTouch::isBeingObscured(const std::shared_ptr<platform::ui::ViewController>& controller) const {
  if (controller->isBeingDismissed() || controller->isMovingFromParentViewController()) return false;
  auto parent = controller->parentViewController();
  return parent ? isBeingObscured(parent) : true;
}

bool NFKOAuth2ViewControllerTouch::isNavigationBarTranslucent() const {
  auto navigation = navigationController();
  // Without a navigation controller, the bar counts as not translucent.
  return navigation && navigation->navigationBar()->isTranslucent();
}

void NFKOAuth2ViewControllerTouch::moveWebViewFromUnderNavigationBar() {
  auto navigation = navigationController();
  // A web view that is the root view is placed by its container.
  if (!navigation || !webView_ || !isViewLoaded() || webView_ == viewIfLoaded()) return;
  double barHeight = navigation->navigationBar()->frame().size.height;
  auto bounds = viewIfLoaded()->bounds();
  // Starts the page below the bar and shortens it by the bar's height, never below zero. Bounds of
  // 320 by 600 with a 44-high bar give a frame at y 44 that is 556 high.
  webView_->setFrame(Rect{{bounds.origin.x, bounds.origin.y + barHeight},
                          {bounds.size.width, std::max(0.0, bounds.size.height - barHeight)}});
}

// Dismisses only once. It needs a pop block or to be the top of the navigation stack, and a hidden
// view means an earlier call already dismissed, so repeats return early.
void NFKOAuth2ViewControllerTouch::popView() {
  auto navigation = navigationController();
  bool isTop = navigation && navigation->topViewController().get() == this;
  if (!popViewBlock_ && !isTop) return;
  const auto& view = viewIfLoaded();
  if (view && view->isHidden()) return;
  // Set before dismissing, so the viewWillDisappear caused by this dismissal does not report a
  // cancel or close the sign-in window.
  dismissedSelf_ = true;
  if (popViewBlock_) {
    // The block is moved out and the member cleared before the call, so the member is empty even
    // if the block calls popView again.
    auto block = std::move(popViewBlock_);
    popViewBlock_ = nullptr;
    block();
  } else {
    // navigation is non-null here, because without a block the early return requires this
    // controller to be its top.
    navigation->popViewController(true);
  }
  // The hidden view is what stops a second popView.
  if (view) view->setHidden(true);
}

// ---- Cookies

std::shared_ptr<platform::HttpCookieStorage> NFKOAuth2ViewControllerTouch::systemCookieStorage() {
  return platform::HttpCookieStorage::sharedStorage();
}

std::vector<platform::HttpCookie> NFKOAuth2ViewControllerTouch::swapBrowserCookies(
    const std::vector<platform::HttpCookie>& cookies) {
  // With no storage, nothing is swapped and the caller's saved set becomes empty.
  auto storage = systemCookieStorage();
  if (!storage) return {};
  auto policy = storage->cookieAcceptPolicy();
  // The writes happen under Always, and the policy found on entry is put back afterwards.
  storage->setCookieAcceptPolicy(platform::HttpCookieAcceptPolicy::Always);
  auto previous = storage->cookies();
  for (const auto& cookie : previous) storage->deleteCookie(cookie);
  for (const auto& cookie : cookies) storage->setCookie(cookie);
  storage->setCookieAcceptPolicy(policy);
  // Returns the cookies that were there before, for the reverse swap.
  return previous;
}

// The two swaps must alternate: two swap-outs in a row would store the sign-in cookies as the
// app's.
void NFKOAuth2ViewControllerTouch::swapOutCookies() { systemCookies_ = swapBrowserCookies(signInCookies_); }

void NFKOAuth2ViewControllerTouch::swapInCookies() { signInCookies_ = swapBrowserCookies(systemCookies_); }
