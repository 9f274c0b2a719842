// The default state transition's movements: stacking, the choice of the types, and the push,
// slide, cross-fade and stretch of the content, header and footer views at a fraction (0 the start
// values with their one-time set-up, 1 the end values). A is the current state, B the next one.
#include <memory>

#include "platform/ui/geometry/affine_transform.h"
#include "platform/ui/window/screen.h"
#include "uikit/UINavigation/ZANUINavigationDefaultStateTransition.h"

using platform::ui::AffineTransform;
using platform::ui::Rect;

namespace {

// Single-precision constants of the slide and the stretch, widened as they are used.
constexpr double kSlideScale = static_cast<double>(0.8f);
// The scale range is computed in single precision before widening, so 0.8 plus this range lands on
// or beside 1 rather than on an exact double 1.0. The slide scales between about 0.8 and 1, and
// the stretch between 0.9 and 1.
constexpr double kSlideScaleRange = static_cast<double>(1.0f - 0.8f);
constexpr double kStretchScale = static_cast<double>(0.9f);
constexpr double kStretchScaleRange = static_cast<double>(0.1f);

// Shifts only the origin and keeps the size. Push movements use it to start or end one full width
// to the side, and the footer slide uses movedDown to drop below the offscreen frame.
Rect movedHorizontally(Rect r, double dx) { return Rect{r.origin.x + dx, r.origin.y, r.size.width, r.size.height}; }
Rect movedDown(Rect r, double dy) { return Rect{r.origin.x, r.origin.y + dy, r.size.width, r.size.height}; }

// Places `view` at `frame` and scales it by `scale` about the frame's centre.
// (Bounds and centre are set directly, so that inside an animation the scale animates from the one
// showing rather than from an intermediate identity.)
void placeScaled(platform::ui::View& view, Rect frame, double scale) {
  // Only the size of the bounds is replaced; its origin is kept. Example: a frame of
  // {0,64,320,400} gives bounds 320×400 and a centre of (160,264), and the scale is then applied
  // about that centre.
  Rect bounds = view.bounds();
  bounds.size = frame.size;
  view.setBounds(bounds);
  view.setCenter({frame.origin.x + frame.size.width / 2, frame.origin.y + frame.size.height / 2});
  view.setTransform(AffineTransform::scale(scale, scale));
}

void placeUnscaled(platform::ui::View& view, Rect frame) {
  // The transform is reset before the frame is set, so any scale left by a slide or stretch is
  // dropped and the frame given is the frame shown.
  view.setTransform(AffineTransform::identity());
  view.setFrame(frame);
}

}  // namespace

// Example: with a at x 0, b at x 320 and p 0.25, the result is at x 80. It keeps a's width and
// height, so the two rects should share a size.
Rect ZANUINavigationDefaultStateTransition::rectTweenedFrom(Rect a, Rect b, double p) {
  return Rect{a.origin.x + (b.origin.x - a.origin.x) * p, a.origin.y + (b.origin.y - a.origin.y) * p, a.size.width,
              a.size.height};
}

bool ZANUINavigationDefaultStateTransition::shouldPreserveOverlayView(const ViewPointer& view, const StatePointer& from,
                                                                    const StatePointer& to) {
  // Views that are not overlay views are never preserved. For overlay views, the overlay decides,
  // and it receives the next state's initiating controller first and the current state's second.
  auto preserved = std::dynamic_pointer_cast<ZANUINavigationOverlayView>(view);
  if (!preserved) return false;
  return preserved->shouldBePreservedBetweenViewController(to ? to->initiatingViewController() : nullptr,
                                                           from ? from->initiatingViewController() : nullptr);
}

