// The horizontal slide: stacking the four wrappers under and over the shadow, moving the sliding pair
// across the container, and the shadow's fade.
#include "uikit/Navigation/ZANTransitionHorizontalSlide.h"

#include <utility>

#include "platform/ui/view/view.h"
#include "uikit/Core/ZANRTLUtils.h"
#include "uikit/Navigation/ZANTransitionGestureHorizontalSlide.h"

using platform::ui::AffineTransform;
using platform::ui::Color;

namespace {

// Gives 1 only when the kit can fully mirror and should lay out right-to-left; otherwise 0, which
// slides from the right.
std::int64_t kitLayoutDirection() { return ZANRTLCanSupportFullMirroring() && ZANShouldLayoutForRTL() ? 1 : 0; }

void setTransform(const std::shared_ptr<platform::ui::View>& view, const AffineTransform& transform) {
  // A wrapper that is missing, because its component is not in the transition or wrapping was
  // skipped, is passed over rather than dereferenced.
  if (view) view->setTransform(transform);
}

}  // namespace

ZANTransitionHorizontalSlide::ZANTransitionHorizontalSlide(ZANTransitionComponents components,
                                                           NavigationOperation operation, std::int64_t layoutDirection)
    : ZANTransition(components, operation), layoutDirection_(layoutDirection) {}

ZANTransitionHorizontalSlide::ZANTransitionHorizontalSlide(ZANTransitionComponents components,
                                                           NavigationOperation operation)
    : ZANTransitionHorizontalSlide(components, operation, kitLayoutDirection()) {}

std::shared_ptr<ZANTransitionHorizontalSlide> ZANTransitionHorizontalSlide::horizontalSlideTransitionForOperation(
    NavigationOperation operation) {
  // Both components are set, so the screens and their headers slide together as one pair.
  return std::make_shared<ZANTransitionHorizontalSlide>(kZANTransitionComponentView | kZANTransitionComponentHeader,
                                                        operation);
}

std::optional<ZANTransitionGestures> ZANTransitionHorizontalSlide::interactivePopTransitionGestures() const {
  // The gesture's default constructor picks the leading edge from the layout, independently of
  // this slide's own layoutDirection.
  return ZANTransitionGestures{std::make_shared<ZANTransitionGestureHorizontalSlide>()};
}

const std::shared_ptr<platform::ui::View>& ZANTransitionHorizontalSlide::slidingView() const {
  // In a pop the outgoing source slides away; in a push the incoming destination slides in over
  // the standing source.
  return isPop() ? sourceWrapperView() : destinationWrapperView();
}

const std::shared_ptr<platform::ui::View>& ZANTransitionHorizontalSlide::slidingHeaderView() const {
  return isPop() ? sourceWrapperHeaderView() : destinationWrapperHeaderView();
}

const std::shared_ptr<platform::ui::View>& ZANTransitionHorizontalSlide::stationaryView() const {
  return isPop() ? destinationWrapperView() : sourceWrapperView();
}

const std::shared_ptr<platform::ui::View>& ZANTransitionHorizontalSlide::stationaryHeaderView() const {
  return isPop() ? destinationWrapperHeaderView() : sourceWrapperHeaderView();
}

AffineTransform ZANTransitionHorizontalSlide::offscreenTransform() const {
  // With no container the width is 0 and the transform is the identity, so nothing moves. With a
  // container 390 wide the translation is +390, or -390 when layoutDirection_ is 1.
  const double width = containerView() ? containerView()->bounds().size.width : 0;
  return AffineTransform::translation(layoutDirection_ == 1 ? -width : width, 0);
}

AffineTransform ZANTransitionHorizontalSlide::slideStartTransform() const {
  // A push runs from offscreen to the identity and a pop runs the reverse, so one pair of
  // transforms drives both operations.
  return isPop() ? AffineTransform::identity() : offscreenTransform();
}

AffineTransform ZANTransitionHorizontalSlide::slideEndTransform() const {
  return isPop() ? offscreenTransform() : AffineTransform::identity();
}

void ZANTransitionHorizontalSlide::addShadowView() {
  if (!containerView()) return;
  // The shadow covers the container's whole bounds, so it darkens everything beneath it.
  shadowView_ = std::make_shared<View>(containerView()->bounds());
  shadowView_->setBackgroundColor(Color::black());
  // Inserting directly beneath the sliding view keeps the shadow above the stationary pair.
  // Without a sliding view it goes beneath the sliding header, and with neither it goes on top.
  if (const auto& below = slidingView()) {
    containerView()->insertSubviewBelow(shadowView_, below.get());
  } else if (const auto& header = slidingHeaderView()) {
    containerView()->insertSubviewBelow(shadowView_, header.get());
  } else {
    containerView()->addSubview(shadowView_);
  }
}

void ZANTransitionHorizontalSlide::prepareTransition() {
  ZANTransition::prepareTransition();
  // The standing screen lies beneath everything, its view under its header.
  if (containerView()) {
    // The header goes to the back first and the view after it, so the view ends lowest with its
    // header just above.
    if (const auto& header = stationaryHeaderView()) containerView()->sendSubviewToBack(*header);
    if (const auto& view = stationaryView()) containerView()->sendSubviewToBack(*view);
  }
  addShadowView();
  // A pop starts dark and lightens as the source leaves; a push starts clear and darkens as the
  // destination covers the source.
  if (shadowView_) shadowView_->setAlpha(isPop() ? kShadowAlpha : 0);
  setTransform(slidingHeaderView(), slideStartTransform());
  setTransform(slidingView(), slideStartTransform());
}

void ZANTransitionHorizontalSlide::performTransition() {
  setTransform(slidingHeaderView(), slideEndTransform());
  setTransform(slidingView(), slideEndTransform());
  // These are the end alphas, the reverse of those set in prepareTransition.
  if (shadowView_) shadowView_->setAlpha(isPop() ? 0 : kShadowAlpha);
}

void ZANTransitionHorizontalSlide::transitionDidComplete(bool completed) {
  // std::exchange clears the member before removal, so shadowView() answers null afterwards and a
  // second call finds nothing to remove. The shadow leaves before the base unwraps and removes the
  // leaving screen.
  if (auto shadow = std::exchange(shadowView_, nullptr)) shadow->removeFromSuperview();
  ZANTransition::transitionDidComplete(completed);
}
