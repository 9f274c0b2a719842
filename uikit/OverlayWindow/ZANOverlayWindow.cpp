// Overlay stacking by level, deregistration on removal, pass-through hit testing, and the turn of
// the container on screens that do not turn windows' content.
#include "uikit/OverlayWindow/ZANOverlayWindow.h"

#include <algorithm>
#include <numbers>

#include "platform/ui/window/interface.h"
#include "platform/ui/window/screen.h"

using platform::ui::Rect;
using platform::ui::View;

// Returns nullptr when the point lands on the container itself and on none of its subviews, so the
// window's hit test can reach the content behind the container. A hit on an overlay, or on
// anything inside one, is returned unchanged.
std::shared_ptr<View> ZANOverlayWindowContainerView::hitTest(platform::ui::Point point) {
  auto hit = View::hitTest(point);
  return hit.get() == this ? nullptr : hit;
}

// Runs for every removal from the container: deactivateOverlay, activateOverlay taking a view
// back, or removeFromSuperview called by hand. This keeps overlays_ and levels_ in step with the
// container's subviews. If the container's superview is not a ZANOverlayWindow, nothing is
// deregistered.
void ZANOverlayWindowContainerView::willRemoveSubview(const std::shared_ptr<View>& subview) {
  View::willRemoveSubview(subview);
  if (auto window = std::dynamic_pointer_cast<ZANOverlayWindow>(superview())) window->noteOverlayRemoved(*subview);
}

// commonInit calls shared_from_this, which works only once the shared pointer owns the object, so
// it runs after construction and never from a constructor.
std::shared_ptr<ZANOverlayWindow> ZANOverlayWindow::make() {
  std::shared_ptr<ZANOverlayWindow> window(new ZANOverlayWindow());
  window->commonInit();
  return window;
}

std::shared_ptr<ZANOverlayWindow> ZANOverlayWindow::make(Rect frame) {
  std::shared_ptr<ZANOverlayWindow> window(new ZANOverlayWindow(frame));
  window->commonInit();
  return window;
}

ZANOverlayWindow::~ZANOverlayWindow() {
  if (rotationObserver_) platform::NotificationCenter::defaultCenter().removeObserver(rotationObserver_);
}

// The container is created and added before the orientation update, because that update works on
// overlayView_. The observer keeps only a weak pointer, so the notification center never keeps the
// window alive.
void ZANOverlayWindow::commonInit() {
  setBackgroundColor(platform::ui::Color::clear());
  overlayView_ = std::make_shared<ZANOverlayWindowContainerView>(bounds());
  overlayView_->setAutoresizingMask(platform::ui::kAutoresizingFlexibleWidth | platform::ui::kAutoresizingFlexibleHeight);
  overlayView_->setBackgroundColor(platform::ui::Color::clear());
  addSubview(overlayView_);
  std::weak_ptr<ZANOverlayWindow> weak = std::static_pointer_cast<ZANOverlayWindow>(shared_from_this());
  rotationObserver_ = platform::NotificationCenter::defaultCenter().addObserver(
      platform::ui::kApplicationWillChangeStatusBarOrientationNotification, nullptr, nullptr,
      [weak](const platform::Notification& notification) {
        auto window = weak.lock();
        // infoValue gives null when the notification carries no orientation, and then nothing is
        // turned.
        const int* orientation =
            platform::infoValue<int>(notification.userInfo, platform::ui::kApplicationStatusBarOrientationUserInfoKey);
        if (window && orientation) window->updateOverlayViewForOrientation(*orientation);
      });
  // The notification comes only on a change, so the current orientation is applied once here. With
  // no overlays yet, the next step hides the container.
  updateOverlayViewForOrientation(static_cast<int>(platform::ui::Interface::shared().statusBarOrientation()));
  updateOverlayHiddenState();
}

// Searches by identity. overlays_ and levels_ share indices, so the result indexes both; it is -1
// for a view that is not active.
std::ptrdiff_t ZANOverlayWindow::indexOfOverlay(const View& view) const {
  auto it = std::find_if(overlays_.begin(), overlays_.end(), [&](const auto& overlay) { return overlay.get() == &view; });
  return it == overlays_.end() ? -1 : it - overlays_.begin();
}

