// The state of one interactive sign-in run by the interface controller: whether the web sign-in
// screen gets a close button, the sign-in core's completion for that screen, the screen itself and
// the outside-browser object serving the sign-in.
//
// Main thread only; owned by the interface controller while the sign-in runs.
#pragma once

#include <memory>

#include "SSOAuth/SSOSafariSignInDelegate.h"
#include "SSOAuth/SSOServiceSignInUIDelegate.h"
#include "platform/ui/controller/view_controller.h"

class SSOSignInContext {
 public:
  using SignInCallback = SSOSignInUICompletion;

  bool showsCancelButton = false;
  SignInCallback signInCallback;
  std::shared_ptr<platform::ui::ViewController> signInViewController;
  std::shared_ptr<SSOSafariSignInDelegate> safariSignInDelegate;
};
