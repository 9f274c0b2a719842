/*
 * Builds the overlay window in two steps: first the window under shared ownership, then the
 * container holding a weak pointer back to it. overlays_ keeps the overlays in the same
 * back-to-front order as they are inserted into the container. Each removal through the container,
 * whether by deactivateOverlay, re-activation or a view leaving by itself, passes through
 * willRemoveSubview. That keeps the list, the hidden state and the modal state in step.
 */
#include "uikit/Core/ZANOverlayWindow.h"

#include <algorithm>

#include "platform/ui/window/screen.h"

using platform::ui::Rect;
using platform::ui::View;

ZANOverlayWindowContainerView::ZANOverlayWindowContainerView(Rect frame, std::weak_ptr<ZANOverlayWindow> window)
    : View(frame), window_(std::move(window)) {}

void ZANOverlayWindowContainerView::willRemoveSubview(const std::shared_ptr<View>& subview) {
  View::willRemoveSubview(subview);
  // Any removal ends here, including removeFromSuperview called by the overlay's own code, so the
  // window drops the view from overlays_.
  if (auto window = window_.lock()) window->noteOverlayRemoved(*subview);
}

std::shared_ptr<View> ZANOverlayWindowContainerView::hitTest(platform::ui::Point point) {
  auto hit = View::hitTest(point);
  // A touch on empty container area finds no view and passes through to the window's other
  // content.
  return hit.get() == this ? nullptr : hit;
}

std::shared_ptr<ZANOverlayWindow> ZANOverlayWindow::make() { return make(platform::ui::Screen::main().bounds()); }

std::shared_ptr<ZANOverlayWindow> ZANOverlayWindow::make(Rect frame) {
  auto window = std::make_shared<ZANOverlayWindow>(Passkey{}, frame);
  window->overlayView_ = std::make_shared<ZANOverlayWindowContainerView>(window->bounds(), window);
  window->overlayView_->setAutoresizingMask(platform::ui::kAutoresizingFlexibleWidth |
                                            platform::ui::kAutoresizingFlexibleHeight);
  window->overlayView_->setBackgroundColor(platform::ui::Color::clear());
  window->addSubview(window->overlayView_);
  window->updateOverlayHiddenState();
  return window;
}

ZANOverlayWindow::ZANOverlayWindow(Passkey, Rect frame) : Window(frame) {
  setBackgroundColor(platform::ui::Color::clear());
}

void ZANOverlayWindow::activateOverlay(const std::shared_ptr<View>& view, double level) {
  if (!view) return;
  // For a view that is already active, this removal erases its old entry through
  // noteOverlayRemoved before the new index is searched, so no view is listed twice.
  view->removeFromSuperview();  // an active overlay leaves its old place first
  std::size_t index = overlays_.size();
  // The view goes before the first overlay with a strictly higher level, so among equal levels the
  // newcomer stands in front. For example, with levels [1, 2, 2, 3], a new 2 goes in at index 3.
  for (std::size_t i = 0; i < overlays_.size(); ++i)
    if (overlays_[i].level > level) {
      index = i;
      break;
    }
  const Rect bounds = overlayView_->bounds();
  view->setFrame(bounds);
  view->setCenter(bounds.center());
  view->setTranslatesAutoresizingMaskIntoConstraints(true);
  view->setAutoresizingMask(platform::ui::kAutoresizingFlexibleWidth | platform::ui::kAutoresizingFlexibleHeight);
  overlayView_->insertSubview(view, index);
  overlays_.insert(overlays_.begin() + static_cast<std::ptrdiff_t>(index), {view, level});
  updateOverlayHiddenState();
}

void ZANOverlayWindow::deactivateOverlay(const std::shared_ptr<View>& view) {
  if (!view) return;
  const bool active = std::any_of(overlays_.begin(), overlays_.end(), [&](const Overlay& o) { return o.view == view; });
  // Only listed views are removed. The removal itself updates overlays_ through the container's
  // willRemoveSubview.
  if (active) view->removeFromSuperview();
}

void ZANOverlayWindow::noteOverlayRemoved(const View& view) {
  auto it = std::find_if(overlays_.begin(), overlays_.end(), [&](const Overlay& o) { return o.view.get() == &view; });
  if (it == overlays_.end()) return;
  overlays_.erase(it);
  updateOverlayHiddenState();
}

std::vector<std::shared_ptr<View>> ZANOverlayWindow::overlays() const {
  std::vector<std::shared_ptr<View>> views;
  for (const auto& o : overlays_) views.push_back(o.view);
  return views;
}

void ZANOverlayWindow::didAddSubview(const std::shared_ptr<View>& subview) {
  Window::didAddSubview(subview);
  // overlayView_ is still null while make() builds the window. Adding the container itself needs
  // no reordering.
  if (overlayView_ && subview != overlayView_) bringSubviewToFront(*overlayView_);
}

void ZANOverlayWindow::updateOverlayHiddenState() {
  overlayView_->setHidden(overlays_.empty());
  // The container is modal for accessibility when any active overlay is.
  const bool modal =
      std::any_of(overlays_.begin(), overlays_.end(), [](const Overlay& o) { return o.view->accessibilityViewIsModal(); });
  overlayView_->setAccessibilityViewIsModal(modal);
}
