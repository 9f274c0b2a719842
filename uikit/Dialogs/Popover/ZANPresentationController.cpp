// The minimal presentation controller.
#include "uikit/Dialogs/Popover/ZANPresentationController.h"

// Both controllers are moved in and either may be null; the hook-recording subclass in the tests
// passes null for both.
ZANPresentationController::ZANPresentationController(std::shared_ptr<platform::ui::ViewController> presented,
                                                     std::shared_ptr<platform::ui::ViewController> presenting)
    : presented_(std::move(presented)), presenting_(std::move(presenting)) {}

std::shared_ptr<platform::ui::View> ZANPresentationController::presentedView() const {
  // A null presented controller gives a null view instead of a dereference.
  return presented_ ? presented_->view() : nullptr;
}

platform::ui::Rect ZANPresentationController::frameOfPresentedViewInContainerView() const {
  // With no container set yet, this is a default-constructed Rect; once set, the container's whole
  // bounds, so the presented view fills it.
  return containerView_ ? containerView_->bounds() : platform::ui::Rect{};
}
