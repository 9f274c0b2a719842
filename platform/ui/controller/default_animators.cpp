/*
 * Builds the two stock animators that makeCoverVerticalAnimator and makeSlideAnimator return. Each
 * animateTransition first places the moving view at its start frame with animation turned off,
 * then passes the end frames to runChanges. runChanges animates them, with a linear curve when the
 * context is interactive, or applies them at once, and finishes by calling completeTransition.
 * Start and end frames come from the context's initial and final frames, shifted by offsetRect by
 * the container's height or width. A missing container, view or controller gives a zero offset or
 * skips that frame change; the context still goes through runChanges.
 */
#include "platform/ui/controller/internal/default_animators.h"

#include "platform/ui/animation/view_animation.h"
#include "platform/ui/controller/view_controller.h"
#include "platform/ui/view/view.h"

namespace platform::ui::detail {
namespace {

// Moves only the origin and keeps the size: {0, 0, 390, 800} with dy 800 gives origin y 800.
Rect offsetRect(Rect r, double dx, double dy) {
  r.origin.x += dx;
  r.origin.y += dy;
  return r;
}

// Runs `changes` as the context wants (animated or not) and completes the context after them.
void runChanges(ContextTransitioning& context, double duration, ViewAnimationOptions curve,
                const std::function<void()>& changes) {
  // The animation's own finished flag is ignored. The outcome is read from transitionWasCancelled
  // when the completion runs, so an interactive cancel is reported as not completed. The context
  // is captured by reference and must outlive the animation.
  auto complete = [&context](bool) { context.completeTransition(!context.transitionWasCancelled()); };
  if (!context.isAnimated()) {
    ViewAnimation::performWithoutAnimation(changes);
    complete(true);
    return;
  }
  // The caller's curve is replaced with linear, so progress through the time matches progress on
  // screen.
  if (context.isInteractive()) curve = view_animation_option::kCurveLinear;
  ViewAnimation::animate(duration, 0, curve, changes, complete);
}

class CoverVertical final : public AnimatedTransitioning {
 public:
  explicit CoverVertical(bool presenting) : presenting_(presenting) {}

  double transitionDuration(const ContextTransitioning*) const override { return kModalTransitionDuration; }

  void animateTransition(ContextTransitioning& context) override {
    auto container = context.containerView();
    // With no container, height is 0 and the view's frame does not change.
    double height = container ? container->bounds().height() : 0;
    if (presenting_) {
      auto to = context.viewControllerForKey(kTransitionContextToViewControllerKey);
      auto view = context.viewForKey(kTransitionContextToViewKey);
      // Presenting may load the incoming controller's view through view(); dismissing uses
      // viewIfLoaded instead, so it never loads a view.
      if (!view && to) view = to->view();
      Rect final = to ? context.finalFrameForViewController(*to) : Rect{};
      if (view && container) {
        ViewAnimation::performWithoutAnimation([&] {
          container->addSubview(view);
          // The view starts one container height below its final frame: with height 800 and final
          // y 0, it starts at y 800 and rises to 0.
          view->setFrame(offsetRect(final, 0, height));
        });
      }
      runChanges(context, kModalTransitionDuration, view_animation_option::kCurveEaseOut, [&] {
        if (view) view->setFrame(final);
      });
    } else {
      auto from = context.viewControllerForKey(kTransitionContextFromViewControllerKey);
      auto view = context.viewForKey(kTransitionContextFromViewKey);
      if (!view && from) view = from->viewIfLoaded();
      // Dismissal starts from the view's current frame and ends one container height lower, off
      // the bottom.
      Rect start = view ? view->frame() : Rect{};
      runChanges(context, kModalTransitionDuration, view_animation_option::kCurveEaseIn, [&] {
        if (view) view->setFrame(offsetRect(start, 0, height));
      });
    }
  }

 private:
  bool presenting_;
};

class Slide final : public AnimatedTransitioning {
 public:
  explicit Slide(bool push) : push_(push) {}

  double transitionDuration(const ContextTransitioning*) const override { return kNavigationTransitionDuration; }

  void animateTransition(ContextTransitioning& context) override {
    auto container = context.containerView();
    auto from = context.viewForKey(kTransitionContextFromViewKey);
    auto to = context.viewForKey(kTransitionContextToViewKey);
    auto toController = context.viewControllerForKey(kTransitionContextToViewControllerKey);
    auto fromController = context.viewControllerForKey(kTransitionContextFromViewControllerKey);
    double width = container ? container->bounds().width() : 0;
    Rect toFinal = toController ? context.finalFrameForViewController(*toController) : Rect{};
    Rect fromStart = fromController ? context.initialFrameForViewController(*fromController) : Rect{};
    // The new screen comes in over the old one on a push, under it on a pop.
    ViewAnimation::performWithoutAnimation([&] {
      if (!to || !container) return;
      // On a pop, where from is already in the container, the new view goes below it so the old
      // screen slides off over it. In every other case it goes on top.
      if (push_ || !from || from->superview() != container)
        container->addSubview(to);
      else
        container->insertSubviewBelow(to, from.get());
      // A push starts the new view one full width to the right; a pop starts it a third of a width
      // to the left. With width 390, that is x +390 or x -130 from its final frame.
      to->setFrame(offsetRect(toFinal, push_ ? width : -width / 3, 0));
    });
    runChanges(context, kNavigationTransitionDuration, view_animation_option::kCurveEaseInOut, [&] {
      if (to) to->setFrame(toFinal);
      // The old view moves a third of a width left on a push (-130 for width 390) and a full width
      // right on a pop.
      if (from) from->setFrame(offsetRect(fromStart, push_ ? -width / 3 : width, 0));
    });
  }

 private:
  bool push_;
};

}  // namespace

// presenting true covers from below; false slides the presented view down and away.
std::shared_ptr<AnimatedTransitioning> makeCoverVerticalAnimator(bool presenting) {
  return std::make_shared<CoverVertical>(presenting);
}

std::shared_ptr<AnimatedTransitioning> makeSlideAnimator(bool push) { return std::make_shared<Slide>(push); }

}  // namespace platform::ui::detail
