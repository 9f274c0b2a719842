// The flexible header's controller: owns one flexible header view as its view, is the header's
// delegate, and is meant to be the delegate of the scroll view the header tracks (or to be called
// from it), passing the scroll events on. It answers the status-bar questions from the header and
// reports the header's frame changes to its layout delegate.
//
// Main thread only. Held by std::shared_ptr, as controllers are; the layout delegate is held weakly.
// Scroll events of any scroll view but the header's tracking scroll view are ignored.
#pragma once

#include <memory>

#include "components/FlexibleHeader/PVXFlexibleHeaderView.h"
#include "platform/ui/controller/view_controller.h"
#include "platform/ui/table/table_view.h"

class PVXFlexibleHeaderViewController;

class PVXFlexibleHeaderViewLayoutDelegate {
 public:
  virtual ~PVXFlexibleHeaderViewLayoutDelegate() = default;
  virtual void flexibleHeaderViewController(PVXFlexibleHeaderViewController& controller,
                                            PVXFlexibleHeaderView& flexibleHeaderViewFrameDidChange) = 0;
};

class PVXFlexibleHeaderViewController : public platform::ui::ViewController,
                                        public PVXFlexibleHeaderViewDelegate,
                                        public platform::ui::TableViewDelegate {
 public:
  using Point = platform::ui::Point;
  using ScrollView = platform::ui::ScrollView;
  using ViewController = platform::ui::ViewController;

  // A header over the main screen's width, following its width, with this controller as delegate.
  PVXFlexibleHeaderViewController();

  const std::shared_ptr<PVXFlexibleHeaderView>& headerView() const { return headerView_; }
  std::weak_ptr<PVXFlexibleHeaderViewLayoutDelegate> layoutDelegate() const { return layoutDelegate_; }
  void setLayoutDelegate(std::weak_ptr<PVXFlexibleHeaderViewLayoutDelegate> delegate) {
    layoutDelegate_ = std::move(delegate);
  }

  // --- View controller -------------------------------------------------------------------------
  // The header view is the controller's view.
  void loadView() override;
  // The parent stops adjusting scroll view insets: the header injects its own.
  void willMoveToParentViewController(const std::shared_ptr<ViewController>& parent) override;
  // Lays the header out once: from its tracking scroll view, else at its minimum height.
  void didMoveToParentViewController(const std::shared_ptr<ViewController>& parent) override;
  void viewWillAppear(bool animated) override;
  // Light content over a dark header background (perceived luminance below 0.55).
  platform::ui::StatusBarStyle preferredStatusBarStyle() const override;
  bool prefersStatusBarHidden() const override { return headerView_->prefersStatusBarHidden(); }
  void viewWillTransitionToSize(platform::ui::Size size,
                                const std::shared_ptr<platform::ui::TransitionCoordinator>& coordinator) override;

  // --- Scroll view delegate: passed on for the tracking scroll view only -----------------------
  void scrollViewDidScroll(ScrollView& scrollView) override;
  void scrollViewDidEndDecelerating(ScrollView& scrollView) override;
  void scrollViewDidEndDragging(ScrollView& scrollView, bool willDecelerate) override;
  void scrollViewWillEndDragging(ScrollView& scrollView, Point velocity, Point& targetContentOffset) override;

  // --- Header delegate -------------------------------------------------------------------------
  // Asks the system to read the status-bar preferences again.
  void flexibleHeaderViewNeedsStatusBarAppearanceUpdate(PVXFlexibleHeaderView& headerView) override;
  void flexibleHeaderViewFrameDidChange(PVXFlexibleHeaderView& headerView) override;

 private:
  class HeaderDelegate;
  bool isTracking(const ScrollView& scrollView) const { return headerView_->isTrackingScrollView(scrollView); }

  std::shared_ptr<HeaderDelegate> headerDelegate_;
  std::shared_ptr<PVXFlexibleHeaderView> headerView_;
  std::weak_ptr<PVXFlexibleHeaderViewLayoutDelegate> layoutDelegate_;
};
