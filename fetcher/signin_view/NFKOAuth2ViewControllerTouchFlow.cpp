// The web sign-in screen's part in the flow: the pages the sign-in hands it, the web view's events
// fed back to the sign-in, the loading notifications and the one delivery of the result.
#include "fetcher/signin_view/NFKOAuth2ViewControllerTouch.h"

#include <array>

#include "fetcher/signin_view/NFKOAuth2Keychain.h"
#include "platform/base/date.h"
#include "platform/base/format.h"
#include "platform/net/url_error.h"
#include "platform/ui/activity/activity_indicator_view.h"
#include "platform/ui/control/button.h"

namespace {

// A device clock at or before 2011-01-01 00:00:00 UTC cannot be right: certificates would not check.
constexpr double kEarliestPlausibleClock = 1293840000;

// The %@ receives the date text from clockErrorPage.
constexpr const char* kClockErrorFormat =
    "<html><body><div align=center><font size='7'>&#x231A; ?<br><i>System Clock Incorrect</i><br>%@</font></div>"
    "</body></html>";

}  // namespace

std::string NFKOAuth2ViewControllerTouch::clockErrorPage(const std::string& now) {
  std::array<platform::FormatArg, 1> arguments{platform::FormatArg::string(now)};
  // If formatting fails, the page is the empty string.
  return platform::formatArguments(kClockErrorFormat, arguments).value_or(std::string());
}

void NFKOAuth2ViewControllerTouch::signInDisplayRequest(const std::shared_ptr<NFKOAuth2SignIn>&,
                                                        const std::optional<platform::UrlRequest>& request) {
  // No request means the flow is over, so the screen pops.
  if (!request) {
    popView();
    return;
  }
  // Loads the view first so that webView_ exists before anything is shown in it.
  loadViewIfNeeded();
  auto now = platform::currentClock()->now();
  // With an implausible clock, the request is not stored, so no sign-in page loads and only the
  // clock page is shown.
  if (now.secondsSince1970() <= kEarliestPlausibleClock) {
    if (webView_) webView_->loadHTMLString(clockErrorPage(now.description()));
    return;
  }
  request_ = request;
  // For example, with an initial HTML string and indicatorMode_ 0, no indicator is shown.
  // webViewDidFinishLoad loads the stored request once that page finishes.
  if (!initialHTMLString_) {
    if (indicatorMode_ != -1) showIndicator(true);
    if (webView_) webView_->loadRequest(*request);
  } else {
    if (indicatorMode_ == 1) showIndicator(true);
    // The request follows once this page has finished.
    if (webView_) webView_->loadHTMLString(*initialHTMLString_);
  }
}

void NFKOAuth2ViewControllerTouch::showIndicator(bool show) {
  if (!initialActivityIndicator_) return;
  if (show) {
    initialActivityIndicator_->startAnimating();
  } else {
    initialActivityIndicator_->stopAnimating();
  }
}

void NFKOAuth2ViewControllerTouch::cancelSigningIn() {
  // Marking the result delivered first makes deliverResult ignore any report from the sign-in
  // during or after its cancel. finalRedirectDone_ then lets webViewShouldStartLoad allow every
  // load.
  resultDelivered_ = true;
  delegate_.reset();
  finishedSelector_ = nullptr;
  completionHandler_ = nullptr;
  if (signIn_) signIn_->cancelSigningIn();
  finalRedirectDone_ = true;
}

void NFKOAuth2ViewControllerTouch::signInFinished(const std::shared_ptr<NFKOAuth2SignIn>&,
                                                  const std::shared_ptr<NFKOAuth2Authentication>& auth,
                                                  const std::optional<platform::Error>& error) {
  deliverResult(auth, error);
}

