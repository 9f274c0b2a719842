// The flexible header: a view above a scrolling content view (its tracking scroll view) that
// follows the content's scrolling. It stretches past its maximum height while the content is pulled
// down (over-extension), shrinks from its maximum to its minimum height as the content scrolls up
// (collapse) and, when shifting is on, moves off the top of the screen and back (shift), carrying a
// picture of the status bar with it. It casts a bottom shadow by how far content has run under it,
// reports its scroll phase and tells its delegate of every frame change.
//
// The tracking half (insets, shift accumulator, settling, drag targets, switching scroll views)
// lives in PVXFlexibleHeaderViewTracking.cpp.
//
// Main thread only. Held by std::shared_ptr. The header holds its delegate, its tracking scroll view
// and the views whose touches it forwards weakly; its settle animation holds the header weakly and
// stops when the header goes.
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "components/FlexibleHeader/PVXFlexibleHeaderScrollViewInfo.h"
#include "components/FlexibleHeader/PVXStatusBarShifter.h"
#include "platform/ui/animation/animation_clock.h"
#include "platform/ui/controller/transitioning.h"
#include "platform/ui/scroll/scroll_view.h"
#include "platform/ui/view/view.h"

// How the header shifts off screen.
inline constexpr std::int64_t ZANFlexibleHeaderShiftBehaviorDisabled = 0;
inline constexpr std::int64_t ZANFlexibleHeaderShiftBehaviorEnabled = 1;
inline constexpr std::int64_t ZANFlexibleHeaderShiftBehaviorEnabledWithStatusBar = 2;

// What the header is doing: moving off screen, collapsing, or stretching past its maximum height.
inline constexpr std::int64_t ZANFlexibleHeaderScrollPhaseShifting = 0;
inline constexpr std::int64_t ZANFlexibleHeaderScrollPhaseCollapsing = 1;
inline constexpr std::int64_t ZANFlexibleHeaderScrollPhaseOverExtending = 2;

class PVXFlexibleHeaderView;

class PVXFlexibleHeaderViewDelegate {
 public:
  virtual ~PVXFlexibleHeaderViewDelegate() = default;
  // The header's status-bar preference changed.
  virtual void flexibleHeaderViewNeedsStatusBarAppearanceUpdate(PVXFlexibleHeaderView& headerView) = 0;
  virtual void flexibleHeaderViewFrameDidChange(PVXFlexibleHeaderView& headerView) = 0;
};

class PVXFlexibleHeaderView : public platform::ui::View, public PVXStatusBarShifterDelegate {
 public:
  using Layer = platform::ui::Layer;
  using Point = platform::ui::Point;
  using Rect = platform::ui::Rect;
  using ScrollView = platform::ui::ScrollView;
  using Size = platform::ui::Size;
  using View = platform::ui::View;
  // Told the host shadow layer and the new intensity (0 to 1).
  using ShadowIntensityChangeBlock = std::function<void(const std::shared_ptr<Layer>& shadowLayer, double intensity)>;

  // A header with its content view in place, held by a shared pointer as views are.
  static std::shared_ptr<PVXFlexibleHeaderView> make(Rect frame);
  // Use make(): adding the content view needs a shared pointer to the header.
  explicit PVXFlexibleHeaderView(Rect frame = {});
  ~PVXFlexibleHeaderView() override;

  // --- Heights (points) ------------------------------------------------------------------------
  double minimumHeight() const { return minimumHeight_; }
  // Raises the maximum with it when the maximum would be smaller.
  void setMinimumHeight(double height);
  double maximumHeight() const { return maximumHeight_; }
  // Lowers the minimum with it when the minimum would be larger; re-injects the tracking scroll
  // view's inset at the new height.
  void setMaximumHeight(double height);
  // The given width and the minimum height.
  Size sizeThatFits(Size size) const override;

