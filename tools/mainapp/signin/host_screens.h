// The host-facing screens of the "signin" command that are not flows of the interface controller
// themselves: the express sign-in panel and the account manager. Each is put in the window as its
// root and runs the interface flows it starts on the command's one controller, so that the user
// stand-in acts on their screens too. The user's part on the host screen itself (a button of the
// panel, a row of the manager, the details page and its confirmation) is played here, once each
// screen has settled.
//
// Main thread only.
#pragma once

#include <memory>

#include "platform/ui/window/window.h"
#include "tools/mainapp/signin/flow_outcome.h"
#include "tools/mainapp/signin/screens.h"
#include "tools/mainapp/signin/signin_options.h"

class SSOInterfaceController;
class SSOService;

namespace mainapp_signin {

class HostScreen {
 public:
  virtual ~HostScreen() = default;
  // Acts on a settled screen of its own; false for any other screen.
  virtual bool actOn(const Screen& screen) = 0;
  // Looks for an outcome that the screen shows rather than reports; run on every turn.
  virtual void check() {}
};

// The express panel (with the skip button): --choose offers that account and continues, --as
// continues into the full sign-in (or, with accounts, chooses another through the expand button),
// --cancel skips. Accounts to choose must be on the device (checked before).
std::unique_ptr<HostScreen> showExpressPanel(const Options& options, const std::shared_ptr<SSOService>& service,
                                             const std::shared_ptr<SSOInterfaceController>& controller,
                                             platform::ui::Window& window, FlowOutcome& outcome);
// The account manager (with its close item): --as adds an account, --choose opens that account's
// details and removes it, --cancel closes the manager.
std::unique_ptr<HostScreen> showAccountManager(const Options& options, const std::shared_ptr<SSOService>& service,
                                               const std::shared_ptr<SSOInterfaceController>& controller,
                                               platform::ui::Window& window, FlowOutcome& outcome);

}  // namespace mainapp_signin
