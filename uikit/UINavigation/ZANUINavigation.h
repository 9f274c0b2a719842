// How any view controller finds the older navigation container that hosts it.
//
// Main thread only.
#pragma once

#include <memory>

#include "platform/ui/controller/view_controller.h"
#include "uikit/UINavigation/ZANUINavigationController.h"

// The first of the view controller's parents, grandparents and so on that is an older navigation
// container; nullptr when the chain ends without one. Never the view controller itself.
std::shared_ptr<ZANUINavigationController> zan_navigationController(const platform::ui::ViewController& viewController);