void NFKOAuth2ViewControllerTouch::deliverResult(const std::shared_ptr<NFKOAuth2Authentication>& auth,
                                                 const std::optional<platform::Error>& error) {
  // The first report wins; every later call returns here.
  if (resultDelivered_) return;
  resultDelivered_ = true;
  if (!error && shouldUseKeychain() && auth) {
    // A failure to save is not the sign-in's failure: the result goes out regardless.
    if (auth->canAuthorizeNow()) {
      (void)saveParamsToKeychainForName(*keychainItemName_, keychainItemAccessibility_, auth);
    } else {
      (void)removeAuthFromKeychainForName(*keychainItemName_);
    }
  }
  // The members are moved out and reset before any callback runs, so a callback that re-enters
  // finds them already cleared. `self` keeps the controller alive through the calls. The explicit
  // resets matter because a moved-from std::function is left in an unspecified state.
  auto self = controllerPtr();
  auto delegate = std::move(delegate_);
  auto finished = std::move(finishedSelector_);
  auto completion = std::move(completionHandler_);
  delegate_.reset();
  finishedSelector_ = nullptr;
  completionHandler_ = nullptr;
  if (delegate && finished) finished(self, auth, error);
  if (completion) completion(self, auth, error);
}

// ---- Web view events

bool NFKOAuth2ViewControllerTouch::webViewShouldStartLoad(platform::ui::WebView&, const platform::UrlRequest& request,
                                                          platform::ui::WebViewNavigationType) {
  // Once the redirect has been seen or signing in was cancelled, every load is allowed. Before
  // that, the first request the sign-in claims as its redirect is stopped.
  if (finalRedirectDone_) return true;
  if (signIn_ && signIn_->requestRedirectedToRequest(request)) {
    finalRedirectDone_ = true;
    return false;
  }
  return true;
}

void NFKOAuth2ViewControllerTouch::webViewDidStartLoad(platform::ui::WebView&) {
  notifyWithName(kNFKOAuth2WebViewStartedLoading, webView_, nullptr);
  updateUI();
}

void NFKOAuth2ViewControllerTouch::webViewDidFinishLoad(platform::ui::WebView& webView) {
  notifyWithName(kNFKOAuth2WebViewStoppedLoading, webView_, kNFKOAuth2WebViewFinished);
  auto title = webView.stringByEvaluatingJavaScriptFromString("document.title");
  // Only a non-empty title is passed to the sign-in, with the page's document URL.
  if (!title.empty() && signIn_) signIn_->titleChanged(title, webView.documentURL());
  // The initial HTML page has just finished: clearing the string makes the next finish take the
  // else branch.
  if (request_ && initialHTMLString_) {
    // The initial page has just finished: now the sign-in page.
    initialHTMLString_.reset();
    webView.loadRequest(*request_);
  } else {
    showIndicator(false);
    if (signIn_) signIn_->cookiesChanged(systemCookieStorage());
    updateUI();
  }
}

void NFKOAuth2ViewControllerTouch::webViewDidFailLoad(platform::ui::WebView&, const platform::Error& error) {
  notifyWithName(kNFKOAuth2WebViewStoppedLoading, webView_, kNFKOAuth2WebViewFailed);
  // Before the screen has appeared, the error is reported after half a second, and a cancelled
  // load is reported too, since the cancel check below is skipped.
  if (!viewAppeared_) {
    // Let the screen finish appearing before the sign-in closes it.
    performAfterDelay(0.5, [error](NFKOAuth2ViewControllerTouch& controller) {
      if (controller.signIn_) controller.signIn_->loadFailedWithError(error);
    });
    return;
  }
  // After appearance, a cancelled load is not passed to the sign-in.
  if (error.is(platform::kURLErrorDomain, platform::url_error::kCancelled)) return;
  if (signIn_) signIn_->loadFailedWithError(error);
}

void NFKOAuth2ViewControllerTouch::updateUI() {
  if (!webView_) return;
  if (backButton_) backButton_->setEnabled(webView_->canGoBack());
  if (forwardButton_) forwardButton_->setEnabled(webView_->canGoForward());
}

void NFKOAuth2ViewControllerTouch::notifyWithName(const char* name,
                                                  const std::shared_ptr<platform::ui::WebView>& webView,
                                                  const char* kind) {
  bool isStart = std::string_view(name) == kNFKOAuth2WebViewStartedLoading;
  // Starts and stops alternate, beginning with a start.
  if (isStart == lastNotifiedStarted_) return;
  lastNotifiedStarted_ = isStart;
  platform::InfoDictionary userInfo;
  userInfo[kNFKOAuth2WebViewKey] = webView;
  if (kind) userInfo[kNFKOAuth2WebViewStopKindKey] = std::string(kind);
  platform::NotificationCenter::defaultCenter().post(name, controllerPtr(), std::move(userInfo));
}
