// Finding the navigation controller that answers the transitions' upward calls.
#include "uikit/Navigation/internal/ZANNavigationControllerUpcalls.h"

#include "platform/ui/navigation/navigation_controller.h"

std::shared_ptr<ZANNavigationControllerUpcalls> ZANNavigationControllerUpcalls::of(
    const std::shared_ptr<platform::ui::ViewController>& viewController) {
  if (!viewController) return nullptr;
  return std::dynamic_pointer_cast<ZANNavigationControllerUpcalls>(viewController->navigationController());
}
