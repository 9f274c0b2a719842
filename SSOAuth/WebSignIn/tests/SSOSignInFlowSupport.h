// The host's side of an interactive sign-in, for the tests: a UI delegate that shows the library's
// web sign-in on the stand-in provider's page (or lets the user close it), acknowledges dialogs and
// records what the service asked of it; and the external sign-in object a host would register under
// "SSOSafariSignIn", whose browser hands the final redirect to the app's callback URL to the
// service's open-URL entry.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "SSOAuth/SSOAuthAdvice.h"
#include "SSOAuth/SSOSafariSignInDelegate.h"
#include "SSOAuth/SSOService.h"
#include "SSOAuth/SSOServiceSignInUIDelegate.h"
#include "SSOAuth/WebSignIn/SSONFKOAuth2SignIn.h"
#include "SSOAuth/WebSignIn/SSOSignInViewController.h"
#include "platform/base/class_registry.h"
#include "platform/base/process_info.h"
#include "platform/dispatch/main_queue.h"
#include "platform/ui/controller/view_controller.h"
#include "platform/net/url_response.h"
#include "platform/net/url_session.h"
#include "platform/net/url_session_configuration.h"
#include "platform/net/url_session_delegate.h"
#include "platform/net/url_session_task.h"

namespace flowtest {

// What the user does on the embedded web sign-in.
enum class UserAction {
  SignIn,       // lets the provider's page sign the approving account in
  CloseWindow,  // closes the sign-in window once it shows
};

class StandInUIDelegate : public SSOServiceSignInUIDelegate {
 public:
  void serviceWillBeginSignInWithCallback(const std::shared_ptr<SSOService>&, SSOSignInUICompletion callback) override {
    record("willBegin");
    completion = std::move(callback);
  }

  void serviceStartSignInWithAuthAdvice(const std::shared_ptr<SSOService>& service,
                                        const std::shared_ptr<SSOAuthAdvice>& advice) override {
    record("start:" + std::to_string(advice->adviceCode()));
    if (onStart) onStart();
    if (advice->adviceCode() == SSOAuthAdviceCodeExternal) {
      externalSignIn = SSOMakeSafariSignIn();
      std::weak_ptr<SSOService> weak = service;
      externalScreen = externalSignIn->signInViewControllerWithAuthURL(*advice->URI(), [weak](const platform::Error& error) {
        if (auto strong = weak.lock()) strong->finishExternalSignInWithError(error);
      });
      return;
    }
    screen = SSOSignInViewController::make(service->configuration(), completion);
    if (auto gated = std::dynamic_pointer_cast<SSONFKOAuth2SignIn>(screen->signIn())) gated->setAuthorizationURL(advice->URI());
    // The screen is presented, then shows: the second start loads the page.
    screen->signIn()->startSigningIn();
    screen->beginAppearanceTransition(true, false);
    screen->endAppearanceTransition();
    // What the screen's dismissal by the user reports to its sign-in.
    if (action == UserAction::CloseWindow) screen->signIn()->windowWasClosed();
  }

  void serviceWillInvokeSignInCallback(const std::shared_ptr<SSOService>&) override {
    record("willInvoke");
    if (externalSignIn) externalSignIn->signInViewControllerWillBeDismissed();
    // The screens go, and with them the completion (the screen after its own callback has returned).
    completion = nullptr;
    if (auto leaving = std::exchange(screen, nullptr)) {
      platform::MainQueue::instance()->async([leaving] { leaving->cancelSigningIn(); });
    }
  }

  void serviceShowDialogWithTitle(const std::shared_ptr<SSOService>&, const std::string& title, const platform::Error& error,
                                  std::function<void()> callback) override {
    record("dialog");
    dialogTitle = title;
    dialogError = error;
    // The user acknowledges it a moment later.
    platform::MainQueue::instance()->async(std::move(callback));
  }