  // --- Behaviour -------------------------------------------------------------------------------
  std::int64_t shiftBehavior() const { return shiftBehavior_; }
  void setShiftBehavior(std::int64_t behavior);
  std::int64_t behavior() const { return shiftBehavior_; }
  void setBehavior(std::int64_t behavior) { setShiftBehavior(behavior); }
  bool canOverExtend() const { return canOverExtend_; }
  void setCanOverExtend(bool can) { canOverExtend_ = can; }
  bool isInFrontOfInfiniteContent() const { return inFrontOfInfiniteContent_; }
  void setInFrontOfInfiniteContent(bool inFront);
  // Keeps the inset in every scroll view it was given, for a header switched between them.
  bool sharedWithManyScrollViews() const { return sharedWithManyScrollViews_; }
  void setSharedWithManyScrollViews(bool shared) { sharedWithManyScrollViews_ = shared; }
  // 0 is the default; any other value marks important content, which returns sooner.
  std::int64_t headerContentImportance() const { return headerContentImportance_; }
  void setHeaderContentImportance(std::int64_t importance) { headerContentImportance_ = importance; }
  bool statusBarHintCanOverlapHeader() const { return statusBarHintCanOverlapHeader_; }
  // Only stores the hint.
  void setStatusBarHintCanOverlapHeader(bool can) { statusBarHintCanOverlapHeader_ = can; }
  // Stores the hint, re-enables or disables the status bar shifter by it and settles the header.
  void setstatusBarHintCanOverlapHeader(bool can);
  bool contentIsTranslucent() const { return contentIsTranslucent_; }
  // Translucent content turns the status bar pictures off.
  void setContentIsTranslucent(bool translucent);
  // The host is dragging a scroll indicator: the header does not come back while it lasts.
  bool trackingScrollViewIsBeingScrubbed() const { return trackingScrollViewIsBeingScrubbed_; }
  void setTrackingScrollViewIsBeingScrubbed(bool scrubbed) { trackingScrollViewIsBeingScrubbed_ = scrubbed; }

  // --- Shadow ----------------------------------------------------------------------------------
  // The shadow's opacity at full intensity; 0.4 at first.
  float visibleShadowOpacity() const { return visibleShadowOpacity_; }
  void setVisibleShadowOpacity(float opacity);
  // A host-supplied shadow layer, shown in place of the built-in shadow; nullptr restores it.
  const std::shared_ptr<Layer>& shadowLayer() const { return shadowLayer_; }
  void setShadowLayer(const std::shared_ptr<Layer>& layer) { setShadowLayer(layer, nullptr); }
  void setShadowLayer(const std::shared_ptr<Layer>& layer, ShadowIntensityChangeBlock intensityDidChangeBlock);
  // 0 to 1: how much of the shadow shows.
  double shadowIntensity() const { return shadowIntensity_; }

  // --- State -----------------------------------------------------------------------------------
  std::int64_t scrollPhase() const { return scrollPhase_; }
  double scrollPhaseValue() const { return scrollPhaseValue_; }
  double scrollPhasePercentage() const { return scrollPhasePercentage_; }
  bool prefersStatusBarHidden() const { return statusBarShifter_->prefersStatusBarHidden(); }
  // The shift behaviour takes the status bar along and the tracking scroll view does not page.
  bool hidesStatusBarWhenCollapsed() const;

  // --- Content ---------------------------------------------------------------------------------
  // A view that fills the header; hosts add their views to it.
  const std::shared_ptr<View>& contentView() const { return contentView_; }
  void setContentView(std::shared_ptr<View> view) { contentView_ = std::move(view); }
  std::weak_ptr<PVXFlexibleHeaderViewDelegate> delegate() const { return delegate_; }
  void setDelegate(std::weak_ptr<PVXFlexibleHeaderViewDelegate> delegate) { delegate_ = std::move(delegate); }

  // --- Tracking (PVXFlexibleHeaderViewTracking.cpp) --------------------------------------------
  std::shared_ptr<ScrollView> trackingScrollView() const { return trackingScrollView_.lock(); }
  // Whether `scrollView` is the tracking scroll view, without taking a reference (for the scroll
  // view delegate, asked on every scroll event).
  bool isTrackingScrollView(const ScrollView& scrollView) const { return tracked() == &scrollView; }
  // Takes this header's inset out of the previous scroll view (unless shared) and puts it into the
  // new one; stops a running settle first.
  void setTrackingScrollView(const std::shared_ptr<ScrollView>& scrollView);
  // The scroll events, from the tracking scroll view's delegate.
  void trackingScrollViewDidScroll();
  void trackingScrollViewDidEndDraggingWillDecelerate(bool willDecelerate);
  void trackingScrollViewDidEndDecelerating();
  // Moves a drag's resting place so that the header does not rest half revealed; true when it did.
  bool trackingScrollViewWillEndDraggingWithVelocity(Point velocity, Point& targetContentOffset);
  // Before a shared header switches to `scrollView`: gives it the inset and an offset that matches
  // the header's present height.
  void trackingScrollWillChangeToScrollView(const std::shared_ptr<ScrollView>& scrollView);
  void shiftHeaderOnScreenAnimated(bool animated);
  void shiftHeaderOffScreenAnimated(bool animated);
  // Runs `changes` (in which the host changes the tracking scroll view's insets) and keeps the
  // content where it was relative to the top inset. Nothing for an empty closure.
  void changeContentInsets(const std::function<void()>& changes);

