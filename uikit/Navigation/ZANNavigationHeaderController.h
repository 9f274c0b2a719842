// Moves one screen's header in response to the screen's primary scroll view: shrinks it from its
// maximum to its minimum height as the content scrolls, moves the shrunk header off screen and back,
// snaps it fully shown or hidden when a drag ends, hides and shows it on request, and decides
// whether the status bar is hidden. It creates and owns the screen's ZANNavigationHeaderView and
// moves it on its layer (height and translation set directly, with additive animations from where
// it shows), so that following the scroll view runs no layout pass.
//
// Main thread only. The controller holds its screen and header strongly; the screen's navigation
// controller is looked up when needed.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/ui/animation/layer_animations.h"
#include "platform/ui/controller/view_controller.h"
#include "platform/ui/gesture/gesture_recognizer.h"
#include "platform/ui/scroll/scroll_view.h"
#include "uikit/Navigation/ZANNavigationHeaderView.h"
#include "uikit/Navigation/ZANNavigationStyle.h"

// How a header change is animated: 0 snaps and explicit changes (0.3 s), 1 following the scroll
// view (0.1 s), 2 at once.
using ZANNavigationHeaderAnimationType = std::int64_t;
inline constexpr ZANNavigationHeaderAnimationType kZANNavigationHeaderAnimationSnap = 0;
inline constexpr ZANNavigationHeaderAnimationType kZANNavigationHeaderAnimationFollow = 1;
inline constexpr ZANNavigationHeaderAnimationType kZANNavigationHeaderAnimationImmediate = 2;

class ZANNavigationHeaderController {
 public:
  using Point = platform::ui::Point;
  using ScrollView = platform::ui::ScrollView;
  using ViewController = platform::ui::ViewController;

  // There is no header controller without its screen. An auto-hiding header starts hidden.
  ZANNavigationHeaderController() = delete;
  ZANNavigationHeaderController(std::shared_ptr<ViewController> viewController,
                                const std::shared_ptr<ZANNavigationStyle>& style);
  virtual ~ZANNavigationHeaderController();

  void updateWithNavigationItem(const std::shared_ptr<platform::ui::NavigationItem>& item);
  void updateBarButtonItem(const std::shared_ptr<platform::ui::BarButtonItem>& item,
                           const std::shared_ptr<platform::ui::NavigationItem>& navigationItem,
                           const std::string& keyPath);
  // Takes the screen's current style when it differs from the one held.
  void updateNavigationStyle();
  bool prefersStatusBarHidden() const { return headerViewHidden_ || statusBarHidden_; }
  bool isHeaderViewHidden() const { return headerViewHidden_; }
  void setHeaderViewHidden(bool hidden) { setHeaderViewHidden(hidden, false); }
  void setHeaderViewHidden(bool hidden, bool animated);
  void scrollViewContentOffsetDidChange(ScrollView& scrollView, Point offset);
  void scrollViewPanStateDidChange(ScrollView& scrollView, platform::ui::GestureRecognizerState state);
  void willChangeFromScrollView(ScrollView* oldScrollView, ScrollView* newScrollView);

  const std::shared_ptr<ZANNavigationHeaderView>& headerView() const { return headerView_; }
  const std::shared_ptr<ViewController>& viewController() const { return viewController_; }
  const std::shared_ptr<ZANNavigationStyle>& style() const { return style_; }
  bool shouldAdjustHeaderForScrollViewChanges() const { return shouldAdjust_; }
  void setShouldAdjustHeaderForScrollViewChanges(bool adjust) { shouldAdjust_ = adjust; }
  // The header controller has asked for the status bar to be hidden.
  bool isStatusBarHidden() const { return statusBarHidden_; }

  // --- The calculation's parts ---
  static double defaultDurationForAnimationType(ZANNavigationHeaderAnimationType type);
  double durationFromDistance(double distance, ZANNavigationHeaderAnimationType type) const;
  // Content inset top + content offset y: 0 at rest at the top, positive scrolled into the content.
  static double contentDeltaForScrollView(const ScrollView& scrollView);
  double headerFlexHeight() const;
  bool isLiveTransformRegionInScrollView(const ScrollView& scrollView) const;
  bool isInRegionJustPastLiveTransform(const ScrollView& scrollView) const;
  // The header's top-left corner as shown (its translation included).
  Point transformedHeaderOrigin() const;
  // Its y alone.
  double transformedHeaderTop() const;
  bool isScrollShrinkEnabled() const;
  bool isScrollHideEnabled() const;
  bool isAutoHideEnabled() const;

 protected:
  // The vertical speed (points per second) of the drag that just ended: the scroll view's pan.
  virtual double verticalDragVelocity(ScrollView& scrollView) const;

 private:
  struct InteractionState {
    bool dragging = false;
    Point dragStartOffset;
    Point contentOffset;
    bool endedDragInHeaderLayoutRegion = false;
    bool handlingOffset = false;
  };

  void transformHeaderToHeight(double height, double verticalDelta, ZANNavigationHeaderAnimationType type);
  // The animations of the header's layer, if it has them; looked up again only when the layer's
  // presentation source changed, not on every offset.
  const platform::ui::LayerAnimations* headerLayerAnimations();
  void updateStatusBarHidden(bool hidden, bool animated);
  void requestStatusBarAppearanceUpdate(bool animated);
  void handleContentOffsetStateChange(Point offset, ScrollView& scrollView);
  void handleDragStateChange(bool dragging, ScrollView& scrollView);
  void updateHeaderStateForScrollView(const ScrollView& scrollView);
  void updateHeaderWithAnimation(bool animated, bool hideBanner);
  void parentSetHeaderViewHidden(bool hidden, bool animated);

  std::shared_ptr<ViewController> viewController_;
  std::shared_ptr<ZANNavigationHeaderView> headerView_;
  std::shared_ptr<ZANNavigationStyle> style_;
  InteractionState interactionState_;
  bool statusBarHidden_ = false;
  bool showHeaderWithNextContentOffsetChange_ = false;
  bool viewControllerRespondsToHeaderChanges_ = false;
  bool headerViewHidden_ = false;
  bool shouldAdjust_ = true;
  // The pending delayed status bar update (showing waits for the header to arrive).
  std::shared_ptr<platform::ui::DisplayLink> statusBarLink_;
  double statusBarShowDue_ = 0;  // animation-clock time the pending show waits for
  // The header layer's presentation source when last looked at (held, so that a new source is never
  // taken for it), and the animations it is, if it is.
  std::shared_ptr<platform::ui::PresentationSource> headerPresentationSource_;
  const platform::ui::LayerAnimations* headerAnimations_ = nullptr;
};
