// The flexible header following its tracking scroll view: the injected top inset, the shift
// accumulator driven by content offset changes, settling a partly shifted header frame by frame,
// drag targets that never rest half revealed, and switching one header between scroll views.
#include <algorithm>
#include <cmath>

#include "components/FlexibleHeader/PVXFlexibleHeaderView.h"
#include "platform/ui/animation/view_animation.h"

using platform::ui::DisplayFrame;
using platform::ui::ViewAnimation;

namespace {

// How long a switch of tracking scroll view animates the header, in seconds.
constexpr double kTrackingSwitchDuration = 0.2;
// The scroll distance in one direction that decides where a partly shifted header settles.
constexpr double kIntentThreshold = 5;
// How much of the remaining distance a settle covers per second.
constexpr double kSettleRate = 12;
// A settle snaps to its target this close to it.
constexpr double kSettleSnapDistance = 0.1;
// How far content must scroll back before a header that went off screen starts to return.
constexpr double kDefaultAnchorLength = 175;
constexpr double kImportantContentAnchorLength = 25;
// Past this share of its way off, a header that stopped partly shifted settles off screen.
constexpr double kSettleOffFraction = 0.75;

}  // namespace

// --- Measures -----------------------------------------------------------------------------------

PVXFlexibleHeaderView::ScrollState PVXFlexibleHeaderView::scrollState(const ScrollView& scrollView) const {
  return {scrollView.contentOffset(), scrollView.contentInset(), scrollView.contentSize(), scrollView.bounds().height(),
          trackingInfo_ ? trackingInfo_->injectedTopContentInset() : 0};
}

double PVXFlexibleHeaderView::fhv_rawTopContentInset() const {
  ScrollView* scrollView = tracked();
  return scrollView ? scrollState(*scrollView).rawTopContentInset() : 0;
}

double PVXFlexibleHeaderView::fhv_contentOffsetWithoutInjectedTopInset() const {
  ScrollView* scrollView = tracked();
  return scrollView ? scrollState(*scrollView).contentOffsetWithoutInjectedTopInset() : 0;
}

double PVXFlexibleHeaderView::fhv_contentOffsetMaxY() const {
  ScrollView* scrollView = tracked();
  return scrollView ? scrollState(*scrollView).contentOffsetMaxY() : 0;
}

platform::ui::Point PVXFlexibleHeaderView::fhv_boundedContentOffset() const {
  ScrollView* scrollView = tracked();
  return scrollView ? scrollState(*scrollView).boundedContentOffset() : Point{};
}

double PVXFlexibleHeaderView::fhv_projectedHeaderBottomEdge() const {
  ScrollView* scrollView = tracked();
  if (!scrollView) return 0;
  // Beside the scroll view (the usual place) the frame is already in the right coordinates.
  const auto container = scrollView->superview();
  const double bottom =
      container && container.get() == parent() ? frame().maxY() : convertRect(bounds(), container.get()).maxY();
  return fhv_contentOffsetWithoutInjectedTopInset() + bottom;
}

bool PVXFlexibleHeaderView::fhv_isDetachedFromTopOfContent() const { return fhv_projectedHeaderBottomEdge() > 0.5; }

bool PVXFlexibleHeaderView::fhv_isPartiallyShifted() const {
  return fhv_isDetachedFromTopOfContent() && shiftAccumulator_ > 0 && shiftAccumulator_ < fhv_accumulatorMax();
}

bool PVXFlexibleHeaderView::fhv_isOverExtendingBottom() const {
  ScrollView* scrollView = tracked();
  return scrollView && scrollState(*scrollView).isOverExtendingBottom();
}

double PVXFlexibleHeaderView::fhv_anchorLength() const {
  return headerContentImportance_ == 0 ? kDefaultAnchorLength : kImportantContentAnchorLength;
}

// --- Insets -------------------------------------------------------------------------------------

std::shared_ptr<PVXFlexibleHeaderScrollViewInfo> PVXFlexibleHeaderView::infoForScrollView(const ScrollView* scrollView) {
  std::erase_if(trackedScrollViews_, [](const InfoEntry& entry) { return entry.first.expired(); });
  if (!scrollView) return nullptr;
  for (const auto& [weak, info] : trackedScrollViews_)
    if (weak.lock().get() == scrollView) return info;
  return nullptr;
}

