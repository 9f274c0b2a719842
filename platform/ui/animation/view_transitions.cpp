// View animations that change the view tree: one view taking another's place in a transition, and
// the system's delete animation.
#include <utility>

#include "platform/ui/animation/layer_animations.h"
#include "platform/ui/animation/view_animation.h"
#include "platform/ui/view/view.h"

namespace platform::ui {

void ViewAnimation::transitionFromView(View& from, const std::shared_ptr<View>& to, double duration,
                                       ViewAnimationOptions options, Completion completion) {
  const bool showHide = (options & view_animation_option::kShowHideTransitionViews) != 0;
  // The superview is read again here, when the swap actually runs. Without one, only the show-hide
  // branch changes anything.
  auto swap = [&from, &to, showHide] {
    if (showHide) {
      from.setHidden(true);
      if (to) to->setHidden(false);
      return;
    }
    auto superview = from.superview();
    if (!superview) return;
    if (to) superview->insertSubviewAbove(to, &from);
    from.removeFromSuperview();
  };
  auto superview = from.superview();
  // With no superview there is no layer to transition. A zero-length animate still runs the swap
  // and reports the completion, which comes at the next frame.
  if (!superview) {
    animate(0, 0, options, swap, std::move(completion));
    return;
  }
  transition(LayerAnimations::of(*superview->layer()), duration, options, swap, std::move(completion));
}

void ViewAnimation::performSystemAnimation(SystemAnimation animation, const std::vector<std::shared_ptr<View>>& views,
                                           ViewAnimationOptions options, const Animations& parallelAnimations,
                                           Completion completion) {
  (void)animation;  // Delete is the only system animation
  // Each non-null view's alpha is saved so it can be given back after the view leaves its
  // superview.
  std::vector<std::pair<std::shared_ptr<View>, double>> faded;
  for (const auto& view : views)
    if (view) faded.emplace_back(view, view->alpha());
  animate(
      kSystemAnimationDuration, 0, options,
      [&] {
        for (const auto& [view, alpha] : faded) view->setAlpha(0);
        if (parallelAnimations) parallelAnimations();
      },
      [faded, completion = std::move(completion)](bool finished) {
        // The views are removed and their alpha restored even when the fade did not finish. Both
        // happen without animation, so the restored alpha does not animate back in.
        performWithoutAnimation([&] {
          for (const auto& [view, alpha] : faded) {
            view->removeFromSuperview();
            view->setAlpha(alpha);
          }
        });
        if (completion) completion(finished);
      });
}

}  // namespace platform::ui
