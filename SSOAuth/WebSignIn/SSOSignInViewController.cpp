// The library's web sign-in screen over the OAuth2 sign-in screen.
#include "SSOAuth/WebSignIn/SSOSignInViewController.h"

#include <array>

#include "SSOAuth/SSOConfiguration.h"
#include "SSOAuth/SSOIdentity.h"
#include "SSOAuth/SSOResources.h"
#include "SSOAuth/WebSignIn/SSONFKOAuth2SignIn.h"
#include "SSOAuth/WebSignIn/SSOSignInActivityIndicator.h"
#include "SSOAuth/WebSignIn/SSOWebSignInSettings.h"
#include "fetcher/NFKLogger.h"
#include "platform/base/application.h"
#include "platform/base/format.h"
#include "platform/net/url_error.h"
#include "platform/ui/accessibility/accessibility_bus.h"
#include "platform/ui/navigation/bar_button_item.h"
#include "platform/ui/navigation/navigation_item.h"
#include "platform/ui/window/screen.h"
#include "uikit/Core/ZANUtils.h"
#include "uikit/Dialogs/ZANAlertView.h"

namespace {

// Function-local static holding a pointer, not a class, so that SSOSetWebSignInClass can swap it.
// Its default is SSONFKOAuth2SignIn's class object. Callers get a reference to the pointer itself.
const NFKOAuth2SignInClass*& webSignInClass() {
  static const NFKOAuth2SignInClass* signInClass = &SSONFKOAuth2SignIn::classObject();
  return signInClass;
}

// Starts empty. webViewShouldStartLoad falls back to the application's openURL while it stays
// empty.
SSOExternalURLOpener& externalOpener() {
  static SSOExternalURLOpener opener;
  return opener;
}

constexpr std::int32_t kStringIDSecureConnectionMessage = 20;
constexpr std::int32_t kStringIDTitleSignIn = 22;
constexpr std::int32_t kStringIDUnableToAddAccount = 27;

// The table's text, or `english` when the table has none (its key comes back).
std::string textFor(std::int32_t id, const char* english) {
  auto text = SSOResources::resources()->stringForID(id);
  return text.empty() || text == kSSOAuthStringTable[static_cast<std::size_t>(id)] ? english : text;
}

// Only the http and https schemes count. A URL with no scheme gives false.
bool isWebURL(const platform::Url& url) {
  auto scheme = url.scheme();
  return scheme && (*scheme == "https" || *scheme == "http");
}

}  // namespace

const NFKOAuth2SignInClass& SSOWebSignInClass() { return *webSignInClass(); }
void SSOSetWebSignInClass(const NFKOAuth2SignInClass& signInClass) { webSignInClass() = &signInClass; }
void SSOSetExternalURLOpener(SSOExternalURLOpener opener) { externalOpener() = std::move(opener); }

std::string SSOSignInViewController::signInTitleText() { return textFor(kStringIDTitleSignIn, "Sign in"); }
std::string SSOSignInViewController::unableToAddAccountText() {
  return textFor(kStringIDUnableToAddAccount, "Unable to add account");
}
std::string SSOSignInViewController::secureConnectionMessageFormat() {
  static constexpr const char* kEnglish = "A secure connection to %@ could not be made.";
  auto text = textFor(kStringIDSecureConnectionMessage, kEnglish);
  // A table text that platform::formatCompatible rejects against the English format is dropped for
  // the English one. The host argument filled in by showSecureConnectionDialog then still finds
  // its placeholder.
  return platform::formatCompatible(text, kEnglish) ? text : kEnglish;
}

SSOSignInViewController::SSOSignInViewController() = default;

SSOSignInViewController::~SSOSignInViewController() {
  for (const auto& token : observers_) platform::NotificationCenter::defaultCenter().removeObserver(token);
}

// Controllers are made here, not by the bare constructor, so that initWithConfiguration runs on an
// object already held by a shared_ptr, which its weak observer references need.
std::shared_ptr<SSOSignInViewController> SSOSignInViewController::make(std::shared_ptr<SSOConfiguration> configuration,
                                                                       CompletionHandler completionHandler) {
  auto controller = std::make_shared<SSOSignInViewController>();
  controller->initWithConfiguration(std::move(configuration), std::move(completionHandler));
  return controller;
}

