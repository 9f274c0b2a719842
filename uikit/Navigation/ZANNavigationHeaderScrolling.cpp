// The header controller following the scroll view: the header transform on the layer, offset
// changes, drag ends and the content-beneath state.
#include "uikit/Navigation/ZANNavigationHeaderController.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/ui/animation/animation.h"
#include "platform/ui/animation/layer_animations.h"
#include "platform/ui/animation/transaction.h"
#include "platform/ui/gesture/pan_gesture_recognizer.h"
#include "uikit/Core/Animation/KRVAnimation.h"
#include "uikit/Navigation/ZANNavigationCustomization.h"

using platform::ui::AffineTransform;
using platform::ui::BasicAnimation;
using platform::ui::LayerAnimations;
using platform::ui::Point;
using platform::ui::Transaction;
using platform::ui::Transform3D;

namespace {
// A follow change shorter than this is not animated.
constexpr double kFollowAnimationThreshold = 40.0;
}  // namespace

// Only Snap and Follow have a full duration. Every other type, Immediate included, gets 0, so
// durationFromDistance returns 0 for it and no change of that type animates.
double ZANNavigationHeaderController::defaultDurationForAnimationType(ZANNavigationHeaderAnimationType type) {
  switch (type) {
    case kZANNavigationHeaderAnimationSnap: return 0.30000001192092896;
    case kZANNavigationHeaderAnimationFollow: return 0.10000000149011612;
    default: return 0;
  }
}

// Scales the type's full duration by how far the move is against the minimum header height, up to
// the full duration. With minimum height 64, a 32-point snap takes 0.5 of the snap duration, and a
// 100-point snap takes all of it. A follow under 40 points is instant. With minimum height 0 the
// scaling branch never runs, so there is no division by zero.
double ZANNavigationHeaderController::durationFromDistance(double distance,
                                                           ZANNavigationHeaderAnimationType type) const {
  const double a = std::fabs(distance);
  const double m = style_->computedHeaderMinimumHeight();
  const double full = defaultDurationForAnimationType(type);
  if (type == kZANNavigationHeaderAnimationFollow && a < kFollowAnimationThreshold) return 0;
  if (a < m) return full * a / m;
  return full;
}

// How far the content has scrolled past its resting position, inset included. With top inset 64,
// offset y -64 gives 0 (at rest) and offset y -14 gives 50.
double ZANNavigationHeaderController::contentDeltaForScrollView(const ScrollView& scrollView) {
  return scrollView.contentInset().top + scrollView.contentOffset().y;
}

// The span over which the header shrinks from maximum to minimum height, or 0 when shrinking is
// off. With maximum 108 and minimum 64 it is 44.
double ZANNavigationHeaderController::headerFlexHeight() const {
  if (!isScrollShrinkEnabled()) return 0;
  return style_->computedHeaderMaximumHeight() - style_->computedHeaderMinimumHeight();
}

// handleDragStateChange does nothing while the content delta is still under the full header
// height.
bool ZANNavigationHeaderController::isLiveTransformRegionInScrollView(const ScrollView& scrollView) const {
  return contentDeltaForScrollView(scrollView) < style_->computedHeaderMaximumHeight();
}

// True strictly between M and M + m. With M 108 and m 64, that is a delta above 108 and below 172.
bool ZANNavigationHeaderController::isInRegionJustPastLiveTransform(const ScrollView& scrollView) const {
  const double c = contentDeltaForScrollView(scrollView);
  const double M = style_->computedHeaderMaximumHeight();
  return M < c && c < M + style_->computedHeaderMinimumHeight();
}

// x applies the first row of the layer's affine transform to the view centre, then subtracts half
// the width. For a pure translation that is center.x + tx - width / 2.
Point ZANNavigationHeaderController::transformedHeaderOrigin() const {
  const Point center = headerView_->center();
  const AffineTransform t = headerView_->layer()->transform().affine();
  const auto size = headerView_->bounds().size;
  return {t.a * center.x + t.c * center.y + t.tx - size.width / 2, transformedHeaderTop()};
}

// The transformed centre's y minus half the height. For a pure translation that is position.y +
// m42 - height / 2. With position.y 54, height 108 and m42 -64 it gives -64, so the header sits a
// full minimum height above its place.
double ZANNavigationHeaderController::transformedHeaderTop() const {
  // Read straight from the layer's matrix: this runs on every offset.
  const auto& layer = *headerView_->layer();
  const Point center = layer.position();
  const Transform3D& t = layer.transform();
  return t.m12 * center.x + t.m22 * center.y + t.m42 - layer.bounds().size.height / 2;
}

