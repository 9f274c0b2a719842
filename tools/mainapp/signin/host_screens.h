// The host-facing screens of the "signin" command that are not flows of the interface controller
// themselves: the express sign-in panel and the account manager. Each is put in the window as its
// root, runs the interface flows it starts on the command's one controller (so that the user
// stand-in acts on their screens too), and returns what the user does on it, to be run on each turn
// of the command's loop until the result is reported.
//
// Main thread only.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/base/error.h"
#include "platform/ui/window/window.h"
#include "tools/mainapp/signin/signin_options.h"

class SSOInterfaceController;
class SSOService;

namespace mainapp_signin {

// Reports the result line, or the error.
using Report = std::function<void(const std::string& line, const std::optional<platform::Error>& error)>;

struct HostScreen {
  // The user's next step on the screen (does nothing once the user has acted).
  std::function<void()> act;
  // What must live while the screen is up.
  std::shared_ptr<void> keep;
};

// The express panel (with the skip button): --choose offers that account and continues, --as
// continues into the full sign-in (or, with accounts, chooses another through the expand button),
// --cancel skips.
HostScreen showExpressPanel(const Options& options, const std::shared_ptr<SSOService>& service,
                            const std::shared_ptr<SSOInterfaceController>& controller, platform::ui::Window& window,
                            Report report);
// The account manager (with its close item): --as adds an account, --choose opens that account's
// details and removes it, --cancel closes the manager.
HostScreen showAccountManager(const Options& options, const std::shared_ptr<SSOService>& service,
                              const std::shared_ptr<SSOInterfaceController>& controller, platform::ui::Window& window,
                              Report report);

}  // namespace mainapp_signin
