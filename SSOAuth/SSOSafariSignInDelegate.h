// The external-browser sign-in object: not part of the library. A host (or a test) that signs users
// in through an outside browser registers its class in the process's class registry under the name
// "SSOSafariSignIn"; the sign-in interface makes one per external sign-in, presents the screen it
// returns and tells it when the screens go. Its browser ends the flow by handing the final redirect
// to the callback URL to SSOService::applicationOpenURL; the user abandoning it calls the
// cancellation callback with an error.
//
// Without a registered class, external advice never reaches the UI delegate: the service ends that
// sign-in with "com.zantor.sso" -206 through finishExternalSignInWithError.
//
// Main thread only.
#pragma once

#include <functional>
#include <memory>

#include "platform/base/error.h"
#include "platform/base/url.h"

namespace platform::ui {
class ViewController;
}

inline constexpr const char* kSSOSafariSignInClassName = "SSOSafariSignIn";

class SSOSafariSignInDelegate {
 public:
  using CancellationCallback = std::function<void(const platform::Error& error)>;
  virtual ~SSOSafariSignInDelegate() = default;

  // The screen to present, which opens `authURL` in the browser.
  virtual std::shared_ptr<platform::ui::ViewController> signInViewControllerWithAuthURL(
      const platform::Url& authURL, CancellationCallback cancellationCallback) = 0;
  // Sent before the sign-in's result is delivered.
  virtual void signInViewControllerWillBeDismissed() = 0;
};

// Whether an object of the registered class can be made (one is made and dropped to find out: a
// factory may decline with nothing).
bool SSOHasSafariSignIn();
// A new object of the registered class; nullptr when there is none or it is not an
// SSOSafariSignInDelegate.
std::shared_ptr<SSOSafariSignInDelegate> SSOMakeSafariSignIn();
