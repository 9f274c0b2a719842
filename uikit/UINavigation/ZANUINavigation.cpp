// Finding the older navigation container above a view controller.
#include "uikit/UINavigation/ZANUINavigation.h"

std::shared_ptr<ZANUINavigationController> zan_navigationController(const platform::ui::ViewController& viewController) {
  for (auto parent = viewController.parentViewController(); parent; parent = parent->parentViewController()) {
    if (auto container = std::dynamic_pointer_cast<ZANUINavigationController>(parent)) return container;
  }
  return nullptr;
}
