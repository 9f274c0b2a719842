// The usual child controller of a navigation screen: it builds the screen's header controller and
// header (adding a back button on every screen but the first), keeps the header in step with the
// screen's navigation item and bar button items, feeds it the primary scroll view's offsets and pan
// states, insets the primary and secondary scroll views below the header and keeps the secondary
// ones in step with the primary, and answers the status bar questions from the screen's style.
//
// Main thread only. Make it with make(); it holds its screen and header controller strongly. Every
// observation it starts (navigation item, bar button items, scroll view offset, pan state) ends
// when it is replaced or when the child controller is released.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/observe/observable_object.h"
#include "platform/ui/scroll/scroll_view.h"
#include "uikit/Navigation/ZANNavigationChildController.h"
#include "uikit/Navigation/ZANNavigationHeaderController.h"

class ZANThickNavigationChildController : public ZANNavigationChildController,
                                          public platform::ui::KeyValueObserver,
                                          public std::enable_shared_from_this<ZANThickNavigationChildController> {
 public:
  using ScrollView = platform::ui::ScrollView;
  using ViewController = platform::ui::ViewController;

  // `depth` counts from 1 (the root screen). The style is the screen's own when it answers one, else
  // `style`, else the default style.
  static std::shared_ptr<ZANThickNavigationChildController> make(std::shared_ptr<ViewController> viewController,
                                                                 std::shared_ptr<ZANNavigationStyle> style,
                                                                 std::size_t depth);
  // Use make(): observing needs the controller held by a shared pointer.
  ZANThickNavigationChildController(std::shared_ptr<ViewController> viewController,
                                    const std::shared_ptr<ZANNavigationStyle>& style, std::size_t depth);
  ZANThickNavigationChildController() = delete;
  ~ZANThickNavigationChildController() override;

  // --- ZANNavigationChildController ---
  void updateNavigationStyle() override;
  void updatePrimaryScrollView() override;
  void updateSecondaryScrollViews() override;
  void willShowViewControllerAnimated(bool animated) override;
  void didShowViewControllerAnimated(bool) override {}
  platform::ui::StatusBarStyle preferredStatusBarStyle() const override;
  platform::ui::StatusBarAnimation preferredStatusBarUpdateAnimation() const override;
  bool prefersStatusBarHidden() const override;
  void setHeaderViewHidden(bool hidden, bool animated) override;
  void setShouldAdjustHeaderForScrollViewChanges(bool adjust) override;
  void reparentHeaderIfNeeded() override;
  const std::shared_ptr<ViewController>& viewController() const override { return viewController_; }
  std::shared_ptr<platform::ui::View> headerView() const override { return headerController_->headerView(); }
  bool isHeaderViewHidden() const override { return headerController_->isHeaderViewHidden(); }
  void setHeaderViewHidden(bool hidden) override { setHeaderViewHidden(hidden, false); }

  const std::shared_ptr<ZANNavigationStyle>& style() const { return style_; }
  const std::shared_ptr<ZANNavigationHeaderController>& headerController() const { return headerController_; }
  const std::shared_ptr<ScrollView>& observedScrollView() const { return observedScrollView_; }
  std::vector<std::shared_ptr<ScrollView>> secondaryScrollViews() const;

  std::shared_ptr<ScrollView> primaryScrollView() const;
  platform::ui::EdgeInsets primaryScrollViewIndicatorInsets() const;
  void updatePrimaryScrollViewInsets();
  void updateSecondaryScrollViewInsets();
  void syncSecondaryScrollViewContentOffsets();
  // Insets `scrollView` below the header (or not at all while it is hidden), once per change.
  void adjustScrollViewInsetsForScrollView(ScrollView* scrollView, platform::ui::EdgeInsets indicatorInsets);
  void adjustSecondaryScrollViewsWithPrimaryContentOffset(platform::ui::Point offset);

  void observeValue(const std::string& keyPath, platform::ui::ObservableObject& object,
                    const platform::ui::KeyValueChange& change, const void* context) override;

 private:
  void setUp();
  void startObservingNavigationItem();
  void stopObservingNavigationItem();
  void startObservingBarButtonItems();
  void stopObservingBarButtonItems();
  void startTrackingScrollView();
  void stopTrackingScrollView();
  void observedScrollViewContentOffsetDidChange(platform::ui::Point offset);
  // Hands an offset of `scrollView` (the observed one) to the header and the secondary scroll views.
  void followContentOffset(ScrollView& scrollView, platform::ui::Point offset);
  std::shared_ptr<platform::ui::BarButtonItem> makeBackButtonItem(const platform::ui::Color& color) const;

  std::shared_ptr<ZANNavigationStyle> style_;
  std::shared_ptr<ScrollView> observedScrollView_;
  // The pan recogniser whose state is observed (the observed scroll view's).
  std::shared_ptr<platform::ui::GestureRecognizer> observedPan_;
  std::vector<std::weak_ptr<ScrollView>> secondaryScrollViews_;
  std::shared_ptr<ZANNavigationHeaderController> headerController_;
  std::shared_ptr<ViewController> viewController_;
  std::size_t depth_;
  // The navigation item and the bar button items being observed, so that exactly those are let go.
  std::shared_ptr<platform::ui::NavigationItem> observedItem_;
  std::vector<std::weak_ptr<platform::ui::BarButtonItem>> observedBarButtonItems_;
};
