/*
 * Runs one view-controller transition described by a TransitionPlan and answers the context and
 * coordinator calls from transitioning.h for it. The order of work is: make, then start, which
 * saves the from-view's frame, transform and alpha and either hands the run to the plan's
 * interactor or calls runAnimations. runAnimations calls the animator, or completes at once when
 * there is none, then starts the alongside blocks queued before it. completeTransition acts at
 * most once: it ends any interaction, places the views, tells the animator, restores the from-view
 * on cancel, runs the completions and the plan's finish, then drops the plan's closures. From
 * start until completeTransition, keepAlive_ holds the run alive.
 */
#include "platform/ui/controller/internal/transition_run.h"

#include <algorithm>

#include "platform/ui/animation/view_animation.h"
#include "platform/ui/controller/view_controller.h"
#include "platform/ui/view/view.h"

namespace platform::ui::detail {

// The Passkey limits construction to make, so every run is owned by a shared_ptr; start and the
// other calls rely on shared_from_this.
std::shared_ptr<TransitionRun> TransitionRun::make(TransitionPlan plan) {
  return std::make_shared<TransitionRun>(Passkey{}, std::move(plan));
}

TransitionRun::TransitionRun(Passkey, TransitionPlan plan) : plan_(std::move(plan)) {}

void TransitionRun::start() {
  // A second start does nothing.
  if (started_) return;
  started_ = true;
  // A self-reference, so the run outlives its caller while the animator or interactor holds it
  // only by reference; completeTransition releases it.
  keepAlive_ = shared_from_this();
  // The from-view's state is kept so that a cancelled transition can put it back.
  if (plan_.fromView) fromSaved_ = {plan_.fromView->frame(), plan_.fromView->transform(), plan_.fromView->alpha()};
  if (plan_.interactor) {
    // interactive_ is cleared when the interaction ends; initiallyInteractive_ keeps the starting
    // value.
    interactive_ = initiallyInteractive_ = true;
    // A local copy keeps the interactor alive through the call, even if completing inside it
    // resets plan_.interactor.
    auto interactor = plan_.interactor;
    interactor->startInteractiveTransition(*this);
  } else {
    runAnimations();
  }
}

double TransitionRun::animationDuration() const {
  // With no animator, or one that answers a negative value, the duration is 0.
  return plan_.animator ? std::max(0.0, plan_.animator->transitionDuration(this)) : 0;
}

void TransitionRun::runAnimations() {
  // Runs at most once, and never after the transition has ended.
  if (animationsRan_ || ended_) return;
  animationsRan_ = true;
  // Holds the run alive across the animator's call, which may complete the transition inside it.
  auto self = shared_from_this();
  if (plan_.animator) {
    auto animator = plan_.animator;
    animator->animateTransition(*this);
  } else {
    // With no animator the transition ends at once. completeTransition has then already run and
    // emptied the queued alongside blocks, so the loop below finds nothing.
    completeTransition(true);
  }
  for (const auto& animation : alongside_) runAlongside(animation);
  alongside_.clear();
}

void TransitionRun::runAlongside(const Block& animation) {
  if (!animation) return;
  auto self = shared_from_this();
  // Without animation, the block's changes apply immediately.
  if (!plan_.animated) {
    ViewAnimation::performWithoutAnimation([&] { animation(*this); });
    return;
  }
  // An interactive transition's animations follow the finger linearly; others ease.
  ViewAnimationOptions curve = interactive_ ? view_animation_option::kCurveLinear : view_animation_option::kCurveEaseInOut;
  // The block animates over the animator's duration with no delay; for example, 0.3 gives 0.3
  // seconds.
  ViewAnimation::animate(animationDuration(), 0, curve, [&] { animation(*this); });
}

void TransitionRun::updateInteractiveTransition(double percentComplete) {
  if (ended_) return;
  // Only stored, clamped to 0 to 1: an input of 1.4 becomes 1.0 and -0.2 becomes 0.
  percent_ = std::clamp(percentComplete, 0.0, 1.0);
}

void TransitionRun::finishInteractiveTransition() {
  // Has no effect unless the user is still driving the transition.
  if (ended_ || !interactive_) return;
  endInteraction();
}

void TransitionRun::cancelInteractiveTransition() {
  if (ended_ || !interactive_) return;
  cancelled_ = true;
  endInteraction();
}

void TransitionRun::endInteraction() {
  interactive_ = false;
  auto self = shared_from_this();
  // The list is moved out and cleared before any handler runs, so each handler runs at most once
  // and the member is left empty rather than in a moved-from state.
  auto handlers = std::move(interactionHandlers_);
  interactionHandlers_.clear();
  for (const auto& handler : handlers)
    if (handler) handler(*this);
}

void TransitionRun::completeTransition(bool didComplete) {
  // ended_ is set before anything else, so a completion that calls back into this returns at once.
  if (ended_ || !started_) return;
  ended_ = true;
  // This takes over the self-reference, so the run lives to the end of this call and can be freed
  // afterwards.
  std::shared_ptr<TransitionRun> self = std::move(keepAlive_);
  if (!self) self = shared_from_this();
  // Either a false argument here or an earlier cancelInteractiveTransition makes the transition
  // cancelled.
  if (!didComplete) cancelled_ = true;
  // If the interaction had not yet ended, its handlers hear of the end before any cleanup.
  if (interactive_) endInteraction();
  // An animator that completed inside animateTransition (not animated) left these waiting.
  auto waiting = std::move(alongside_);
  alongside_.clear();
  for (const auto& animation : waiting) runAlongside(animation);
  bool completed = !cancelled_;

  // Views are placed before the animator's animationEnded, and both run before the completions.
  if (plan_.placeViews) plan_.placeViews(completed);
  if (plan_.animator) plan_.animator->animationEnded(completed);
  // A cancelled transition leaves the from-view as it found it, whatever the animator changed.
  if (!completed && plan_.fromView && plan_.fromView->superview()) {
    plan_.fromView->setTransform(fromSaved_.transform);
    plan_.fromView->setFrame(fromSaved_.frame);
    plan_.fromView->setAlpha(fromSaved_.alpha);
  }
  // Same move-then-clear as for the interaction handlers: each completion runs once.
  auto completions = std::move(completions_);
  completions_.clear();
  for (const auto& completion : completions)
    if (completion) completion(*this);
  // finish runs last, after every completion block.
  if (plan_.finish) plan_.finish(completed);
  // Break the cycles through the owners' closures.
  plan_.placeViews = nullptr;
  plan_.finish = nullptr;
  plan_.interactor.reset();
}

std::shared_ptr<ViewController> TransitionRun::viewControllerForKey(std::string_view key) const {
  if (key == kTransitionContextFromViewControllerKey) return plan_.from;
  if (key == kTransitionContextToViewControllerKey) return plan_.to;
  return nullptr;
}

std::shared_ptr<View> TransitionRun::viewForKey(std::string_view key) const {
  if (key == kTransitionContextFromViewKey) return plan_.fromView;
  if (key == kTransitionContextToViewKey) return plan_.toView;
  return nullptr;
}

Rect TransitionRun::initialFrameForViewController(const ViewController& controller) const {
  // Matched by address; any controller other than the from or to controller gets the zero rect.
  if (&controller == plan_.from.get()) return plan_.fromInitial;
  if (&controller == plan_.to.get()) return plan_.toInitial;
  return Rect{};
}

Rect TransitionRun::finalFrameForViewController(const ViewController& controller) const {
  if (&controller == plan_.from.get()) return plan_.fromFinal;
  if (&controller == plan_.to.get()) return plan_.toFinal;
  return Rect{};
}

double TransitionRun::completionVelocity() const {
  // Without an interactor the velocity is 1.
  return plan_.interactor ? plan_.interactor->completionSpeed() : 1;
}

TimingFunction TransitionRun::completionCurve() const {
  return plan_.interactor ? plan_.interactor->completionCurve()
                          : TimingFunction::named(TimingFunction::Name::EaseInEaseOut);
}

bool TransitionRun::animateAlongsideTransition(Block animation, Block completion) {
  // After the end, nothing is kept and the caller learns so.
  if (ended_) return false;
  if (completion) completions_.push_back(std::move(completion));
  if (animation) {
    // Blocks added before the animations ran wait in alongside_; later ones start at once.
    if (animationsRan_)
      runAlongside(animation);  // joins the running animation from now
    else
      alongside_.push_back(std::move(animation));
  }
  return true;
}

bool TransitionRun::animateAlongsideTransitionInView(const std::shared_ptr<View>&, Block animation, Block completion) {
  // The view is not used: this behaves like animateAlongsideTransition.
  return animateAlongsideTransition(std::move(animation), std::move(completion));
}

void TransitionRun::notifyWhenInteractionChanges(Block handler) {
  // Null handlers, and handlers added after the end, are dropped.
  if (ended_ || !handler) return;
  interactionHandlers_.push_back(std::move(handler));
}

// Reverses an appearance change: the controller that was coming gets animated disappear calls, the
// one going gets appear calls, each begin immediately followed by its end.
void undoAppearance(ViewController* coming, ViewController* going) {
  if (coming) {
    coming->beginAppearanceTransition(false, true);
    coming->endAppearanceTransition();
  }
  if (going) {
    going->beginAppearanceTransition(true, true);
    going->endAppearanceTransition();
  }
}

}  // namespace platform::ui::detail