void SSOSignInViewController::initWithConfiguration(std::shared_ptr<SSOConfiguration> configuration,
                                                    CompletionHandler completionHandler) {
  // The configuration is kept first because every later step reads it.
  configuration_ = std::move(configuration);
  NFKOAuth2ViewControllerCompletionHandler wrapped;
  // With no handler, `wrapped` stays empty and the base gets no completion. Otherwise the base's
  // (controller, auth, error) is turned into (user profile, auth, error). The profile is null when
  // the controller or its sign-in is missing.
  if (completionHandler) {
    wrapped = [completionHandler = std::move(completionHandler)](
                  const std::shared_ptr<NFKOAuth2ViewControllerTouch>& controller,
                  const std::shared_ptr<NFKOAuth2Authentication>& auth, const std::optional<platform::Error>& error) {
      auto signIn = controller ? controller->signIn() : nullptr;
      completionHandler(signIn ? signIn->userProfile() : nullptr, auth, error);
    };
  }
  // Sets the class for every OAuth2 sign-in screen made from here on. This happens before this
  // screen's base initialiser runs.
  NFKOAuth2ViewControllerTouch::setSignInClass(SSOWebSignInClass());
  const auto& signInClass = SSOWebSignInClass();
  initWithAuthentication(signInClass.standardZantorAuthenticationForScope(std::string(kSSOLoginScope),
                                                                          configuration_->libraryClientID(),
                                                                          configuration_->libraryClientSecret()),
                         signInClass.zantorAuthorizationURL(), std::nullopt, std::move(wrapped));

  // The host's web view provider is asked first. Only when it is absent or returns null is a plain
  // web view made. That view lets the page raise the keyboard without a tap.
  std::shared_ptr<platform::ui::WebView> webView;
  if (const auto& provider = configuration_->webViewProvider()) webView = provider->webView();
  if (!webView) {
    webView = std::make_shared<platform::ui::WebView>();
    webView->setKeyboardDisplayRequiresUserAction(false);
  }
  setWebView(std::move(webView));

  cookieManager_ = configuration_->cookieManager();
  setTitle(signInTitleText());
  // Extra authorization parameters are passed on only when the configuration has some and a
  // sign-in exists.
  if (const auto& parameters = configuration_->additionalAuthorizationParameters(); parameters && signIn()) {
    signIn()->setAdditionalAuthorizationParameters(*parameters);
  }
  minimumAge_ = configuration_->minimumAge();

  // The observers hold a weak reference, so they never keep the screen alive. A notification
  // arriving after it is gone does nothing. The destructor removes their tokens.
  std::weak_ptr<SSOSignInViewController> weak = std::static_pointer_cast<SSOSignInViewController>(controllerPtr());
  auto& center = platform::NotificationCenter::defaultCenter();
  observers_.push_back(center.addObserver(kNFKOAuth2WebViewStartedLoading, this, nullptr,
                                          [weak](const platform::Notification& n) {
                                            if (auto self = weak.lock()) self->signInWebViewDidStartLoading(n);
                                          }));
  observers_.push_back(center.addObserver(kNFKOAuth2WebViewStoppedLoading, this, nullptr,
                                          [weak](const platform::Notification& n) {
                                            if (auto self = weak.lock()) self->signInWebViewDidStopLoading(n);
                                          }));
  supportedOrientations_ = platform::ui::kInterfaceOrientationMaskAll;
  // Made through make() rather than the constructor so that the spinner also counts the library's
  // fetches.
  activityIndicator_ = SSOSignInActivityIndicator::make();
}

void SSOSignInViewController::beginSignIn() {
  // Only a sign-in that is an SSOGatedSignIn is opened. Any other sign-in class ignores this call.
  if (auto gated = std::dynamic_pointer_cast<SSOGatedSignIn>(signIn())) gated->beginSignIn();
}

void SSOSignInViewController::loadView() {
  const auto& webView = this->webView();
  // The web view fills the main screen's bounds and resizes with its parent, since it becomes the
  // screen's root view.
  auto bounds = platform::ui::Screen::main().bounds();
  webView->setFrame(platform::ui::Rect{{0, 0}, bounds.size});
  webView->setAutoresizingMask(platform::ui::kAutoresizingFlexibleWidth | platform::ui::kAutoresizingFlexibleHeight);
  setView(webView);
  setWebView(webView);
  // The page starts below the navigation bar, never under it.
  setEdgesForExtendedLayout(platform::ui::kRectEdgeNone);
  // The close item goes on the left only if the host set one before the view loaded. The spinner
  // always takes the right.
  if (closeItem_) navigationItem()->setLeftBarButtonItem(closeItem_);
  navigationItem()->setRightBarButtonItem(platform::ui::BarButtonItem::withCustomView(activityIndicator_));
}

