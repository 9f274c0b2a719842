// The person at the sign-in screens, as the "signin" command's options tell them to act: on each
// settled screen of the interface controller it chooses accounts in the selector, types the account
// into the provider's sign-in form, or closes the screen (--cancel). What it cannot do as told it
// reports as its failure, and ends the flow rather than doing something else:
//
// - a dialog it was not told to expect ("No connection", a failed sign-in) is answered with its
//   cancel button, or its only one, and printed as "dialog: <title>: <text>";
// - the provider's denial page (no account approved) and its error pages are recognised and the
//   screen closed; a sign-in form that asks again after the account was typed in is a refusal;
// - an account to choose that is not listed closes the selector.
//
// With --cancel the web sign-in is closed as its page starts to load, before the provider can
// sign anyone in (its pages may sign the approved account in without asking); it then has no
// picture.
//
// Main thread only.
#pragma once

#include <memory>
#include <optional>
#include <set>
#include <string>

#include "platform/base/notification_center.h"
#include "platform/ui/window/window.h"
#include "tools/mainapp/signin/flow_outcome.h"
#include "tools/mainapp/signin/screens.h"
#include "tools/mainapp/signin/signin_options.h"

class SSOAccountSelectorViewController;
class SSOInterfaceController;
class SSOSignInViewController;
class ZANAlertView;

namespace mainapp_signin {

class StandInUser {
 public:
  StandInUser(const Options& options, std::shared_ptr<SSOInterfaceController> controller,
              std::shared_ptr<platform::ui::Window> window, std::optional<std::string> signInAs, FlowOutcome& outcome);
  ~StandInUser();
  StandInUser(const StandInUser&) = delete;
  StandInUser& operator=(const StandInUser&) = delete;

  // Acts on a settled screen (after the host screen, which comes first for its own dialogs); false
  // when it is not one of the interface controller's screens.
  bool actOn(const Screen& screen);

 private:
  // Answers a dialog the user did not expect: prints it, fails the run with its text and presses
  // its cancel button (else its last one).
  void answerUnexpectedDialog(ZANAlertView& dialog);
  void actOnSelector(const std::shared_ptr<SSOAccountSelectorViewController>& selector);
  void actOnWebSignIn(const std::shared_ptr<SSOSignInViewController>& web);
  void closeWebSignIn(const std::shared_ptr<SSOSignInViewController>& web);
  // Closes the web sign-in the moment its first page starts to load (--cancel).
  void closeWebSignInWhenItLoads();

  const Options& options_;
  std::shared_ptr<SSOInterfaceController> controller_;
  std::shared_ptr<platform::ui::Window> window_;
  std::optional<std::string> signInAs_;
  FlowOutcome& outcome_;
  // Held weakly and told apart by their owners, so that a new screen is never taken for an old one.
  std::set<std::weak_ptr<SSOAccountSelectorViewController>, std::owner_less<>> selectorsSeen_;
  std::set<std::weak_ptr<SSOSignInViewController>, std::owner_less<>> webScreensClosed_;
  bool submittedForm_ = false;
  std::optional<platform::NotificationCenter::ObserverToken> loadObserver_;
};

}  // namespace mainapp_signin