// The lookup is cached and redone only when the layer's presentation source changes. It can come
// back null, and the caller checks for that.
const LayerAnimations* ZANNavigationHeaderController::headerLayerAnimations() {
  const auto& layer = *headerView_->layer();
  if (layer.presentationSource() != headerPresentationSource_) {
    headerPresentationSource_ = layer.presentationSource();
    headerAnimations_ = LayerAnimations::existing(layer);
  }
  return headerAnimations_;
}

namespace {

// The kit's ease-in-out curve, made once: the header asks for it on every offset change.
const platform::ui::TimingFunction& headerTimingFunction() {
  // A function-local static, so the curve is built on the first call and reused after that.
  static const platform::ui::TimingFunction curve =
      *KRVAnimationCurve::animationTimingFunctionForCurve(KRVAnimationCurveKorvelEaseInOut);
  return curve;
}

}  // namespace

// Sets the model transform and bounds to their targets straight away. When a duration is non-zero,
// it also adds additive animations that start from what is shown now, so the visible header glides
// to the new model. With shouldAdjust_ false nothing happens, not even the status bar update.
void ZANNavigationHeaderController::transformHeaderToHeight(double height, double verticalDelta,
                                                            ZANNavigationHeaderAnimationType type) {
  if (!shouldAdjust_) return;
  auto& layer = *headerView_->layer();
  const auto bounds = layer.bounds();
  // A hidden header's place is a full maximum height up. With M 108, a delta of 0 becomes -108.
  if (headerViewHidden_) verticalDelta -= style_->computedHeaderMaximumHeight();
  const Transform3D target = Transform3D::translation(0, verticalDelta, 0);
  const bool sameTransform = target == layer.transform();
  const double heightChange = height - bounds.size.height;
  // A height difference within single-precision epsilon counts as no change.
  const bool heightChanges = std::fabs(heightChange) > std::numeric_limits<float>::epsilon();
  if (!heightChanges && sameTransform) return;

  // Both changes are measured first, so that a transaction is opened only when something animates:
  // most changes while following a finger are short and take effect at once.
  double distance = 0;
  double transformDuration = 0;
  if (!sameTransform) {
    // Measured from where the header shows now, so that a change during a running one continues
    // from there.
    Point position = layer.position();
    AffineTransform shown = layer.transform().affine();
    // Without running animations the layer shows its model: no presentation to compose.
    if (const auto* running = headerLayerAnimations(); running && running->hasAnimations()) {
      position = platform::ui::layerValueAs<Point>(layer.presentationValue("position")).value_or(position);
      if (auto transform = platform::ui::layerValueAs<Transform3D>(layer.presentationValue("transform"))) {
        shown = transform->affine();
      }
    }
    // The y of the shown centre, found by applying the shown affine transform to the shown
    // position.
    const double shownCenterY = shown.ty + shown.b * position.x + shown.d * position.y;
    // The distance from the shown centre to the target centre. Example: height 64, delta 0 and a
    // shown centre of 54 give -22; at snap speed with minimum 64 that takes 22/64 of the full
    // duration.
    distance = (height * 0.5 + verticalDelta) - shownCenterY;
    transformDuration = durationFromDistance(distance, type);
  }
  // A header that only shrinks changes its height at once.
  const double heightDuration = heightChanges && isScrollHideEnabled() ? durationFromDistance(heightChange, type) : 0;
  // A screen that follows header changes needs a transaction even when both durations are 0, so
  // its block joins the same commit.
  const bool animates = transformDuration > 0 || heightDuration > 0 || viewControllerRespondsToHeaderChanges_;

  if (animates) {
    Transaction::begin();
    Transaction::setAnimationTimingFunction(headerTimingFunction());
  }
  if (!sameTransform) {
    if (transformDuration > 0) {
      Transaction::setAnimationDuration(transformDuration);
      BasicAnimation move("transform");
      // Additive from -distance to identity: at the start the layer shows the new model moved back
      // by the distance, which is where it was seen. From there it eases to the model.
      move.setFromValue(Transform3D::translation(0, -distance, 0));
      move.setToValue(Transform3D::identity());
      move.setAdditive(true);
      move.setDuration(transformDuration);
      LayerAnimations::of(layer).addAnimation(move, "headerTransform");
    }
    // The model takes the target now; the animation above only changes what is shown.
    layer.setTransform(target);
  }
  if (heightChanges) {
    if (heightDuration > 0) {
      Transaction::setAnimationDuration(heightDuration);
      BasicAnimation grow("bounds.size.height");
      // Additive in the same way: the shown height starts at the old height and ends at the new
      // model height.
      grow.setFromValue(-heightChange);
      grow.setToValue(0.0);
      grow.setAdditive(true);
      grow.setDuration(heightDuration);
      LayerAnimations::of(layer).addAnimation(grow, "headerHeight");
    }
    // The position moves by half the height change so that the top edge stays put. Going from 108
    // to 64, the position rises by 22 while the bounds lose 44.
    auto position = layer.position();
    position.y += heightChange * 0.5;
    layer.setPosition(position);
    auto newBounds = bounds;
    newBounds.size.height = height;
    layer.setBounds(newBounds);
  }
  if (viewControllerRespondsToHeaderChanges_) {
    // The block runs inside an animation as long as the longer of the two changes. It captures the
    // screen as a raw pointer and the header strongly.
    auto* screen = dynamic_cast<ZANNavigationCustomization*>(viewController_.get());
    auto header = headerView_;
    krv_animateWithDuration(std::max(transformDuration, heightDuration), KRVAnimationCurveKorvelEaseInOut,
                            [screen, header] { screen->animateAlongsideHeaderViewChange(header); });
  }
  if (animates) {
    // The new height is laid out once its animation has ended.
    std::weak_ptr<ZANNavigationHeaderView> weakHeader = headerView_;
    // The completion holds the header weakly, so a pending transaction does not keep it alive. A
    // header already gone is skipped.
    Transaction::setCompletionBlock([weakHeader, heightChanges] {
      if (auto header = weakHeader.lock(); header && heightChanges) header->setNeedsLayout();
    });
    Transaction::commit();
  } else if (heightChanges) {
    headerView_->setNeedsLayout();  // marks only: the layout pass runs at most once per frame
  }
  // The status bar hides when the header has moved up and shows otherwise. It animates unless the
  // type is Immediate, and this runs whether or not anything animated.
  updateStatusBarHidden(verticalDelta < 0, type != kZANNavigationHeaderAnimationImmediate);
}

