/*
 * Connects a view controller to its flexible header. The constructor builds the header over the
 * main screen's bounds and gives it the owned bridge as its delegate, and loadView makes the
 * header the controller's view. Each scroll-view callback is passed to the header only when it
 * comes from the header's tracking scroll view. Header callbacks come back through the bridge and
 * lead either to a status-bar update request or to the weakly held layout delegate.
 */
#include "components/FlexibleHeader/PVXFlexibleHeaderViewController.h"

#include "platform/ui/window/screen.h"

using platform::ui::StatusBarStyle;

// The header holds its delegate weakly, and the controller cannot hand out a weak pointer to itself
// while it is being made: this bridge, owned by the controller, stands in for it.
class PVXFlexibleHeaderViewController::HeaderDelegate : public PVXFlexibleHeaderViewDelegate {
 public:
  explicit HeaderDelegate(PVXFlexibleHeaderViewController& controller) : controller_(controller) {}
  void flexibleHeaderViewNeedsStatusBarAppearanceUpdate(PVXFlexibleHeaderView& header) override {
    controller_.flexibleHeaderViewNeedsStatusBarAppearanceUpdate(header);
  }
  void flexibleHeaderViewFrameDidChange(PVXFlexibleHeaderView& header) override {
    controller_.flexibleHeaderViewFrameDidChange(header);
  }

 private:
  PVXFlexibleHeaderViewController& controller_;
};

// headerDelegate_ is declared before headerView_, so it already exists when setDelegate runs. The
// header keeps only a weak pointer, so the bridge stays valid while this controller holds it.
PVXFlexibleHeaderViewController::PVXFlexibleHeaderViewController()
    : headerDelegate_(std::make_shared<HeaderDelegate>(*this)),
      headerView_(PVXFlexibleHeaderView::make(platform::ui::Screen::main().bounds())) {
  headerView_->setAutoresizingMask(platform::ui::kAutoresizingFlexibleWidth);
  headerView_->setDelegate(headerDelegate_);
}

void PVXFlexibleHeaderViewController::loadView() { setView(headerView_); }

void PVXFlexibleHeaderViewController::willMoveToParentViewController(const std::shared_ptr<ViewController>& parent) {
  ViewController::willMoveToParentViewController(parent);
  // A null parent, as when the controller is being removed, leaves every controller's inset
  // setting unchanged.
  if (parent) parent->setAutomaticallyAdjustsScrollViewInsets(false);
}

void PVXFlexibleHeaderViewController::didMoveToParentViewController(const std::shared_ptr<ViewController>& parent) {
  ViewController::didMoveToParentViewController(parent);
  // With a tracking scroll view, the height comes from its current offset. Without one, sizeToFit
  // keeps the width and takes sizeThatFits' minimum height.
  if (headerView_->trackingScrollView())
    headerView_->trackingScrollViewDidScroll();
  else
    headerView_->sizeToFit();
}

void PVXFlexibleHeaderViewController::viewWillAppear(bool animated) { ViewController::viewWillAppear(animated); }

StatusBarStyle PVXFlexibleHeaderViewController::preferredStatusBarStyle() const {
  const auto& color = headerView_->backgroundColor();
  if (!color) return StatusBarStyle::Default;
  // The weights and the threshold are single-precision values, compared in double precision.
  const double luminance = 0.299f * color->red + 0.587f * color->green + 0.114f * color->blue;
  // For example, white (1, 1, 1) gives about 1.0 and returns Default, while pure red (1, 0, 0)
  // gives about 0.299 and returns LightContent.
  return luminance < 0.55f ? StatusBarStyle::LightContent : StatusBarStyle::Default;
}

void PVXFlexibleHeaderViewController::viewWillTransitionToSize(
    platform::ui::Size size, const std::shared_ptr<platform::ui::TransitionCoordinator>& coordinator) {
  ViewController::viewWillTransitionToSize(size, coordinator);
  headerView_->viewWillTransitionToSize(size, coordinator);
}

void PVXFlexibleHeaderViewController::scrollViewDidScroll(ScrollView& scrollView) {
  if (isTracking(scrollView)) headerView_->trackingScrollViewDidScroll();
}

void PVXFlexibleHeaderViewController::scrollViewDidEndDecelerating(ScrollView& scrollView) {
  if (isTracking(scrollView)) headerView_->trackingScrollViewDidEndDecelerating();
}

void PVXFlexibleHeaderViewController::scrollViewDidEndDragging(ScrollView& scrollView, bool willDecelerate) {
  if (isTracking(scrollView)) headerView_->trackingScrollViewDidEndDraggingWillDecelerate(willDecelerate);
}

void PVXFlexibleHeaderViewController::scrollViewWillEndDragging(ScrollView& scrollView, Point velocity,
                                                                Point& targetContentOffset) {
  // The header may rewrite targetContentOffset in place so the drag does not come to rest with the
  // header half revealed.
  if (isTracking(scrollView))
    headerView_->trackingScrollViewWillEndDraggingWithVelocity(velocity, targetContentOffset);
}

void PVXFlexibleHeaderViewController::flexibleHeaderViewNeedsStatusBarAppearanceUpdate(PVXFlexibleHeaderView&) {
  setNeedsStatusBarAppearanceUpdate();
}

void PVXFlexibleHeaderViewController::flexibleHeaderViewFrameDidChange(PVXFlexibleHeaderView& header) {
  // Nothing happens when no layout delegate was set or it has already been destroyed.
  if (auto delegate = layoutDelegate_.lock()) delegate->flexibleHeaderViewController(*this, header);
}
