// Showing the navigation controller's stack changes: a transition per change on screen, started on
// the next turn of the main run loop, or the new top put in place at once while off screen.
#include <algorithm>

#include "platform/dispatch/main_queue.h"
#include "platform/ui/controller/internal/default_animators.h"
#include "platform/ui/controller/internal/transition_run.h"
#include "platform/ui/controller/percent_driven_interactive_transition.h"
#include "platform/ui/navigation/navigation_bar.h"
#include "platform/ui/navigation/navigation_controller.h"
#include "platform/ui/view/view.h"

namespace platform::ui {

void NavigationController::requestTransition(bool animated, NavigationOperation) {
  bool onScreen = appearanceState() == AppearanceState::Appeared && isViewLoaded() && viewIfLoaded()->window();
  if (!onScreen && !running_) {
    settleWithoutTransition();
    return;
  }
  pendingAnimated_ = animated;
  if (pending_) return;  // the waiting transition shows this change too
  pending_ = detail::TransitionRun::make({});
  if (!running_) setTransitionCoordinator(pending_);
  std::weak_ptr<ViewController> weak = sharedFromThis();
  MainQueue::instance()->async([weak] {
    if (auto self = std::static_pointer_cast<NavigationController>(weak.lock())) self->startTransition();
  });
}

// Off screen: the top goes in place at once; the appearance calls follow the controller's own state.
void NavigationController::settleWithoutTransition() {
  auto top = topViewController();
  if (shown_ != top) {
    auto old = shown_;
    AppearanceState state = appearanceState();
    bool visible = state == AppearanceState::Appearing || state == AppearanceState::Appeared;
    if (old && visible) {
      old->beginAppearanceTransition(false, false);
      old->endAppearanceTransition();
    }
    shown_ = top;
    installShownView();
    if (top && visible) {
      top->beginAppearanceTransition(true, false);
      if (state == AppearanceState::Appeared) top->endAppearanceTransition();
    }
  }
  shownStack_ = stack_;
  commitMembership();
  refreshBarItems();
  completeWaitingTransition();
}

// A coordinator handed out for a change that will not be animated completes at once.
void NavigationController::completeWaitingTransition() {
  if (auto waiting = std::exchange(pending_, nullptr)) {
    setTransitionCoordinator(running_);
    waiting->start();
  }
}

void NavigationController::startTransition() {
  if (running_ || !pending_) return;
  bool onScreen = appearanceState() == AppearanceState::Appeared && isViewLoaded() && viewIfLoaded()->window();
  auto from = shown_;
  auto to = topViewController();
  if (!onScreen || !to || from == to || !from) {
    // Nothing to animate: the new top goes in place (or the stack is as shown).
    interactivePop_.reset();
    settleWithoutTransition();
    return;
  }
  bool animated = pendingAnimated_;
  bool popping = std::find(shownStack_.begin(), shownStack_.end(), to) != shownStack_.end();
  NavigationOperation operation = popping ? NavigationOperation::Pop : NavigationOperation::Push;
  auto self = std::static_pointer_cast<NavigationController>(sharedFromThis());

  const auto& toView = to->view();  // loads it
  auto delegate = this->delegate();
  if (delegate) delegate->willShowViewController(*this, to, animated);

  std::shared_ptr<AnimatedTransitioning> animator;
  std::shared_ptr<InteractiveTransitioning> interactor;
  if (animated && delegate) {
    animator = delegate->animationControllerForOperation(*this, operation, from, to);
    if (animator) interactor = delegate->interactionControllerForAnimationController(*this, animator);
  }
  if (!animator) {
    animator = detail::makeSlideAnimator(!popping);
    if (animated && popping && interactivePop_) interactor = interactivePop_;
  }
  // An interactive pop that the delegate's animator takes over runs as a plain animation; the
  // gesture's calls then do nothing.
  if (interactivePop_ && interactor != interactivePop_) interactivePop_.reset();

  detail::TransitionPlan plan;
  plan.from = from;
  plan.to = to;
  plan.fromView = from->view();
  plan.toView = toView;
  plan.container = containerView_;
  plan.fromInitial = plan.fromFinal = contentFrame(*from);
  plan.toFinal = contentFrame(*to);
  plan.animated = animated;
  plan.animator = animator;
  plan.interactor = interactor;
  std::weak_ptr<View> weakContainer = containerView_;
  plan.placeViews = [from, to, weakContainer, self](bool completed) {
    auto container = weakContainer.lock();
    if (!container) return;
    const auto& gone = completed ? from : to;
    const auto& stays = completed ? to : from;
    if (auto view = gone->viewIfLoaded(); view && view->superview() == container) view->removeFromSuperview();
    const auto& view = stays->view();
    if (view->superview() != container) container->addSubview(view);
    view->setFrame(self->contentFrame(*stays));
  };
  plan.finish = [self, from, to, animated](bool completed) { self->finishTransition(completed, from, to, animated); };

  running_ = std::exchange(pending_, nullptr);
  running_->setPlan(std::move(plan));
  setTransitionCoordinator(running_);
  refreshBarItems();
  from->beginAppearanceTransition(false, animated);
  to->beginAppearanceTransition(true, animated);
  running_->start();
}

void NavigationController::finishTransition(bool completed, const std::shared_ptr<ViewController>& from,
                                            const std::shared_ptr<ViewController>& to, bool animated) {
  auto keep = sharedFromThis();
  running_.reset();
  interactivePop_.reset();
  setTransitionCoordinator(pending_);
  if (completed) {
    from->endAppearanceTransition();
    to->endAppearanceTransition();
    shown_ = to;
    // Changes made while this ran stay on the stack for the next transition; only those shown
    // are settled now.
    shownStack_ = stack_;
    commitMembership();
    if (auto delegate = this->delegate()) delegate->didShowViewController(*this, to, animated);
  } else {
    detail::undoAppearance(to.get(), from.get());
    // The stack returns to what is on screen; changes asked for meanwhile are dropped with it.
    for (const auto& c : stack_)
      if (std::find(shownStack_.begin(), shownStack_.end(), c) == shownStack_.end()) c->willMoveToParentViewController(nullptr);
    stack_ = shownStack_;
    commitMembership();
    refreshBarItems();
    completeWaitingTransition();
  }
  if (!pending_ && shown_ != topViewController()) {
    requestTransition(pendingAnimated_, NavigationOperation::None);
  } else if (pending_) {
    // The waiting change's turn came while this ran; it gets another.
    std::weak_ptr<ViewController> weak = keep;
    MainQueue::instance()->async([weak] {
      if (auto self = std::static_pointer_cast<NavigationController>(weak.lock())) self->startTransition();
    });
  }
}

}  // namespace platform::ui