void ZANUINavigationDefaultStateTransition::reorderViews() {
  // Each call brings a view to the front, so the last one called ends up on top. The resulting
  // order from back to front is: bottom view, bottom overlays, top view, top overlays, header
  // container, bottom footer, bottom header, top footer, top header.
  auto container = view();
  if (!container) return;
  auto front = [&](const ViewPointer& v) {
    // Views that are not direct subviews of the container are skipped.
    if (v && v->superview() == container) container->bringSubviewToFront(*v);
  };
  auto overlaysOf = [](const StatePointer& s) { return s ? s->overlayViews() : std::vector<ViewPointer>{}; };
  const auto bottomView = viewOf(bottomState_);
  const auto topView = viewOf(topState_);
  front(bottomView);
  for (const auto& v : overlaysOf(bottomState_)) front(v);
  // If both states share one view, it is not raised again, so it stays beneath the bottom state's
  // overlays.
  if (topView != bottomView) front(topView);
  for (const auto& v : overlaysOf(topState_)) front(v);
  if (allowsCustomHeaderTransition_) front(headerContainerView_);
  front(footerOf(bottomState_));
  front(headerOf(bottomState_));
  front(footerOf(topState_));
  front(headerOf(topState_));
}

void ZANUINavigationDefaultStateTransition::tween(double p, bool animating) {
  // Overlays fade out with 1 − p on the current state and fade in with p on the next one. Overlays
  // that are kept across the change stay untouched.
  if (currentState_)
    for (const auto& overlay : currentState_->overlayViews())
      if (!shouldPreserveOverlayView(overlay, currentState_, nextState_)) overlay->setAlpha(1 - p);
  if (nextState_)
    for (const auto& overlay : nextState_->overlayViews())
      if (!shouldPreserveOverlayView(overlay, currentState_, nextState_)) overlay->setAlpha(p);
  if (isViewChanging_) {
    tweenView(p, animating);
  } else if ((isHeaderChanging_ || isFooterChanging_) && animating && nextState_) {
    if (auto v = nextState_->view()) placeUnscaled(*v, nextState_->frameForView());
  }
  if (isHeaderChanging_) tweenHeaderView(p, animating);
  if (isFooterChanging_) tweenFooterView(p, animating);
}

// --- The types ----------------------------------------------------------------------------------------

std::int64_t ZANUINavigationDefaultStateTransition::viewTransition() const {
  // Without a top state, each of the three type methods returns its own platform default.
  if (!topState_) return ZANUIViewControllerTransitionDefaultForView;
  const auto t = topState_->transitionTypeForView();
  const auto& initiating = topState_->initiatingControllerWrapper();
  // A nonzero view type set by the initiating wrapper wins. The state's type is then returned
  // unchanged, with no override to push.
  if (initiating && initiating->transitionTypeForView()) return t;
  const bool bottomFooterCovers = bottomState_ && bottomState_->footerControllerWrapper() &&
                                  bottomState_->footerControllerWrapper()->footerCoversView();
  // If the bottom state's footer covers the view and the top state does not extend, the move is
  // forced to a horizontal push (4).
  if (bottomFooterCovers && !extends(topState_)) return 4;
  return t;
}

std::int64_t ZANUINavigationDefaultStateTransition::headerTransition() const {
  if (!topState_) return ZANUIViewControllerTransitionDefaultForHeader;
  const auto& v = topState_->initiatingControllerWrapper();
  // For type 5, if the wrapper supports the operation, it is asked about the current and next
  // headers. A returned answer beats every other rule.
  if (v && v->transitionTypeForHeader() == 5 && v->respondsToOperation(ZANUIViewControllerOperation::transitionTypeFromHeaderToHeader))
    if (auto answer = v->transitionTypeFromHeader(headerOf(currentState_), headerOf(nextState_))) return *answer;
  const auto t = topState_->transitionTypeForHeader();
  if (v && v->transitionTypeForHeader()) return t;
  const bool bottomFooterCovers = bottomState_ && bottomState_->footerControllerWrapper() &&
                                  bottomState_->footerControllerWrapper()->footerCoversView();
  // If exactly one of the two states extends, or a covering bottom footer is present, the header
  // is pushed.
  if (extends(bottomState_) != extends(topState_) || bottomFooterCovers) return 4;
  return t;
}