  // --- Touches ---------------------------------------------------------------------------------
  // Touches on these views (and on the header's own background) go to the tracking scroll view.
  void forwardTouchEventsForView(const std::shared_ptr<View>& view);
  void stopForwardingTouchEventsForView(const std::shared_ptr<View>& view);

  // --- Rotation --------------------------------------------------------------------------------
  // Unbalanced calls are programming errors ("Call to %@::%@ not matched by a call to %@."); a
  // release build logs them and keeps its state.
  void interfaceOrientationWillChange();
  void interfaceOrientationIsChanging();
  void interfaceOrientationDidChange();
  void viewWillTransitionToSize(Size size, const std::shared_ptr<platform::ui::TransitionCoordinator>& coordinator);

  // --- Status bar shifter delegate -------------------------------------------------------------
  void statusBarShifterNeedsStatusBarAppearanceUpdate(PVXStatusBarShifter& shifter) override;
  void statusBarShifter(PVXStatusBarShifter& shifter, const std::shared_ptr<View>& wantsSnapshotViewAdded) override;

  // --- View ------------------------------------------------------------------------------------
  void layoutSubviews() override;
  void willMoveToSuperview(const std::shared_ptr<View>& newSuperview) override;
  void didMoveToSuperview() override;
  std::shared_ptr<View> hitTest(Point point) override;
  // Lays out for the new frame unless a rotation is in progress.
  void setFrame(Rect frame);

 private:
  friend class PVXFlexibleHeaderViewTestAccess;
  class ShifterDelegate;
  using InfoEntry = std::pair<std::weak_ptr<ScrollView>, std::shared_ptr<PVXFlexibleHeaderScrollViewInfo>>;

  // The tracking scroll view without taking a reference: every layout step asks many times, and on
  // the main thread a scroll view that has not expired stays alive until the step returns.
  ScrollView* tracked() const { return trackingScrollView_.expired() ? nullptr : trackingScrollViewPointer_; }
  // The superview in the same way, kept by didMoveToSuperview.
  const View* parent() const { return superviewWeak_.expired() ? nullptr : superviewPointer_; }

  // Derived values.
  bool fhv_shouldCollapseToStatusBar() const;
  bool fhv_shouldAllowShifting() const;
  double fhv_accumulatorMax() const;
  bool fhv_canShiftOffscreen() const;

  // What the last commit showed: a layout step that would show the same skips its commit.
  struct CommittedLayout {
    double height = -1;
    double shift = 0;
    double statusBarOffset = 0;
    double shadowIntensity = -1;
    double minimumHeight = 0;
    double maximumHeight = 0;
    const ScrollView* scrollView = nullptr;
    bool operator==(const CommittedLayout&) const = default;
  };
  CommittedLayout layoutFor(double height, double shift) const;
  double shadowIntensityForShift(double shift) const;

  // Applying the shift.
  void fhv_accumulatorDidChange();
  void fhv_commitAccumulatorToFrame();
  void fhv_recalculatePhase();
  void failUnbalancedRotation(const char* operation, const char* missing, const char* function, int line) const;

  // Tracking.
  // The tracking scroll view's state that the measures are made of.
  struct ScrollState {
    Point offset;
    platform::ui::EdgeInsets inset;
    Size contentSize;
    double visibleHeight = 0;
    double injectedTopContentInset = 0;