void ZANNavigationHeaderController::handleContentOffsetStateChange(Point offset, ScrollView& scrollView) {
  auto& state = interactionState_;
  // Setting the content offset below calls back in here; this flag turns those calls away.
  if (state.handlingOffset) return;
  // With shrinking off, the header never moves; only the content-beneath state is refreshed.
  if (!isScrollShrinkEnabled()) {
    updateHeaderStateForScrollView(scrollView);
    return;
  }
  // This flag is set when a drag with auto-hide ends past the live region. Offset changes are then
  // ignored here.
  if (state.endedDragInHeaderLayoutRegion) return;

  // Clamped to the last offset that can be reached, so a bounce past the end does not move the
  // header. With content 1000, bounds 600 and no bottom inset, an offset of 450 becomes 400.
  const double clampedY = std::min(
      offset.y, scrollView.contentInset().bottom + scrollView.contentSize().height - scrollView.bounds().size.height);
  const double previousY = state.contentOffset.y;
  state.contentOffset = {offset.x, clampedY};
  state.handlingOffset = true;

  const double c = contentDeltaForScrollView(scrollView);
  const double F = headerFlexHeight();
  const double m = style_->computedHeaderMinimumHeight();
  const double M = style_->computedHeaderMaximumHeight();
  // The defaults are full height with no move. These apply when the content is at or above rest
  // and the header is not auto-hidden.
  double height = M;
  double delta = 0;
  if (c <= 0) {
    if (isAutoHideEnabled() && headerViewHidden_) {
      // With a minimum height of 64, the content must be pulled more than 32 points past rest.
      if (c < -0.5 * m) {
        // Pulled far enough: the header comes back, and the content stays where it was pulled.
        parentSetHeaderViewHidden(false, true);
        // handlingOffset is still true at this point, so the callback this triggers returns early.
        scrollView.setContentOffset({offset.x, clampedY});
        state.handlingOffset = false;
        return;
      }
      delta = -c;  // the hidden header peeks in as far as the content is pulled
    }
  } else if (c <= F) {
    // With M 108, m 64 and F 44: a delta of 20 gives 88 and a delta of 44 gives 64.
    height = std::max(M - c, m);
  } else {
    height = m;
    if (isScrollHideEnabled()) {
      // The header's last top, moved by this scroll step. Example: previous offset 300, top -20,
      // new offset 310 gives -30. It is then held no lower than -m, so it is never hidden by more
      // than its height.
      double candidate = previousY + transformedHeaderTop() - clampedY;
      candidate = std::max(candidate, -m);
      candidate = std::max(candidate, -clampedY - m);
      // Scrolling back up (a positive candidate) or a pending show request leaves the header fully
      // shown. The request is used up on this call.
      delta = candidate < 0 && !showHeaderWithNextContentOffsetChange_ ? candidate : 0;
      showHeaderWithNextContentOffsetChange_ = false;
    }
  }
  // As a follow, any move under 40 points applies at once, so most finger steps open no
  // transaction.
  transformHeaderToHeight(height, delta, kZANNavigationHeaderAnimationFollow);
  updateHeaderStateForScrollView(scrollView);
  state.handlingOffset = false;
}