std::int64_t ZANUINavigationDefaultStateTransition::footerTransition() const {
  if (!topState_) return ZANUIViewControllerTransitionDefaultForFooter;
  const auto t = topState_->transitionTypeForFooter();
  const auto& initiating = topState_->initiatingControllerWrapper();
  if (initiating && initiating->transitionTypeForFooter()) return t;
  const bool bottomFooterCovers = bottomState_ && bottomState_->footerControllerWrapper() &&
                                  bottomState_->footerControllerWrapper()->footerCoversView();
  if (bottomFooterCovers && !extends(topState_)) return 4;
  // When both states extend alike, the footer follows a pushed view. Otherwise it keeps its own
  // type. Example: a view type of 4 with a footer type of 2 gives 4.
  if (extends(bottomState_) == extends(topState_)) return viewTransition() == 4 ? 4 : t;
  return 4;
}

// --- Per view -------------------------------------------------------------------------------------------

void ZANUINavigationDefaultStateTransition::tweenView(double p, bool animating) {
  // The call at fraction 0 is made outside the animation and does the one-time setup. The call at
  // fraction 1 runs inside the animation.
  const bool setup = !animating;
  auto next = viewOf(nextState_);
  switch (viewTransition()) {
    case 0:
      crossFadeViewWithTween(p, animating);
      if (setup && next) placeUnscaled(*next, nextState_->frameForView());
      break;
    case 1:
      // The stretch places the incoming view itself: placing it unscaled first would start its
      // scale animation from full size.
      crossFadeViewWithTween(p, animating, false);
      stretchViewFromCenterWithTween(p);
      break;
    case 2:
      if (setup) {
        if (auto top = viewOf(topState_)) {
          // A one-point line sits just above the top view, at y −1. It spans the top view's width
          // and keeps that width through autoresizing.
          viewTopBorderView_ = std::make_shared<platform::ui::View>(Rect{0, -1, top->frame().size.width, 1});
          viewTopBorderView_->setBackgroundColor(platform::ui::Color::rgba(0.8, 0.8, 0.8, 1));
          viewTopBorderView_->setAutoresizingMask(platform::ui::kAutoresizingFlexibleWidth |
                                                  platform::ui::kAutoresizingFlexibleBottomMargin);
          top->addSubview(viewTopBorderView_);
        }
        if (next) next->setAlpha(1);
      }
      slideViewWithTween(p);
      break;
    case 4:
      if (setup && next) next->setAlpha(1);
      pushViewWithTween(p);
      break;
    // Types 3 and 5, and any unknown type, leave the content view still.
    default:
      break;
  }
}

void ZANUINavigationDefaultStateTransition::tweenHeaderView(double p, bool animating) {
  const bool setup = !animating;
  auto next = headerOf(nextState_);
  switch (headerTransition()) {
    case 0:
      crossFadeHeaderViewWithTween(p);
      if (setup && next) next->setFrame(nextState_->frameForHeaderView());
      break;
    case 2:
    case 3:
      if (setup && next) next->setAlpha(1);
      slideHeaderViewWithTween(p);
      break;
    case 4:
      if (setup && next) next->setAlpha(1);
      pushHeaderViewWithTween(p);
      break;
    case 5:
      if (setup && next) next->setFrame(nextState_->frameForHeaderView());
      break;
    default:
      break;
  }
  // Only at setup are the header container and a visible next header added to the container, after
  // the movement has set their start values.
  if (!setup) return;
  auto container = view();
  if (!container) return;
  if (headerContainerView_) container->addSubview(headerContainerView_);
  if (next && !nextState_->isHeaderViewHidden()) container->addSubview(next);
}

void ZANUINavigationDefaultStateTransition::tweenFooterView(double p, bool animating) {
  const bool setup = !animating;
  auto next = footerOf(nextState_);
  switch (footerTransition()) {
    case 0:
      crossFadeFooterViewWithTween(p);
      if (setup && next) next->setFrame(nextState_->frameForFooterView());
      break;
    case 2:
      if (setup && next) next->setAlpha(1);
      slideFooterViewWithTween(p);
      break;
    case 4:
      if (setup && next) next->setAlpha(1);
      pushFooterViewWithTween(p);
      break;
    default:
      break;
  }
  if (!setup) return;
  if (auto container = view(); container && next && !nextState_->isFooterViewHidden()) container->addSubview(next);
}