  void record(std::string event) {
    events.push_back(std::move(event));
    if (!platform::isMainThread()) offMainThread = true;
  }

  UserAction action = UserAction::SignIn;
  std::function<void()> onStart;
  std::vector<std::string> events;
  bool offMainThread = false;
  std::optional<std::string> dialogTitle;
  std::optional<platform::Error> dialogError;
  SSOSignInUICompletion completion;
  std::shared_ptr<SSOSignInViewController> screen;
  std::shared_ptr<SSOSafariSignInDelegate> externalSignIn;
  std::shared_ptr<platform::ui::ViewController> externalScreen;
};

// The external sign-in object. Tests say where its browser's final redirect goes (the host app's
// open-URL entry) and whether the registry may make one at all. Its browser loads the page over a
// URL session of its own, following web redirects; a redirect to another scheme leaves the browser,
// as a browser hands such a URL to the system, which opens the app with it.
class StandInBrowserSignIn : public SSOSafariSignInDelegate, public std::enable_shared_from_this<StandInBrowserSignIn> {
 public:
  struct Settings {
    bool available = true;
    std::string appScheme;
    std::function<bool(const platform::Url&)> openURL;
    std::vector<std::string> handedOver;  // the URLs given to openURL, with its answer
    int dismissals = 0;
    int pagesLoaded = 0;
  };
  static Settings& settings() {
    static Settings value;
    return value;
  }
  // Registers the class (again: the same class keeps its name); the factory makes nothing while it
  // is unavailable.
  static void registerClass() {
    platform::ClassRegistry::shared().registerClass<StandInBrowserSignIn>(
        kSSOSafariSignInClassName, []() -> std::shared_ptr<StandInBrowserSignIn> {
          return settings().available ? std::make_shared<StandInBrowserSignIn>() : nullptr;
        });
  }
  ~StandInBrowserSignIn() override {
    if (session_) session_->invalidateAndCancel();
  }

  std::shared_ptr<platform::ui::ViewController> signInViewControllerWithAuthURL(const platform::Url& authURL,
                                                                                CancellationCallback cancel) override {
    cancel_ = std::move(cancel);
    session_ = platform::UrlSession::make(platform::UrlSessionConfiguration::ephemeralSessionConfiguration(),
                                          std::make_shared<Events>(), platform::MainQueue::instance());
    if (auto task = session_->dataTaskWithRequest(platform::UrlRequest(authURL))) task->resume();
    return std::make_shared<platform::ui::ViewController>();
  }
  void signInViewControllerWillBeDismissed() override { ++settings().dismissals; }

  // The user gives up in the browser.
  void abandon(const platform::Error& error) {
    if (auto cancel = std::exchange(cancel_, nullptr)) cancel(error);
  }

 private:
  class Events : public platform::UrlSessionDelegate {
   public:
    void didReceiveResponse(const SessionPtr&, const TaskPtr&, const std::shared_ptr<const platform::UrlResponse>& response,
                            std::function<void(platform::UrlSessionResponseDisposition)> completion) override {
      auto http = std::dynamic_pointer_cast<const platform::HttpUrlResponse>(response);
      auto location = http && http->statusCode() / 100 == 3 ? http->valueForHttpHeaderField("Location") : std::nullopt;
      auto url = location ? platform::Url::parse(*location) : std::nullopt;
      if (url && url->scheme() == settings().appScheme) {
        const bool handled = settings().openURL && settings().openURL(*url);
        settings().handedOver.push_back(url->absoluteString() + (handled ? " YES" : " NO"));
      }
      completion(platform::UrlSessionResponseDisposition::Allow);
    }
    void didCompleteWithError(const SessionPtr&, const TaskPtr&, const std::optional<platform::Error>&) override {
      ++settings().pagesLoaded;
    }
  };

  std::shared_ptr<platform::UrlSession> session_;
  CancellationCallback cancel_;
};

}  // namespace flowtest