std::shared_ptr<PVXFlexibleHeaderScrollViewInfo> PVXFlexibleHeaderView::fhv_addInsetsToScrollView(
    const std::shared_ptr<ScrollView>& scrollView) {
  if (!scrollView) return nullptr;
  auto info = infoForScrollView(scrollView.get());
  if (!info) {
    info = std::make_shared<PVXFlexibleHeaderScrollViewInfo>();
    trackedScrollViews_.emplace_back(scrollView, info);
    if (scrollView == trackingScrollView()) trackingInfo_ = info;
  }
  if (!info->hasInjectedTopContentInset()) {
    info->setInjectedTopContentInset(maximumHeight_);
    info->setHasInjectedTopContentInset(true);
    auto inset = scrollView->contentInset();
    inset.top += maximumHeight_;
    scrollView->setContentInset(inset);
  }
  return info;
}

void PVXFlexibleHeaderView::fhv_removeInsetsFromScrollView(const std::shared_ptr<ScrollView>& scrollView) {
  if (!scrollView || sharedWithManyScrollViews_) return;
  auto info = infoForScrollView(scrollView.get());
  if (!info) return;
  auto inset = scrollView->contentInset();
  inset.top -= info->injectedTopContentInset();
  scrollView->setContentInset(inset);
  info->setInjectedTopContentInset(0);
  info->setHasInjectedTopContentInset(false);
  auto indicators = scrollView->scrollIndicatorInsets();
  indicators.top -= info->injectedTopScrollIndicatorInset();
  scrollView->setScrollIndicatorInsets(indicators);
  info->setInjectedTopScrollIndicatorInset(0);
}

// --- Switching scroll views ---------------------------------------------------------------------

void PVXFlexibleHeaderView::setTrackingScrollView(const std::shared_ptr<ScrollView>& scrollView) {
  auto previous = trackingScrollView();
  if (scrollView == previous) return;
  // A settle of the old scroll view's shift must not run on into the new one.
  fhv_stopDisplayLink();
  fhv_removeInsetsFromScrollView(previous);
  const bool hadScrollView = previous != nullptr;

  trackingScrollView_ = scrollView;
  trackingScrollViewPointer_ = scrollView.get();
  shiftAccumulatorLastContentOffsetIsValid_ = false;
  shiftAccumulatorLastContentOffset_ = scrollView ? scrollView->contentOffset() : Point{};
  shiftAccumulatorDeltaY_ = 0;
  trackingInfo_ = infoForScrollView(scrollView.get());
  if (!sharedWithManyScrollViews_ || !trackingInfo_) {
    auto info = fhv_addInsetsToScrollView(scrollView);
    if (scrollView) trackingInfo_ = info;
  }

  std::weak_ptr<View> weakSelf = weak_from_this();
  auto afterLayout = [weakSelf](bool) {
    auto self = std::static_pointer_cast<PVXFlexibleHeaderView>(weakSelf.lock());
    // Without a scroll view the plain shadow comes back.
    if (self && !self->trackingScrollView()) self->fhv_accumulatorDidChange();
  };
  if (hadScrollView) {
    ViewAnimation::animate(kTrackingSwitchDuration, [this] { fhv_updateLayout(); }, afterLayout);
  } else {
    fhv_updateLayout();
    afterLayout(true);
  }
}

void PVXFlexibleHeaderView::trackingScrollWillChangeToScrollView(const std::shared_ptr<ScrollView>& next) {
  if (!next) return;
  if (!infoForScrollView(next.get())) {
    auto info = fhv_addInsetsToScrollView(next);
    Point offset = next->contentOffset();
    offset.y -= info->injectedTopContentInset();
    next->setContentOffset(offset);
  }
  if (shiftAccumulator_ >= fhv_accumulatorMax()) {
    auto info = infoForScrollView(next.get());
    const double rawTop = next->contentInset().top - (info ? info->injectedTopContentInset() : 0);
    if (next->contentOffset().y < -rawTop) next->setContentOffset({next->contentOffset().x, -rawTop});
    return;
  }
  auto current = trackingScrollView();
  if (!current) return;
  const double currentY = current->contentOffset().y, nextY = next->contentOffset().y;
  if (currentY != nextY && currentY <= 0 && nextY <= 0) next->setContentOffset({next->contentOffset().x, currentY});
}