// --- Movements ------------------------------------------------------------------------------------------

void ZANUINavigationDefaultStateTransition::pushViewWithTween(double p) {
  // On a push, A leaves by its own width to the left while B enters from the right. A pop reverses
  // this. Example: with a width of 320 on a push, p 0 puts A at x 0 and B at x 320, and p 1 puts A
  // at −320 and B at 0.
  if (auto a = viewOf(currentState_)) {
    const Rect from = currentState_->frameForView();
    placeUnscaled(*a, rectTweenedFrom(from, movedHorizontally(from, isPush_ ? -from.size.width : from.size.width), p));
  }
  if (auto b = viewOf(nextState_)) {
    const Rect to = nextState_->frameForView();
    placeUnscaled(*b, rectTweenedFrom(movedHorizontally(to, isPush_ ? to.size.width : -to.size.width), to, p));
  }
}

void ZANUINavigationDefaultStateTransition::pushHeaderViewWithTween(double p) {
  // The outgoing header moves only when the two states use different header wrappers. A shared
  // header stays where it is.
  if (auto a = headerOf(currentState_); a && headerWrappersDiffer()) {
    const Rect from = currentState_->frameForHeaderView();
    a->setFrame(rectTweenedFrom(from, movedHorizontally(from, isPush_ ? -from.size.width : from.size.width), p));
  }
  if (auto b = headerOf(nextState_)) {
    const Rect to = nextState_->frameForHeaderView();
    b->setFrame(rectTweenedFrom(movedHorizontally(to, isPush_ ? to.size.width : -to.size.width), to, p));
  }
}

void ZANUINavigationDefaultStateTransition::pushFooterViewWithTween(double p) {
  // The outgoing footer moves only when the footer wrappers differ, just as for the header.
  if (auto a = footerOf(currentState_); a && footerWrappersDiffer()) {
    const Rect from = currentState_->frameForFooterView();
    a->setFrame(rectTweenedFrom(from, movedHorizontally(from, isPush_ ? -from.size.width : from.size.width), p));
  }
  if (auto b = footerOf(nextState_)) {
    const Rect to = nextState_->frameForFooterView();
    b->setFrame(rectTweenedFrom(movedHorizontally(to, isPush_ ? to.size.width : -to.size.width), to, p));
  }
}

void ZANUINavigationDefaultStateTransition::slideViewWithTween(double p) {
  auto a = viewOf(currentState_);
  auto b = viewOf(nextState_);
  if (isPush_) {
    // On a push, A stays in place and shrinks from about 1 to 0.8 unless its state extends. B
    // slides in from its offscreen frame.
    if (a && !extends(currentState_)) {
      const double s = kSlideScale + kSlideScaleRange * (1 - p);
      a->setTransform(AffineTransform::scale(s, s));
    }
    if (b) placeUnscaled(*b, rectTweenedFrom(nextState_->frameForOffscreenView(), nextState_->frameForView(), p));
    return;
  }
  // On a pop, A slides to its offscreen frame while B grows back from 0.8 to about 1. An extending
  // B simply takes its frame.
  if (a) placeUnscaled(*a, rectTweenedFrom(currentState_->frameForView(), currentState_->frameForOffscreenView(), p));
  if (!b) return;
  if (extends(nextState_)) {
    b->setFrame(nextState_->frameForView());
  } else {
    placeScaled(*b, nextState_->frameForView(), kSlideScale + kSlideScaleRange * p);
  }
}

