// What a host answers to the sign-in interface controller: where screens are presented from,
// whether it pushes and dismisses them itself, how the selector looks, and its verdict on each
// account. Every method is optional. A method that returns std::optional answers "not answered"
// with std::nullopt; one that returns bool answers true when the host took the request (returning
// false is the same as not implementing it). What the controller does without an answer stands
// beside each method.
//
// Main thread only; the controller holds its delegate weakly.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "SSOAuth/Interface/SSOAccountSelectorDelegate.h"
#include "platform/ui/controller/view_controller.h"

class SSOInterfaceController;
class ZANNavigationStyle;

class SSOInterfaceControllerDelegate {
 public:
  using Identity = std::shared_ptr<SSOIdentityPrivate>;
  using Identities = std::vector<Identity>;
  using ViewControllerPtr = std::shared_ptr<platform::ui::ViewController>;
  virtual ~SSOInterfaceControllerDelegate() = default;

  // Presents and dismisses from this controller. Not answered, or nothing: the key window's root.
  virtual ViewControllerPtr presentingViewControllerForInterfaceController(SSOInterfaceController&) { return nullptr; }
  // Takes every screen the controller would push (then no navigation controller is made).
  virtual bool interfaceControllerPushViewController(SSOInterfaceController&, const ViewControllerPtr&) { return false; }
  // Presents the outside browser's screen and runs the completion once it is up.
  virtual bool interfaceControllerPresentViewController(SSOInterfaceController&, const ViewControllerPtr&,
                                                        std::function<void()> completion) {
    (void)completion;
    return false;
  }
  // Removes the flow's screens, told which accounts the flow ended with.
  virtual bool interfaceControllerDismissPushedViewControllersSelectedAccounts(SSOInterfaceController&,
                                                                               const Identities& selectedAccounts,
                                                                               bool animated) {
    (void)selectedAccounts, (void)animated;
    return false;
  }
  // The same, asked when the method above is not answered.
  virtual bool interfaceControllerDismissPushedViewControllers(SSOInterfaceController&) { return false; }
  // After every dismissal.
  virtual void interfaceControllerDidDismissPushedViewControllers(SSOInterfaceController&) {}
  // Not answered: true.
  virtual std::optional<bool> interfaceControllerShouldDisplayCancelButton(SSOInterfaceController&) { return std::nullopt; }
  // 1 shows the selector of the sign-in and switch flows as a bottom sheet; anything else, or no
  // answer, pushes it.
  virtual std::optional<std::int64_t> interfaceControllerAccountSelectorAppearance(SSOInterfaceController&) {
    return std::nullopt;
  }
  // Not answered: true.
  virtual std::optional<bool> interfaceControllerShouldAllowRotation(SSOInterfaceController&) { return std::nullopt; }
  // Not answered: all four orientations (30).
  virtual std::optional<platform::ui::InterfaceOrientationMask> supportedOrientationsForInterfaceController(
      SSOInterfaceController&) {
    return std::nullopt;
  }
  // Not answered: the service configuration's requiresSignIn.
  virtual std::optional<bool> interfaceControllerShouldRequireSignIn(SSOInterfaceController&) { return std::nullopt; }
  // The pushed selector's accounts header; not answered: none.
  virtual std::optional<std::string> interfaceControllerTitleForAccountsList(SSOInterfaceController&) {
    return std::nullopt;
  }
  // The host's verdict on an account, given once through the callback (possibly later), asked only
  // when the host says it answers. Not answered: verdict 1, no title, no message.
  virtual bool respondsToShouldFilterIdentity() const { return false; }
  virtual void interfaceControllerShouldFilterIdentity(SSOInterfaceController&, const Identity& identity,
                                                       const SSOProfilePtr& profile, SSOAccountFilterCallback callback) {
    callback(identity, kSSOAccountFilterVerdictAccept, std::nullopt, std::nullopt);
    (void)profile;
  }
  // The style of the controller's own navigation controller. Not answered: the default style. An
  // answer while the configuration enables fast setup is a programming error.
  virtual std::optional<std::shared_ptr<ZANNavigationStyle>> navigationStyleForInterfaceController(
      SSOInterfaceController&) {
    return std::nullopt;
  }
  // The screen the manage-accounts row pushes; when not answered, the next method.
  virtual std::optional<ViewControllerPtr> accountManagerForInterfaceController(SSOInterfaceController&) {
    return std::nullopt;
  }
  // Shows the host's account manager; answering neither is a programming error.
  virtual bool interfaceControllerShowAccountManager(SSOInterfaceController&) { return false; }
};