// --- Following the content ----------------------------------------------------------------------

void PVXFlexibleHeaderView::trackingScrollViewDidScroll() { fhv_contentOffsetDidChange(); }

void PVXFlexibleHeaderView::fhv_contentOffsetDidChange() {
  ScrollView* scrollView = tracked();
  if (!scrollView) return;
  if (parent() == scrollView) {
    // A header inside its scroll view stays at the top of the visible area, above the content.
    setTransform(platform::ui::AffineTransform::translation(0, scrollView->contentOffset().y));
    if (scrollView->subviews().back().get() != this) scrollView->bringSubviewToFront(*this);
  }
  if (interfaceOrientationIsChanging_ || contentInsetsAreChanging_ || isChangingStatusBarVisibility_) return;
  fhv_updateLayout();
}

void PVXFlexibleHeaderView::fhv_updateLayout() {
  ScrollView* scrollView = tracked();
  if (!scrollView) return;
  if (scrollView->isTracking()) fhv_stopDisplayLink();

  // Read once: every measure below comes from the scroll view's state at the start of the step.
  const ScrollState state = scrollState(*scrollView);
  // The revealed space: how far the top of the content lies below the top of the visible area.
  const double revealed = -state.contentOffsetWithoutInjectedTopInset();
  const Point bounded = state.boundedContentOffset();
  const double most = fhv_accumulatorMax();
  if (shiftAccumulatorLastContentOffsetIsValid_) {
    double delta = bounded.y - shiftAccumulatorLastContentOffset_.y;
    if ((delta > 0 && shiftAccumulatorDeltaY_ < 0) || (delta < 0 && shiftAccumulatorDeltaY_ > 0))
      shiftAccumulatorDeltaY_ = 0;
    shiftAccumulatorDeltaY_ += delta;
    if (scrollView->isTracking()) {
      if (shiftAccumulatorDeltaY_ > kIntentThreshold) wantsToBeHidden_ = true;
      if (shiftAccumulatorDeltaY_ < -kIntentThreshold) wantsToBeHidden_ = false;
    }
    if (!state.isOverExtendingBottom() && !shiftAccumulatorDisplayLink_) {
      if (delta > 0 && !fhv_canShiftOffscreen()) delta = 0;
      if (delta <= 0 && trackingScrollViewIsBeingScrubbed_) delta = 0;
      // Only the part of a move beyond the minimum-height line shifts the header.
      const double before = revealed + delta;
      if (revealed < minimumHeight_ && minimumHeight_ < before)
        delta = minimumHeight_ - revealed;
      else if (before < minimumHeight_ && minimumHeight_ < revealed)
        delta = before - minimumHeight_;
      double ceiling = 0;
      if (revealed < 0)
        ceiling = most + fhv_anchorLength();
      else if (revealed < minimumHeight_)
        ceiling = most;
      shiftAccumulator_ = std::clamp(std::min(ceiling, shiftAccumulator_) + delta, 0.0, std::max(0.0, ceiling));
    }
  }

  const double height = canOverExtend_ ? std::max(minimumHeight_, revealed)
                                       : std::max(minimumHeight_, std::min(maximumHeight_, revealed));
  // A step that changes nothing the header shows (most steps while it is fully off screen, or
  // resting) leaves the frame, the shadow and the shifter as the last commit set them.
  const double shift = std::min(most, shiftAccumulator_);
  Rect b = bounds();
  const bool sameHeight = height == b.size.height;
  const bool unchanged = sameHeight && committedCenter_ == center() && layoutFor(height, shift) == committed_;
  if (!unchanged) {
    if (!sameHeight) {
      b.size.height = height;
      setBounds(b);
    }
    fhv_commitAccumulatorToFrame();
  }
  shiftAccumulatorLastContentOffset_ = bounded;
  shiftAccumulatorLastContentOffsetIsValid_ = true;
}

// --- Settling -----------------------------------------------------------------------------------