void ZANUINavigationDefaultStateTransition::slideHeaderViewWithTween(double p) {
  if (auto a = headerOf(currentState_); a && headerWrappersDiffer())
    a->setFrame(rectTweenedFrom(currentState_->frameForHeaderView(), currentState_->frameForOffscreenHeaderView(), p));
  auto b = headerOf(nextState_);
  if (!b) return;
  // This can only be reached when b exists, so nextState_ is non-null here.
  const bool exactlyOneHides =
      currentState_ && currentState_->isHeaderViewHidden() != nextState_->isHeaderViewHidden();
  // When the header wrapper is shared and only one state hides the header, B starts from the
  // current header's frame instead of offscreen.
  const Rect from = (!headerWrappersDiffer() && exactlyOneHides) ? currentState_->frameForHeaderView()
                                                                 : nextState_->frameForOffscreenHeaderView();
  b->setFrame(rectTweenedFrom(from, nextState_->frameForHeaderView(), p));
}

void ZANUINavigationDefaultStateTransition::slideFooterViewWithTween(double p) {
  // When the content view also slides (type 2), both offscreen footer frames are lowered further
  // by the next view's height. Example: a height of 500 starts the footer 500 points below its
  // offscreen frame.
  const bool dropsFurther = isViewChanging_ && viewTransition() == 2;
  const double drop = dropsFurther && nextState_ ? nextState_->frameForView().size.height : 0;
  if (auto a = footerOf(currentState_); a && footerWrappersDiffer())
    a->setFrame(rectTweenedFrom(currentState_->frameForFooterView(),
                                movedDown(currentState_->frameForOffscreenFooterView(), drop), p));
  if (auto b = footerOf(nextState_))
    b->setFrame(rectTweenedFrom(movedDown(nextState_->frameForOffscreenFooterView(), drop),
                                nextState_->frameForFooterView(), p));
}

void ZANUINavigationDefaultStateTransition::crossFadeViewWithTween(double p, bool animating, bool placesNextView) {
  // On a push the incoming view fades in with alpha p. On a pop the outgoing view fades out with 1
  // − p.
  auto fading = isPush_ ? viewOf(nextState_) : viewOf(currentState_);
  if (fading) {
    fading->setAlpha(isPush_ ? p : 1 - p);
    if (!animating) {
      // Recorded once, before the transition turns rasterization on, so that the view gets its own
      // setting back at the end.
      fadingView_ = fading;
      wasViewRasterized_ = fading->layer()->shouldRasterize();
    }
    // Rasterization at the screen's scale is switched on at both the setup and the animated calls.
    fading->layer()->setRasterizationScale(platform::ui::Screen::main().scale());
    fading->layer()->setShouldRasterize(true);
  }
  if (!placesNextView) return;
  if (auto b = viewOf(nextState_)) placeUnscaled(*b, nextState_->frameForView());
}

void ZANUINavigationDefaultStateTransition::crossFadeHeaderViewWithTween(double p) {
  // When a custom header transition is allowed, headers are not faded here at all.
  if (allowsCustomHeaderTransition_) return;
  if (auto a = headerOf(currentState_); a && headerWrappersDiffer()) a->setAlpha(1 - p);
  if (auto b = headerOf(nextState_)) b->setAlpha(p);
}

void ZANUINavigationDefaultStateTransition::crossFadeFooterViewWithTween(double p) {
  if (auto a = footerOf(currentState_); a && footerWrappersDiffer()) a->setAlpha(1 - p);
  if (auto b = footerOf(nextState_)) b->setAlpha(p);
}

void ZANUINavigationDefaultStateTransition::stretchViewFromCenterWithTween(double p) {
  // On a push, B stretches from 0.9 to about 1 about its centre. Example: p 0 gives 0.9 and p 1
  // gives 0.9 + 0.1. An extending B only takes its frame.
  if (isPush_) {
    auto b = viewOf(nextState_);
    if (!b) return;
    if (extends(nextState_)) {
      b->setFrame(nextState_->frameForView());
      return;
    }
    placeScaled(*b, nextState_->frameForView(), kStretchScale + kStretchScaleRange * p);
    return;
  }
  auto a = viewOf(currentState_);
  if (!a || extends(currentState_)) return;
  // On a pop, A shrinks from 1 to about 0.9. A missing or extending A is left alone.
  placeScaled(*a, currentState_->frameForView(), 1 - kStretchScaleRange * p);
}