void ZANOverlayWindow::activateOverlay(const std::shared_ptr<View>& view, double level) {
  if (!view) return;
  // If the view is already an active overlay, its removal reaches noteOverlayRemoved through the
  // container, which erases it from both lists. The search below then never sees it, and a view is
  // never listed twice.
  view->removeFromSuperview();  // an active overlay deregisters here
  std::size_t index = overlays_.size();
  // The view goes before the first strictly greater level, so equal levels stack in activation
  // order. Example: levels {1, 3, 2}→{1, 2, 3}, then a new level 2 stops at i = 2 (3 > 2), giving
  // {1, 2, 2, 3} with the newcomer in front. With an empty list the index stays 0.
  for (std::size_t i = 0; i < levels_.size(); ++i) {
    if (levels_[i] > level) {
      index = i;
      break;
    }
  }
  // Uses the container's bounds rather than its frame: when the container is turned for landscape,
  // its bounds hold the swapped size.
  const Rect containerBounds = overlayView_->bounds();
  view->setBounds(containerBounds);
  view->setCenter({containerBounds.midX(), containerBounds.midY()});
  view->setTranslatesAutoresizingMaskIntoConstraints(true);
  view->setAutoresizingMask(platform::ui::kAutoresizingFlexibleWidth | platform::ui::kAutoresizingFlexibleHeight);
  // Inserting at the same index as the lists keeps the container's subview order identical to
  // overlays_, back to front.
  overlayView_->insertSubview(view, index);
  overlays_.insert(overlays_.begin() + static_cast<std::ptrdiff_t>(index), view);
  levels_.insert(levels_.begin() + static_cast<std::ptrdiff_t>(index), level);
  updateOverlayHiddenState();
}

// Only removes the view. The deregistration itself happens in noteOverlayRemoved, through the
// container's willRemoveSubview.
void ZANOverlayWindow::deactivateOverlay(const std::shared_ptr<View>& view) {
  if (view && indexOfOverlay(*view) >= 0) view->removeFromSuperview();
}

// A subview of the container that was never activated is not listed, and is ignored.
void ZANOverlayWindow::noteOverlayRemoved(const View& view) {
  const auto index = indexOfOverlay(view);
  if (index < 0) return;
  overlays_.erase(overlays_.begin() + index);
  levels_.erase(levels_.begin() + index);
  updateOverlayHiddenState();
}

// An overlay activated at level 0 reports the same 0 as an inactive view.
double ZANOverlayWindow::windowLevelForOverlay(const View& view) const {
  const auto index = indexOfOverlay(view);
  return index < 0 ? 0 : levels_[static_cast<std::size_t>(index)];
}

// The container is raised after every later subview, including the container's own addition.
// Before commonInit assigns overlayView_, there is nothing to raise.
void ZANOverlayWindow::didAddSubview(const std::shared_ptr<View>& subview) {
  Window::didAddSubview(subview);
  // Content added later (a root view controller's view) stays below the overlays.
  if (overlayView_) bringSubviewToFront(*overlayView_);
}

// An empty container is hidden, and the modal flag is recomputed whenever the overlay list
// changes.
void ZANOverlayWindow::updateOverlayHiddenState() {
  overlayView_->setHidden(overlays_.empty());
  updateAccessibilityIsModal();
}

// The container is modal while any active overlay is. The overlays' flags are read only when the
// list changes, not when an overlay's flag changes later.
void ZANOverlayWindow::updateAccessibilityIsModal() {
  const bool modal = std::any_of(overlays_.begin(), overlays_.end(),
                                 [](const auto& overlay) { return overlay->accessibilityViewIsModal(); });
  overlayView_->setAccessibilityViewIsModal(modal);
}

void ZANOverlayWindow::updateOverlayViewForOrientation(int orientation) {
  // On a fixed coordinate space the container's transform and bounds are left as they are.
  if (platform::ui::Screen::main().hasFixedCoordinateSpace()) return;
  using platform::ui::InterfaceOrientation;
  double angle = 0;
  // Portrait, and any number that matches no case, keeps angle 0.
  switch (static_cast<InterfaceOrientation>(orientation)) {
    case InterfaceOrientation::PortraitUpsideDown: angle = std::numbers::pi; break;
    case InterfaceOrientation::LandscapeRight: angle = std::numbers::pi / 2; break;
    case InterfaceOrientation::LandscapeLeft: angle = -std::numbers::pi / 2; break;
    default: break;
  }
  const Rect windowBounds = bounds();
  const bool landscape = orientation == static_cast<int>(InterfaceOrientation::LandscapeRight) ||
                         orientation == static_cast<int>(InterfaceOrientation::LandscapeLeft);
  // Landscape swaps the sides: a 320×480 window gives the container 480×320 bounds. Turned by a
  // quarter, these cover the window again. The overlays follow through their flexible
  // autoresizing, and layoutIfNeeded applies it at once.
  overlayView_->setBounds(landscape ? Rect{0, 0, windowBounds.height(), windowBounds.width()} : windowBounds);
  overlayView_->setTransform(platform::ui::AffineTransform::rotation(angle));
  overlayView_->layoutIfNeeded();
}