void SSOSignInViewController::viewDidAppear(bool animated) {
  NFKOAuth2ViewControllerTouch::viewDidAppear(animated);
  // Tells accessibility clients that the screen changed, announcing the sign-in title.
  platform::ui::AccessibilityBus::shared().post(platform::ui::AccessibilityNotification::ScreenChanged,
                                                signInTitleText());
}

bool SSOSignInViewController::shouldAutorotateToInterfaceOrientation(platform::ui::InterfaceOrientation orientation) const {
  // Refuses only upside-down portrait, and only when ZANIsPad() is false.
  return orientation != platform::ui::InterfaceOrientation::PortraitUpsideDown || ZANIsPad();
}

bool SSOSignInViewController::webViewShouldStartLoad(platform::ui::WebView& webView, const platform::UrlRequest& request,
                                                     platform::ui::WebViewNavigationType type) {
  // A URL refused by the minimum-age check never loads here, so false is returned for it whatever
  // its scheme. An http or https one goes to the host's opener, or to the application's openURL if
  // none is set. Any other scheme is dropped.
  if (auto url = request.url(); url && !ZANIsURLAllowedForMinimumAge(*url, minimumAge_)) {
    // Never shown here; only web pages go to the system's opener, nothing that could start an app.
    if (isWebURL(*url)) {
      if (externalOpener()) {
        externalOpener()(*url);
      } else {
        platform::Application::sharedApplication()->openURL(url->absoluteString());
      }
    }
    return false;
  }
  return NFKOAuth2ViewControllerTouch::webViewShouldStartLoad(webView, request, type);
}

void SSOSignInViewController::webViewDidFailLoad(platform::ui::WebView& webView, const platform::Error& error) {
  // Only a secure-connection failure takes this path. Every other error goes straight to the base
  // class.
  if (error.is(platform::kURLErrorDomain, platform::url_error::kSecureConnectionFailed)) {
    auto failing = platform::Url::parse(error.failingURLString().value_or(std::string()));
    std::string host = failing ? failing->host().value_or(std::string()) : std::string();
    // A missing or unparsable failing URL leaves host and scheme empty. The log line is then
    // "://".
    std::string scheme = failing ? failing->scheme().value_or(std::string()) : std::string();
    // Scheme and host only: a sign-in URL's query may carry codes.
    NFKLogger::sharedLogger()->logError("App Transport Security error: %@", scheme + "://" + host);
    // An empty host is never in the domain, so it also gets the dialog. Failures on the provider's
    // own domain fall through to the base handling.
    if (!SSOHostIsInDomain(host, SSOProviderWebDomain())) {
      showSecureConnectionDialog(host);
      // The base failure handling is skipped on this path. The spinner's count is lowered here to
      // match the increment from the started-loading notification.
      if (activityIndicator_) activityIndicator_->decrement();
      return;
    }
  }
  NFKOAuth2ViewControllerTouch::webViewDidFailLoad(webView, error);
}

void SSOSignInViewController::showSecureConnectionDialog(const std::string& host) {
  auto dialog = ZANAlertView::errorDialog();
  dialog->setTitle(unableToAddAccountText());
  std::array<platform::FormatArg, 1> arguments{platform::FormatArg::string(host)};
  dialog->setSubtitle(platform::formatArguments(secureConnectionMessageFormat(), arguments));
  dialog->show();
  // Kept so the shown dialog stays reachable through lastErrorDialog() until the next one replaces
  // it.
  lastErrorDialog_ = dialog;
}

// When the configuration gives a cookie manager, it replaces the base cookie swapping entirely.
void SSOSignInViewController::swapOutCookies() {
  if (cookieManager_) {
    cookieManager_->swapOutCookies();
  } else {
    NFKOAuth2ViewControllerTouch::swapOutCookies();
  }
}

void SSOSignInViewController::swapInCookies() {
  if (cookieManager_) {
    cookieManager_->swapInCookies();
  } else {
    NFKOAuth2ViewControllerTouch::swapInCookies();
  }
}

std::shared_ptr<platform::HttpCookieStorage> SSOSignInViewController::systemCookieStorage() {
  if (cookieManager_) {
    // A manager returning null storage still falls back to the base class's storage.
    if (auto storage = cookieManager_->systemCookieStorage()) return storage;
  }
  return NFKOAuth2ViewControllerTouch::systemCookieStorage();
}

// Raises the count of the indicator made in initWithConfiguration. The null check covers
// notifications before it exists.
void SSOSignInViewController::signInWebViewDidStartLoading(const platform::Notification&) {
  if (activityIndicator_) activityIndicator_->increment();
}

void SSOSignInViewController::signInWebViewDidStopLoading(const platform::Notification&) {
  if (activityIndicator_) activityIndicator_->decrement();
}