double ZANNavigationHeaderController::verticalDragVelocity(ScrollView& scrollView) const {
  auto pan = scrollView.panGestureRecognizer();
  // 0 when the scroll view has no pan recognizer.
  return pan ? pan->velocityInView(&scrollView).y : 0;
}

void ZANNavigationHeaderController::handleDragStateChange(bool dragging, ScrollView& scrollView) {
  const bool wasDragging = interactionState_.dragging;
  interactionState_.dragging = dragging;
  // It acts only when a drag has just ended, hiding is on and the content is past the live region.
  if (!wasDragging || dragging || !isScrollHideEnabled() || isLiveTransformRegionInScrollView(scrollView)) return;

  const double m = style_->computedHeaderMinimumHeight();
  const double c = contentDeltaForScrollView(scrollView);
  // Content too short to scroll a minimum header away does not snap. With bounds 600 and m 64,
  // content of 664 or less is too short.
  if (scrollView.contentSize().height <= scrollView.bounds().size.height + m) return;
  if (c <= headerFlexHeight()) return;
  // It shows when more than half of the minimum header is still on screen. With m 64, a top of -20
  // leaves 44 > 32 and shows; a top of -40 leaves 24 and hides.
  const bool show = c < m || m + transformedHeaderTop() > m * 0.5;

  bool snap = true;
  if (isAutoHideEnabled()) {
    // From here on handleContentOffsetStateChange ignores offsets.
    interactionState_.endedDragInHeaderLayoutRegion = true;
    const double velocity = verticalDragVelocity(scrollView);
    const double threshold = style_->headerScrollBehaviorShrinkAndHideVelocityThreshold();
    // A fling faster than the threshold decides by its direction. A fling within the threshold
    // falls through to the snap below.
    if (velocity > threshold) {
      parentSetHeaderViewHidden(false, true);
      snap = false;
    } else if (velocity < -threshold) {
      parentSetHeaderViewHidden(true, true);
      snap = false;
    }
  }
  // A snap ends either fully shown or a full minimum height up.
  if (snap) transformHeaderToHeight(m, show ? 0 : -m, kZANNavigationHeaderAnimationSnap);
  updateHeaderStateForScrollView(scrollView);
}

void ZANNavigationHeaderController::updateHeaderStateForScrollView(const ScrollView& scrollView) {
  const double F = headerFlexHeight();
  // Content counts as beneath once it has scrolled past the flex span plus the header's top. With
  // F 44, top 0 and delta 50, the excess is 6; with top -64 and delta 100, it is -8.
  const double excess = contentDeltaForScrollView(scrollView) + transformedHeaderTop() - F;
  // The relative epsilon ignores rounding noise. With F 0, any positive excess counts.
  const bool beneath = excess > 0 && excess > F * std::numeric_limits<double>::epsilon();
  auto state = headerView_->headerViewState();
  state = beneath ? (state | kZANNavigationHeaderViewStateContentBeneath)
                  : (state & ~kZANNavigationHeaderViewStateContentBeneath);
  headerView_->setHeaderViewState(state);
  // The header ignores this call unless its shadow behaviour is 0.
  headerView_->setShadowEnabled(beneath);
}