void PVXFlexibleHeaderView::fhv_startDisplayLink() {
  fhv_stopDisplayLink();
  std::weak_ptr<View> weakSelf = weak_from_this();
  if (weakSelf.expired()) return;  // not held by a shared_ptr: nothing could stop the frames
  shiftAccumulatorDisplayLink_ =
      platform::ui::AnimationClock::shared().addDisplayLink([weakSelf](const DisplayFrame& frame) {
        if (auto self = std::static_pointer_cast<PVXFlexibleHeaderView>(weakSelf.lock()))
          self->fhv_shiftAccumulatorDisplayLinkDidFire(frame);
      });
}

void PVXFlexibleHeaderView::fhv_stopDisplayLink() {
  if (!shiftAccumulatorDisplayLink_) return;
  shiftAccumulatorDisplayLink_->invalidate();
  shiftAccumulatorDisplayLink_ = nullptr;
}

void PVXFlexibleHeaderView::fhv_shiftAccumulatorDisplayLinkDidFire(const DisplayFrame& frame) {
  const double most = fhv_accumulatorMax();
  shiftAccumulator_ = std::min(shiftAccumulator_, most);
  const double target = wantsToBeHidden_ ? most : 0;
  shiftAccumulator_ += (target - shiftAccumulator_) * kSettleRate * frame.duration;
  shiftAccumulator_ = std::clamp(shiftAccumulator_, 0.0, std::max(0.0, most));
  statusBarShifter_->setOffset(shiftAccumulator_);
  if (std::abs(shiftAccumulator_ - target) < kSettleSnapDistance) {
    shiftAccumulator_ = target;
    fhv_stopDisplayLink();
  }
  fhv_commitAccumulatorToFrame();
}

// --- End of a drag ------------------------------------------------------------------------------

void PVXFlexibleHeaderView::trackingScrollViewDidEndDraggingWillDecelerate(bool willDecelerate) {
  if (!fhv_canShiftOffscreen()) wantsToBeHidden_ = false;
  if (willDecelerate || !tracked()) return;
  if (fhv_isPartiallyShifted()) fhv_startDisplayLink();
}

void PVXFlexibleHeaderView::trackingScrollViewDidEndDecelerating() {
  if (!tracked() || !fhv_isPartiallyShifted()) return;
  wantsToBeHidden_ = shiftAccumulator_ >= kSettleOffFraction * fhv_accumulatorMax();
  fhv_startDisplayLink();
}

bool PVXFlexibleHeaderView::trackingScrollViewWillEndDraggingWithVelocity(Point, Point& targetContentOffset) {
  if (!tracked() || !fhv_canShiftOffscreen()) return false;
  const double rawTop = fhv_rawTopContentInset();
  const double target = targetContentOffset.y + rawTop;
  if (!(target < 0 && minimumHeight_ > -target)) return false;
  // Content would rest with the header partly revealed: fully off, or fully shown at its minimum.
  targetContentOffset.y = wantsToBeHidden_ ? -rawTop : -minimumHeight_ - rawTop;
  return true;
}

// --- Explicit shifts and inset changes ----------------------------------------------------------

void PVXFlexibleHeaderView::shiftHeaderOnScreenAnimated(bool animated) {
  wantsToBeHidden_ = false;
  if (animated) {
    fhv_startDisplayLink();
    return;
  }
  shiftAccumulator_ = 0;
  fhv_commitAccumulatorToFrame();
}

void PVXFlexibleHeaderView::shiftHeaderOffScreenAnimated(bool animated) {
  wantsToBeHidden_ = true;
  if (animated) {
    fhv_startDisplayLink();
    return;
  }
  shiftAccumulator_ = fhv_accumulatorMax();
  fhv_commitAccumulatorToFrame();
}

void PVXFlexibleHeaderView::changeContentInsets(const std::function<void()>& changes) {
  if (!changes) return;
  auto scrollView = trackingScrollView();
  contentInsetsAreChanging_ = true;
  const double topBefore = scrollView ? scrollView->contentInset().top : 0;
  changes();
  if (scrollView) {
    const double growth = scrollView->contentInset().top - topBefore;
    if (growth != 0) scrollView->setContentOffset({scrollView->contentOffset().x, scrollView->contentOffset().y - growth});
  }
  contentInsetsAreChanging_ = false;
}
