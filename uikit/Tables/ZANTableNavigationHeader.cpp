// Finding the enclosing older navigation container.
#include "uikit/Tables/ZANTableNavigationHeader.h"

// Walks up the parent controllers, starting with the given controller's parent and never the
// controller itself, and returns the first one that adopts ZANTableNavigationContainer.
std::shared_ptr<ZANTableNavigationContainer> ZANTableNavigationContainerOf(const platform::ui::ViewController& controller) {
  for (auto parent = controller.parentViewController(); parent; parent = parent->parentViewController())
    if (auto container = std::dynamic_pointer_cast<ZANTableNavigationContainer>(parent)) return container;
  return nullptr;
}
