// The older, state-based navigation container: a view controller that hosts wrapped view
// controllers, each screen described by a navigation state, with its default header bars. The
// kit's screens find it above them through zan_navigationController (ZANUINavigation.h).
//
// Main thread only.
#pragma once

#include "platform/ui/controller/view_controller.h"

class ZANUINavigationController : public platform::ui::ViewController {
 public:
  ZANUINavigationController() = default;
};
