// What the side view controller tells its host: taps on the sign-in button, the menu items and the
// account actions, and the request to switch profiles. Every method optional: a delegate says which
// it answers with the responds… queries. The controller holds its delegate weakly.
//
// Switching profiles: when the user chooses another profile, the controller stops taking touches
// on its view and asks sideViewControllerRequestedSwitchToProfile. The host must call the
// completion once, with true when the switch is done (the profile becomes the selected one) or
// false when it is not. A host that never calls it leaves the side view without user interaction.
// Only the first call counts; later calls change nothing. The completion may be called at once or
// later, on the main thread, and holds the controller weakly.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/ui/table/index_path.h"
#include "uikit/Panel/SideView/ZANSideViewProfile.h"

class ZANSideViewController;

// The host's answer to a profile switch: true when the switch is done.
using ZANSideViewSwitchProfileCompletion = std::function<void(bool switched)>;

class ZANSideViewControllerDelegate {
 public:
  virtual ~ZANSideViewControllerDelegate() = default;

  // The sign-in button's title, asked whenever nobody is signed in and the header is refreshed.
  virtual bool respondsToSignInButtonTitle() const { return false; }
  virtual std::optional<std::string> sideViewControllerSignInButtonTitle(ZANSideViewController&) {
    return std::nullopt;
  }
  // The sign-in button was tapped.
  virtual bool respondsToShowSignInView() const { return false; }
  virtual void sideViewControllerShowSignInView(ZANSideViewController&) {}

  // A profile was chosen; call `completion` (see above). Not answered: the switch is done at once.
  virtual bool respondsToRequestedSwitchToProfile() const { return false; }
  virtual void sideViewControllerRequestedSwitchToProfile(ZANSideViewController&,
                                                          const std::shared_ptr<ZANSideViewProfileProtocol>& /*profile*/,
                                                          std::int64_t /*profileIndex*/,
                                                          ZANSideViewSwitchProfileCompletion /*completion*/) {}
  // After a switch chosen from the profile list, and when the carousel's own selection finished.
  virtual bool respondsToDidFinishSwitchingProfile() const { return false; }
  virtual void sideViewControllerDidFinishSwitchingProfile(ZANSideViewController&) {}

  // The manage-profiles row was tapped. Answering it puts that row into the profile list, unless
  // the host has its own actions (supportedActions) and answers sideViewControllerPerformAction.
  virtual bool respondsToShowManageProfilesView() const { return false; }
  virtual void sideViewControllerShowManageProfilesView(ZANSideViewController&) {}
  // A host action's row was tapped; `type` is the action's own.
  virtual bool respondsToPerformAction() const { return false; }
  virtual void sideViewControllerPerformAction(ZANSideViewController&, std::int64_t /*type*/) {}

  // An item row was selected (the first call) and selected or deselected (the second).
  virtual bool respondsToDidSelectItemAtIndexPath() const { return false; }
  virtual void sideViewControllerDidSelectItemAtIndexPath(ZANSideViewController&, platform::ui::IndexPath) {}
  virtual bool respondsToDidTapItemAtIndexPath() const { return false; }
  virtual void sideViewControllerDidTapItemAtIndexPath(ZANSideViewController&, platform::ui::IndexPath) {}
};
