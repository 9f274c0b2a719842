/*
 * Default presentation controller behaviour: places the presented view in the container by style
 * and width class, decides whether the presenter's view leaves the screen, and passes layout and
 * size changes on. PresentationFlow sets the style and container before the run starts, reads the
 * methods here while building it, and keeps its record of the presenter's view in the private
 * fields; release ends the links after dismissal.
 */
#include "platform/ui/controller/presentation_controller.h"

#include <algorithm>
#include <cmath>

#include "platform/ui/controller/view_controller.h"
#include "platform/ui/view/view.h"

namespace platform::ui {
namespace {

// The box of a form sheet on a regular-width screen, as the platform sizes it.
constexpr Size kFormSheetSize{540, 620};

// Any size class other than Regular, including an unspecified one, counts as compact.
bool horizontallyCompact(const ViewController& controller) {
  return controller.traitCollection().horizontalSizeClass != UserInterfaceSizeClass::Regular;
}

}  // namespace

PresentationController::PresentationController(std::shared_ptr<ViewController> presented,
                                               std::shared_ptr<ViewController> presenting)
    : presented_(std::move(presented)), presenting_(std::move(presenting)) {}

PresentationController::~PresentationController() = default;

std::shared_ptr<View> PresentationController::presentedView() const {
  auto presented = presented_.lock();
  return presented ? presented->view() : nullptr;
}

// Example with a 1024×768 container and a regular width: a FormSheet without a preferred size is
// 540×620 at (242, 74). A PageSheet is min(1024, 768) = 768 wide and 768 high at (128, 0). Compact
// widths and other styles get the bounds themselves.
Rect PresentationController::frameOfPresentedViewInContainerView() const {
  Rect bounds = containerView_ ? containerView_->bounds() : Rect{};
  auto presented = presented_.lock();
  if ((style_ != ModalPresentationStyle::FormSheet && style_ != ModalPresentationStyle::PageSheet) || !presented ||
      horizontallyCompact(*presented))
    return bounds;
  Size size = kFormSheetSize;
  if (style_ == ModalPresentationStyle::PageSheet) size = {std::min(bounds.width(), 768.0), bounds.height()};
  Size preferred = presented->preferredContentSize();
  // The preferred size replaces the box only for form sheets, and only when both sides are
  // positive.
  if (style_ == ModalPresentationStyle::FormSheet && preferred.width > 0 && preferred.height > 0) size = preferred;
  size.width = std::min(size.width, bounds.width());
  size.height = std::min(size.height, bounds.height());
  // Only the origin is rounded; the size stays as clamped.
  return Rect{std::round(bounds.midX() - size.width / 2), std::round(bounds.midY() - size.height / 2), size.width,
              size.height};
}

bool PresentationController::shouldRemovePresentersView() const {
  switch (style_) {
    case ModalPresentationStyle::FullScreen:
    case ModalPresentationStyle::CurrentContext:
      return true;
    case ModalPresentationStyle::PageSheet:
    case ModalPresentationStyle::FormSheet:
    case ModalPresentationStyle::Popover:
      // Shown full screen where the width is compact.
      if (auto presented = presented_.lock()) return horizontallyCompact(*presented);
      return false;
    default:
      return false;
  }
}

// FullScreen, OverFullScreen and Custom always decide the status bar; any other style does only
// when it takes the presenter's view off the screen.
bool PresentationController::shouldPresentInFullscreen() const {
  switch (style_) {
    case ModalPresentationStyle::FullScreen:
    case ModalPresentationStyle::OverFullScreen:
    case ModalPresentationStyle::Custom:
      return true;
    default:
      return shouldRemovePresentersView();
  }
}

void PresentationController::containerViewDidLayoutSubviews() {
  auto view = presentedView();
  // Does nothing while the presented view is outside the container, before placement or after
  // dismissal removed it.
  if (!view || !containerView_ || view->superview() != containerView_) return;
  view->setFrame(frameOfPresentedViewInContainerView());
}

void PresentationController::viewWillTransitionToSize(Size size,
                                                      const std::shared_ptr<TransitionCoordinator>& coordinator) {
  if (auto presented = presented_.lock()) presented->viewWillTransitionToSize(size, coordinator);
}

void PresentationController::preferredContentSizeDidChangeForChild(ViewController&) {
  if (containerView_) containerView_->setNeedsLayout();
}

void PresentationController::release() {
  containerView_.reset();
  presented_.reset();
  presenting_.reset();
}

}  // namespace platform::ui