    double rawTopContentInset() const { return inset.top - injectedTopContentInset; }
    // o: the offset as if the header had injected nothing; -o is the revealed space.
    double contentOffsetWithoutInjectedTopInset() const { return offset.y + rawTopContentInset(); }
    double contentOffsetMaxY() const { return contentSize.height - visibleHeight; }
    Point boundedContentOffset() const { return {offset.x, std::min(offset.y, contentOffsetMaxY())}; }
    // Bouncing at the bottom of content taller than the scroll view.
    bool isOverExtendingBottom() const {
      return contentSize.height > visibleHeight && offset.y + visibleHeight >= contentSize.height + inset.bottom;
    }
  };
  ScrollState scrollState(const ScrollView& scrollView) const;
  std::shared_ptr<PVXFlexibleHeaderScrollViewInfo> infoForScrollView(const ScrollView* scrollView);
  std::shared_ptr<PVXFlexibleHeaderScrollViewInfo> fhv_addInsetsToScrollView(const std::shared_ptr<ScrollView>& scrollView);
  void fhv_removeInsetsFromScrollView(const std::shared_ptr<ScrollView>& scrollView);
  void fhv_contentOffsetDidChange();
  void fhv_updateLayout();
  void fhv_startDisplayLink();
  void fhv_stopDisplayLink();
  void fhv_shiftAccumulatorDisplayLinkDidFire(const platform::ui::DisplayFrame& frame);
  double fhv_rawTopContentInset() const;
  double fhv_contentOffsetWithoutInjectedTopInset() const;
  double fhv_contentOffsetMaxY() const;
  Point fhv_boundedContentOffset() const;
  double fhv_projectedHeaderBottomEdge() const;
  bool fhv_isDetachedFromTopOfContent() const;
  bool fhv_isPartiallyShifted() const;
  bool fhv_isOverExtendingBottom() const;
  double fhv_anchorLength() const;

  std::vector<std::weak_ptr<View>> forwardingViews_;
  std::vector<InfoEntry> trackedScrollViews_;
  std::shared_ptr<PVXFlexibleHeaderScrollViewInfo> trackingInfo_;
  bool wantsToBeHidden_ = false;
  bool shiftAccumulatorLastContentOffsetIsValid_ = false;
  double shiftAccumulator_ = 0;
  Point shiftAccumulatorLastContentOffset_;
  double shiftAccumulatorDeltaY_ = 0;
  std::shared_ptr<platform::ui::DisplayLink> shiftAccumulatorDisplayLink_;
  CommittedLayout committed_;
  Point committedCenter_;  // where the last commit put the header
  bool interfaceOrientationIsChanging_ = false;
  bool contentInsetsAreChanging_ = false;
  bool isChangingStatusBarVisibility_ = false;
  std::unique_ptr<PVXStatusBarShifter> statusBarShifter_;
  std::shared_ptr<ShifterDelegate> shifterDelegate_;
  std::shared_ptr<Layer> defaultShadowLayer_;
  std::shared_ptr<Layer> customShadowLayer_;
  ShadowIntensityChangeBlock shadowIntensityChangeBlock_;
  bool trackingScrollViewIsBeingScrubbed_ = false;
  bool canOverExtend_ = true;
  bool inFrontOfInfiniteContent_ = false;
  bool sharedWithManyScrollViews_ = false;
  bool statusBarHintCanOverlapHeader_ = true;
  bool contentIsTranslucent_ = false;
  float visibleShadowOpacity_ = 0.4f;
  std::int64_t scrollPhase_ = ZANFlexibleHeaderScrollPhaseShifting;
  double scrollPhaseValue_ = 0;
  double scrollPhasePercentage_ = 0;
  std::weak_ptr<ScrollView> trackingScrollView_;
  ScrollView* trackingScrollViewPointer_ = nullptr;  // tracked() hands it out while the above lives
  std::weak_ptr<View> superviewWeak_;
  const View* superviewPointer_ = nullptr;  // parent() hands it out while the above lives
  double minimumHeight_ = 76;
  double maximumHeight_ = 76;
  std::shared_ptr<Layer> shadowLayer_;
  std::int64_t shiftBehavior_ = ZANFlexibleHeaderShiftBehaviorDisabled;
  std::int64_t headerContentImportance_ = 0;
  std::weak_ptr<PVXFlexibleHeaderViewDelegate> delegate_;
  std::shared_ptr<View> contentView_;
  double shadowIntensity_ = 0;
};
