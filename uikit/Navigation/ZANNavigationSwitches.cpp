// The navigation controller's process-wide switches.
#include "uikit/Navigation/ZANNavigationSwitches.h"

namespace {
// Both flags start false and change only through the setters below; they are plain globals with no
// locking, so every read and write relies on main-thread use.
bool defaultShouldSpecialCase = false;
bool defersTransitionLogic = false;
}  // namespace

void ZANNavigationSetDefaultShouldSpecialCaseZANHeaderViewController(bool specialCase) {
  defaultShouldSpecialCase = specialCase;
}

bool ZANNavigationDefaultShouldSpecialCaseZANHeaderViewController() { return defaultShouldSpecialCase; }

void ZANNavigationSetDefersTransitionLogic(bool defers) { defersTransitionLogic = defers; }

bool ZANNavigationDefersTransitionLogic() { return defersTransitionLogic; }
