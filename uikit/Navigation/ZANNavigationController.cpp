// The kit's navigation controller: child controllers kept in step with the stack, stack calls
// queued while a transition runs, and the status bar answered by the top screen.
#include "uikit/Navigation/ZANNavigationController.h"

#include <algorithm>
#include <utility>

#include "platform/dispatch/main_queue.h"
#include "platform/ui/animation/view_animation.h"
#include "platform/ui/window/window.h"
#include "platform/ui/gesture/screen_edge_pan_gesture_recognizer.h"
#include "uikit/Core/ZANUtils.h"
#include "uikit/Navigation/ZANNavigationCustomization.h"
#include "uikit/Navigation/ZANNavigationHeader.h"
#include "uikit/Navigation/ZANNavigationSwitches.h"
#include "uikit/Navigation/ZANThickNavigationChildController.h"
#include "uikit/Navigation/ZANThinNavigationChildController.h"
#include "uikit/Navigation/ZANTransition.h"
#include "uikit/Navigation/ZANTransitionContext.h"

using platform::ui::ViewController;

// With no style given, the controller keeps a copy() of the default style. The root goes through
// this class's own push, so it gets a child controller like every later screen.
std::shared_ptr<ZANNavigationController> ZANNavigationController::make(const std::shared_ptr<ViewController>& root,
                                                                       const std::shared_ptr<ZANNavigationStyle>& style) {
  auto controller = std::make_shared<ZANNavigationController>();
  controller->navigationStyle_ = (style ? style : ZANNavigationStyle::defaultStyle())->copy();
  // The screens' headers stand in for the platform's bar.
  controller->NavigationController::setNavigationBarHidden(true, false);
  if (root) controller->pushViewController(root, false);
  return controller;
}

// Sets up only the defaults. The stack starts empty until make() pushes a root.
ZANNavigationController::ZANNavigationController()
    : navigationStyle_(ZANNavigationStyle::defaultStyle()->copy()),
      transitionController_(std::make_shared<ZANTransitionController>()),
      shouldSpecialCaseZANHeaderViewController_(ZANNavigationDefaultShouldSpecialCaseZANHeaderViewController()) {}

ZANNavigationController::~ZANNavigationController() = default;

std::shared_ptr<ZANNavigationController> ZANNavigationController::self() {
  return std::static_pointer_cast<ZANNavigationController>(sharedFromThis());
}

// depth is the screen's 1-based place on the stack. A thin wrapper is used only when the
// special-case switch is on and the screen qualifies. Otherwise a thick child gets the
// controller's current style and the depth.
std::shared_ptr<ZANNavigationChildController> ZANNavigationController::makeChildController(
    const std::shared_ptr<ViewController>& viewController, std::size_t depth) const {
  if (shouldSpecialCaseZANHeaderViewController_ && ZANThinNavigationChildController::viewControllerCanBeThinlyWrapped(viewController))
    return ZANThinNavigationChildController::make(viewController);
  return ZANThickNavigationChildController::make(viewController, navigationStyle_, depth);
}

// --- Queue ------------------------------------------------------------------------------------------

void ZANNavigationController::queueTransition(std::function<void(ZANNavigationController&)> call) {
  // The queued call holds the controller weakly, so a waiting call does not keep it alive. If the
  // controller is gone when the call runs, the call is skipped.
  std::weak_ptr<ZANNavigationController> weak = self();
  transitionQueue_.push_back([weak, call = std::move(call)] {
    if (auto controller = weak.lock()) call(*controller);
  });
}

// Runs one queued call only. If that call starts a transition, its completion schedules the next
// queued call in turn.
void ZANNavigationController::invokeNextTransitionIfNeeded() {
  if (transitionQueue_.empty()) return;
  auto next = std::move(transitionQueue_.front());
  transitionQueue_.erase(transitionQueue_.begin());
  next();
}

// The closure is moved out and the member cleared before it runs. Stack calls or did-show reached
// from inside it therefore find nothing pending and do not run it a second time.
void ZANNavigationController::executeDeferedAncillaryLogic() {
  if (!deferedAncillaryLogic_) return;
  auto logic = std::move(deferedAncillaryLogic_);
  deferedAncillaryLogic_ = nullptr;
  logic();
}

// --- Stack operations -------------------------------------------------------------------------------

void ZANNavigationController::pushViewController(const std::shared_ptr<ViewController>& controller, bool animated) {
  // Every stack call starts by finishing a pending non-animated transition, so the headers settle
  // and the completion runs before the stack changes again.
  executeDeferedAncillaryLogic();
  // When shouldQueueTransition answers true, the same call with the same arguments is stored for
  // later and nothing changes now.
  if (shouldQueueTransition()) {
    queueTransition([controller, animated](ZANNavigationController& nav) { nav.pushViewController(controller, animated); });
    return;
  }
  // A null controller is dropped only after the queue check, so a queued null push is also a no-op
  // when it is replayed.
  if (!controller) return;
  // Example: with two screens on the stack, the new child gets depth 3.
  auto child = makeChildController(controller, viewControllers().size() + 1);
  childControllers_.push_back(child);
  // Listed as pushing so that completeTransition can take the child back out if the transition is
  // cancelled.
  pushingChildControllers_.push_back(child);
  // Read before the base push, which makes the new screen the top.
  auto from = topViewController();
  NavigationController::pushViewController(controller, animated);
  transition(from, controller, NavigationOperation::Push, animated);
}

void ZANNavigationController::pushViewController(const std::shared_ptr<ViewController>& controller, bool animated,
                                                 std::shared_ptr<void> operationContext) {
  executeDeferedAncillaryLogic();
  if (shouldQueueTransition()) {
    queueTransition([controller, animated, operationContext](ZANNavigationController& nav) {
      nav.pushViewController(controller, animated, operationContext);
    });
    return;
  }
  // The context is read by the animator lookups in transition() and cleared in completeTransition.
  operationContext_ = std::move(operationContext);
  pushViewController(controller, animated);
}

std::shared_ptr<ViewController> ZANNavigationController::popViewController(bool animated) {
  executeDeferedAncillaryLogic();
  if (shouldQueueTransition()) {
    queueTransition([animated](ZANNavigationController& nav) { nav.popViewController(animated); });
    // Returns null while queued, because which screen gets popped is not known until the call
    // replays.
    return nullptr;
  }
  // Popping the root does nothing (the platform's stack keeps it too).
  if (viewControllers().size() < 2 || childControllers_.empty()) {
    // Cleared here so that a context passed with a pop that did nothing does not reach the next
    // transition.
    operationContext_ = nullptr;
    return nullptr;
  }
  // The top child moves to the popping list rather than being dropped, so a cancelled pop can put
  // it back.
  poppingChildControllers_.push_back(childControllers_.back());
  childControllers_.pop_back();
  auto from = topViewController();
  // The screen below the top, read before the base pop removes the top.
  auto to = viewControllers()[viewControllers().size() - 2];
  auto popped = NavigationController::popViewController(animated);
  transition(from, to, NavigationOperation::Pop, animated);
  return popped;
}

std::shared_ptr<ViewController> ZANNavigationController::popViewController(bool animated,
                                                                        std::shared_ptr<void> operationContext) {
  executeDeferedAncillaryLogic();
  if (shouldQueueTransition()) {
    queueTransition([animated, operationContext](ZANNavigationController& nav) {
      nav.popViewController(animated, operationContext);
    });
    return nullptr;
  }
  // The context is kept for the nested pop, which also clears it when the pop does nothing.
  operationContext_ = std::move(operationContext);
  return popViewController(animated);
}

ZANNavigationController::ViewControllers ZANNavigationController::popToViewController(
    const std::shared_ptr<ViewController>& controller, bool animated) {
  executeDeferedAncillaryLogic();
  if (shouldQueueTransition()) {
    queueTransition([controller, animated](ZANNavigationController& nav) { nav.popToViewController(controller, animated); });
    return {};
  }
  const auto& stack = viewControllers();
  // The target is looked up on the platform's stack, and its index there also indexes
  // childControllers_.
  auto found = std::find(stack.begin(), stack.end(), controller);
  // Not on the stack, or already the top: nothing moves.
  if (!controller || found == stack.end() || found + 1 == stack.end()) return {};
  // Example: stack [A, B, C, D] with target B at index 1 gives first = 2. The children of C and D
  // move to the popping list, and A and B keep theirs.
  auto first = static_cast<std::size_t>(found - stack.begin()) + 1;
  // If the child list is not longer than first, no children move, but the platform stack is still
  // popped.
  if (first < childControllers_.size()) {
    poppingChildControllers_.insert(poppingChildControllers_.end(), childControllers_.begin() + first,
                                    childControllers_.end());
    childControllers_.erase(childControllers_.begin() + first, childControllers_.end());
  }
  auto from = topViewController();
  auto popped = NavigationController::popToViewController(controller, animated);
  transition(from, controller, NavigationOperation::Pop, animated);
  return popped;
}

ZANNavigationController::ViewControllers ZANNavigationController::popToRootViewController(bool animated) {
  executeDeferedAncillaryLogic();
  if (shouldQueueTransition()) {
    queueTransition([animated](ZANNavigationController& nav) { nav.popToRootViewController(animated); });
    return {};
  }
  // Only the root on the stack, or no children: nothing is popped and no transition runs.
  if (viewControllers().size() < 2 || childControllers_.empty()) return {};
  poppingChildControllers_.insert(poppingChildControllers_.end(), childControllers_.begin() + 1,
                                  childControllers_.end());
  // Keeps only the root's child; all the others were listed as popping just above.
  childControllers_.resize(1);
  auto from = topViewController();
  auto to = viewControllers().front();
  auto popped = NavigationController::popToRootViewController(animated);
  transition(from, to, NavigationOperation::Pop, animated);
  return popped;
}

void ZANNavigationController::setViewControllers(ViewControllers controllers, bool animated) {
  executeDeferedAncillaryLogic();
  if (shouldQueueTransition()) {
    queueTransition([controllers, animated](ZANNavigationController& nav) { nav.setViewControllers(controllers, animated); });
    return;
  }
  // The same entries the platform keeps: no nulls, no repeats.
  ViewControllers kept;
  // Keeps the first occurrence and the order. Example: [A, null, B, A] becomes [A, B].
  for (const auto& controller : controllers) {
    if (controller && std::find(kept.begin(), kept.end(), controller) == kept.end()) kept.push_back(controller);
  }
  ChildControllers fresh;
  // Every kept screen gets a new child, even one already on the stack, with depth i + 1.
  for (std::size_t i = 0; i < kept.size(); ++i) fresh.push_back(makeChildController(kept[i], i + 1));
  // All old children are marked popping and all new ones pushing. On cancel, completeTransition
  // removes the new ones and re-appends the old, which gives back the old list.
  poppingChildControllers_.insert(poppingChildControllers_.end(), childControllers_.begin(), childControllers_.end());
  childControllers_ = fresh;
  pushingChildControllers_.insert(pushingChildControllers_.end(), fresh.begin(), fresh.end());
  auto from = topViewController();
  // An empty list leaves no destination, and the transition then runs with a null to.
  auto to = kept.empty() ? nullptr : kept.back();
  auto operation = NavigationOperation::Push;
  // The operation is None when the top screen stays the same, Pop when the old top is still
  // somewhere in the new list, and Push otherwise.
  if (to == from) {
    operation = NavigationOperation::None;
  } else if (std::find(kept.begin(), kept.end(), from) != kept.end()) {
    operation = NavigationOperation::Pop;
  }
  NavigationController::setViewControllers(kept, animated);
  transition(from, to, operation, animated);
}

// --- Transition -------------------------------------------------------------------------------------

void ZANNavigationController::transition(const std::shared_ptr<ViewController>& from,
                                         const std::shared_ptr<ViewController>& to, NavigationOperation operation,
                                         bool animated) {
  // Any pending deferred logic was already run at the start of the stack call; clearing it here
  // makes room for this transition's own.
  deferedAncillaryLogic_ = nullptr;
  // The show flags start false. The callbacks and the coordinator completion set them, so
  // completeTransition sends only the notices that have not arrived yet.
  transitioning_ = true;
  transitioningWillShowCalled_ = false;
  transitioningDidShowCalled_ = false;
  auto coordinator = transitionCoordinator();
  // The platform asks for the animator when its transition starts, a turn of the run loop later;
  // choosing it now, with the call's operation context, lets the header question below know it.
  chosenAnimator_ = {};
  animatorIsZANTansition_ = false;
  // An animator is chosen only for an animated change with both ends. from and to are stored so
  // that the platform's later request for this pair gets the same object back.
  if (coordinator && animated && from && to) {
    chosenAnimator_ = {from, to, nullptr};
    // This lookup also sets animatorIsZANTansition_, which the header lookup just below reads.
    // That is why the header lookup must come after it.
    chosenAnimator_.animator = animationControllerForOperation(*this, operation, from, to);
  }
  auto headerAnimator = headerAnimationControllerForOperation(*this, operation, operationContext_, from, to);
  // Header animations run in the coordinator's container view when there is a coordinator, else in
  // the controller's own view.
  auto context = std::make_shared<ZANTransitionContext>(from, to, coordinator ? coordinator->containerView() : view());
  auto headerStep = [headerAnimator, context] {
    if (headerAnimator) headerAnimator->animateTransition(*context);
  };
  std::weak_ptr<ZANNavigationController> weak = self();
  // With a coordinator, a non-animated header step runs at once and an animated one runs inside
  // the platform animation. A cancelled platform transition reaches completeTransition with
  // completed false.
  if (coordinator) {
    if (!animated) headerStep();
    bool registered = coordinator->animateAlongsideTransitionInView(
        view(),
        [animated, headerStep](const platform::ui::TransitionCoordinatorContext&) {
          if (animated) headerStep();
        },
        [weak, headerAnimator, to, animated](const platform::ui::TransitionCoordinatorContext& ended) {
          // The platform sends the show notices of its own transition itself.
          if (auto nav = weak.lock()) {
            nav->transitioningWillShowCalled_ = true;
            nav->transitioningDidShowCalled_ = true;
            nav->completeTransition(headerAnimator, to, animated, !ended.isCancelled());
          }
        });
    // If the coordinator does not accept the alongside animation, control falls through to the
    // timed or deferred path below.
    if (registered) return;
  }
  // No platform transition will ask for the chosen animator on this path, so it is dropped.
  chosenAnimator_ = {};
  runWithoutCoordinator(headerStep, headerAnimator, context, to, animated);
}

void ZANNavigationController::runWithoutCoordinator(std::function<void()> headerStep,
                                                    const std::shared_ptr<platform::ui::AnimatedTransitioning>& headerAnimator,
                                                    const std::shared_ptr<ZANTransitionContext>& context,
                                                    const std::shared_ptr<ViewController>& to, bool animated) {
  // The completion closures hold the controller weakly; if it is gone, its completion is skipped.
  std::weak_ptr<ZANNavigationController> weak = self();
  if (animated) {
    // The stack has changed already; the headers move on a timed animation of their own.
    const double duration = headerAnimator ? headerAnimator->transitionDuration(context.get()) : 0;
    platform::ui::ViewAnimation::animate(duration, headerStep, [weak, headerAnimator, context, to](bool finished) {
      if (auto nav = weak.lock()) {
        // The transition counts as completed only if the animation finished and the context was
        // not cancelled.
        nav->completeTransition(headerAnimator, to, true, finished && !context->transitionWasCancelled());
      }
    });
    return;
  }
  // Not animated: the headers take their places at once, or at the next stack call or did-show.
  deferedAncillaryLogic_ = [weak, headerStep, headerAnimator, to, animated] {
    headerStep();
    if (auto nav = weak.lock()) nav->completeTransition(headerAnimator, to, animated, true);
  };
  // When the defer switch is on, the closure waits for the next stack call or did-show notice;
  // otherwise it runs now.
  if (!ZANNavigationDefersTransitionLogic()) executeDeferedAncillaryLogic();
}

void ZANNavigationController::completeTransition(const std::shared_ptr<platform::ui::AnimatedTransitioning>& headerAnimator,
                                                 const std::shared_ptr<ViewController>& to, bool animated,
                                                 bool completed) {
  // The header animator learns the outcome before the child lists are changed.
  if (headerAnimator) headerAnimator->animationEnded(completed);
  if (!completed) {
    // Example: a cancelled push of C onto [A, B] removes C's child and gives [A, B]. A cancelled
    // pop from [A, B, C] re-appends C's child and gives [A, B, C].
    for (const auto& pushing : pushingChildControllers_) {
      childControllers_.erase(std::remove(childControllers_.begin(), childControllers_.end(), pushing),
                              childControllers_.end());
    }
    // The status bar is asked again because the top child is back to the earlier one.
    childControllers_.insert(childControllers_.end(), poppingChildControllers_.begin(), poppingChildControllers_.end());
    setNeedsStatusBarAppearanceUpdate();
    // Calls kept during a cancelled transition are dropped.
    transitionQueue_.clear();
  } else if (auto current = currentChildController()) {
    current->updatePrimaryScrollView();
    current->reparentHeaderIfNeeded();
  }
  operationContext_ = nullptr;
  chosenAnimator_ = {};
  pushingChildControllers_.clear();
  poppingChildControllers_.clear();
  // will-show goes out even after a cancel, but only when no will-show arrived during the
  // transition. did-show goes out only on success. Both go through this class's own callbacks,
  // which also tell the top child.
  if (!transitioningWillShowCalled_ && to) willShowViewController(*this, to, animated);
  if (completed && !transitioningDidShowCalled_ && to) didShowViewController(*this, to, animated);
  // The flags are reset after the notices, because the notices themselves set them to true.
  transitioning_ = false;
  transitioningWillShowCalled_ = false;
  transitioningDidShowCalled_ = false;
  // The next queued call runs on a later main-queue turn, not inside this completion.
  // processingTransitionQueue_ stays true until that turn begins.
  if (!transitionQueue_.empty()) {
    processingTransitionQueue_ = true;
    std::weak_ptr<ZANNavigationController> weak = self();
    platform::MainQueue::instance()->async([weak] {
      auto nav = weak.lock();
      if (!nav) return;
      nav->processingTransitionQueue_ = false;
      nav->invokeNextTransitionIfNeeded();
    });
  }
}

// --- Delegate ---------------------------------------------------------------------------------------

std::shared_ptr<platform::ui::NavigationControllerDelegate> ZANNavigationController::delegate() const {
  // Always answers the controller itself; an outside delegate is kept apart and is consulted by
  // each callback.
  return const_cast<ZANNavigationController*>(this)->self();
}

void ZANNavigationController::setDelegate(const std::shared_ptr<platform::ui::NavigationControllerDelegate>& delegate) {
  // Setting the controller as its own delegate clears the outside delegate instead of storing a
  // reference to itself.
  if (delegate.get() == static_cast<platform::ui::NavigationControllerDelegate*>(this)) {
    externalDelegate_.reset();
  } else {
    externalDelegate_ = delegate;
  }
}

void ZANNavigationController::willShowViewController(platform::ui::NavigationController& navigation,
                                                     const std::shared_ptr<ViewController>& shown, bool animated) {
  // Set first, so that completeTransition does not send this notice again for the same transition.
  transitioningWillShowCalled_ = true;
  // The child is found in the popping list too, so a screen that has just been popped can still be
  // told.
  if (auto child = childControllerForViewController(shown)) {
    child->reparentHeaderIfNeeded();
    child->willShowViewControllerAnimated(animated);
  }
  // After the child, the outside delegate is told, then the transition controller.
  if (auto outside = externalDelegate()) outside->willShowViewController(navigation, shown, animated);
  if (auto transitions = transitionController_) transitions->willShowViewController(navigation, shown, animated);
}

void ZANNavigationController::didShowViewController(platform::ui::NavigationController& navigation,
                                                    const std::shared_ptr<ViewController>& shown, bool animated) {
  // Pending non-animated header work finishes before any did-show notice goes out.
  executeDeferedAncillaryLogic();
  transitioningDidShowCalled_ = true;
  if (auto child = childControllerForViewController(shown)) child->didShowViewControllerAnimated(animated);
  if (auto outside = externalDelegate()) outside->didShowViewController(navigation, shown, animated);
  if (auto transitions = transitionController_) transitions->didShowViewController(navigation, shown, animated);
}

std::shared_ptr<platform::ui::AnimatedTransitioning> ZANNavigationController::animationControllerForOperation(
    platform::ui::NavigationController& navigation, NavigationOperation operation,
    const std::shared_ptr<ViewController>& from, const std::shared_ptr<ViewController>& to) {
  // The stored animator is handed back once: the exchange clears it, so a second request for the
  // same pair goes on to the delegates.
  if (chosenAnimator_.animator && chosenAnimator_.from == from && chosenAnimator_.to == to) {
    return std::exchange(chosenAnimator_, {}).animator;
  }
  // The outside delegate's plain answer comes first; the context-aware lookup is used only when it
  // gives none.
  if (auto outside = externalDelegate()) {
    if (auto animator = outside->animationControllerForOperation(navigation, operation, from, to)) {
      animatorIsZANTansition_ = dynamic_cast<ZANTransition*>(animator.get()) != nullptr;
      return animator;
    }
  }
  return animationControllerForOperation(navigation, operation, operationContext_, from, to);
}

std::shared_ptr<platform::ui::AnimatedTransitioning> ZANNavigationController::animationControllerForOperation(
    platform::ui::NavigationController& navigation, NavigationOperation operation,
    const std::shared_ptr<void>& operationContext, const std::shared_ptr<ViewController>& from,
    const std::shared_ptr<ViewController>& to) {
  // The kit delegate is asked first, then the transition controller. A null result sets the kit
  // flag to false.
  std::shared_ptr<platform::ui::AnimatedTransitioning> animator;
  if (auto outside = std::dynamic_pointer_cast<ZANNavigationControllerDelegate>(externalDelegate()))
    animator = outside->animationControllerForOperation(navigation, operation, operationContext, from, to);
  if (!animator) {
    if (auto transitions = transitionController_)
      animator = transitions->animationControllerForOperation(navigation, operation, operationContext, from, to);
  }
  animatorIsZANTansition_ = dynamic_cast<ZANTransition*>(animator.get()) != nullptr;
  return animator;
}

// Depends on animatorIsZANTansition_ from the screen animator lookup, which transition() makes
// first.
std::shared_ptr<platform::ui::AnimatedTransitioning> ZANNavigationController::headerAnimationControllerForOperation(
    platform::ui::NavigationController& navigation, NavigationOperation operation,
    const std::shared_ptr<void>& operationContext, const std::shared_ptr<ViewController>& from,
    const std::shared_ptr<ViewController>& to) {
  // Screens with their own flexible headers move those with the screens under a foreign animator.
  if (shouldSpecialCaseZANHeaderViewController_ && !animatorIsZANTansition_ &&
      ZANThinNavigationChildController::viewControllerCanBeThinlyWrapped(from) &&
      ZANThinNavigationChildController::viewControllerCanBeThinlyWrapped(to)) {
    return nullptr;
  }
  if (auto outside = std::dynamic_pointer_cast<ZANNavigationControllerDelegate>(externalDelegate())) {
    if (auto animator = outside->headerAnimationControllerForOperation(navigation, operation, operationContext, from, to)) {
      return animator;
    }
  }
  auto transitions = transitionController_;
  return transitions ? transitions->headerAnimationControllerForOperation(navigation, operation, operationContext, from, to)
                     : nullptr;
}

// The outside delegate is asked first, then the transition controller.
std::shared_ptr<platform::ui::InteractiveTransitioning> ZANNavigationController::interactionControllerForAnimationController(
    platform::ui::NavigationController& navigation, const std::shared_ptr<platform::ui::AnimatedTransitioning>& animator) {
  std::shared_ptr<platform::ui::InteractiveTransitioning> interaction;
  if (auto outside = externalDelegate()) interaction = outside->interactionControllerForAnimationController(navigation, animator);
  if (!interaction) {
    if (auto transitions = transitionController_) {
      interaction = transitions->interactionControllerForAnimationController(navigation, animator);
    }
  }
  auto* kit = dynamic_cast<ZANTransition*>(animator.get());
  // A kit transition is linked with the interaction that was found, even when that is null. The
  // link is not made when the animator is itself the interaction, which keeps it from pointing at
  // itself.
  if (kit && interaction.get() != static_cast<platform::ui::InteractiveTransitioning*>(kit)) {
    kit->setAssociatedInteractiveTransition(interaction);
  }
  return interaction;
}

std::optional<platform::ui::InterfaceOrientationMask> ZANNavigationController::navigationControllerSupportedInterfaceOrientations(
    platform::ui::NavigationController& navigation) {
  // Only a delegate of the kit's own type can narrow the mask; otherwise all orientations are
  // allowed.
  if (auto outside = std::dynamic_pointer_cast<ZANNavigationControllerDelegate>(externalDelegate())) {
    if (auto mask = outside->navigationControllerSupportedInterfaceOrientations(navigation)) return mask;
  }
  return platform::ui::kInterfaceOrientationMaskAll;
}

std::optional<platform::ui::InterfaceOrientation>
ZANNavigationController::navigationControllerPreferredInterfaceOrientationForPresentation(
    platform::ui::NavigationController& navigation) {
  if (auto outside = std::dynamic_pointer_cast<ZANNavigationControllerDelegate>(externalDelegate())) {
    if (auto orientation = outside->navigationControllerPreferredInterfaceOrientationForPresentation(navigation)) {
      return orientation;
    }
  }
  // With no kit delegate answer, the key window's root screen decides, and the status bar
  // orientation is used when there is none.
  auto key = platform::ui::keyWindow();
  if (key && key->rootViewController()) return key->rootViewController()->interfaceOrientation();
  return platform::ui::Interface::shared().statusBarOrientation();
}

platform::ui::InterfaceOrientationMask ZANNavigationController::supportedInterfaceOrientations() const {
  // const_cast lets the const platform override reuse the non-const delegate answer above.
  auto& self = const_cast<ZANNavigationController&>(*this);
  return self.navigationControllerSupportedInterfaceOrientations(self).value_or(platform::ui::kInterfaceOrientationMaskAll);
}

platform::ui::InterfaceOrientation ZANNavigationController::preferredInterfaceOrientationForPresentation() const {
  auto& self = const_cast<ZANNavigationController&>(*this);
  return self.navigationControllerPreferredInterfaceOrientationForPresentation(self).value_or(
      platform::ui::Interface::shared().statusBarOrientation());
}

// --- Child controllers ------------------------------------------------------------------------------

std::shared_ptr<ZANNavigationChildController> ZANNavigationController::childControllerForViewController(
    const std::shared_ptr<ViewController>& viewController) const {
  if (!viewController) return nullptr;
  // The current list is searched before the popping list, so a screen on its way off during a
  // transition still finds its child.
  for (const auto* list : {&childControllers_, &poppingChildControllers_}) {
    for (const auto& child : *list) {
      if (child->viewController() == viewController) return child;
    }
  }
  return nullptr;
}

std::shared_ptr<ZANNavigationChildController> ZANNavigationController::currentChildController() const {
  // The last child belongs to the top screen, because the lists grow and shrink at the end in step
  // with the stack.
  return childControllers_.empty() ? nullptr : childControllers_.back();
}

std::shared_ptr<platform::ui::View> ZANNavigationController::headerViewForViewController(
    const std::shared_ptr<ViewController>& viewController) {
  auto child = childControllerForViewController(viewController);
  return child ? child->headerView() : nullptr;
}

void ZANNavigationController::reparentHeaderForViewControllerIfNeeded(const std::shared_ptr<ViewController>& viewController) {
  if (auto child = childControllerForViewController(viewController)) child->reparentHeaderIfNeeded();
}

void ZANNavigationController::setShouldAdjustHeaderForScrollViewChanges(bool adjust) {
  // Applies only to the top screen, and does nothing if that screen has no child.
  if (auto child = childControllerForViewController(topViewController())) child->setShouldAdjustHeaderForScrollViewChanges(adjust);
}

void ZANNavigationController::setNeedsNavigationStyleUpdate() {
  auto current = currentChildController();
  if (!current) return;
  auto answering = std::dynamic_pointer_cast<ZANNavigationStyleAnswering>(current->viewController());
  if (!answering) return;
  // A screen without a style of its own leaves the controller's, which later screens fall back on.
  if (auto style = answering->navigationStyle()) navigationStyle_ = std::move(style);
  current->updateNavigationStyle();
}

void ZANNavigationController::setNeedsPrimaryScrollViewUpdate() {
  if (auto current = currentChildController()) current->updatePrimaryScrollView();
}

void ZANNavigationController::setNeedsSecondaryScrollViewsUpdate() {
  if (auto current = currentChildController()) current->updateSecondaryScrollViews();
}

void ZANNavigationController::setNeedsBannerViewUpdate() {
  // The banner reaches the header only when the top screen customizes, gives a banner, and a kit
  // header is found for its child.
  auto current = currentChildController();
  if (!current) return;
  auto customizing = std::dynamic_pointer_cast<ZANNavigationCustomization>(current->viewController());
  if (!customizing) return;
  auto banner = customizing->navigationBannerView();
  if (!banner) return;
  if (auto header = ZANNavigationHeaderForChildController(*current)) header->setBannerView(*banner);
}

// --- Bar and status bar -----------------------------------------------------------------------------

bool ZANNavigationController::isNavigationBarHidden() const {
  // With no child, the bar counts as shown.
  auto current = currentChildController();
  return current && current->isHeaderViewHidden();
}

void ZANNavigationController::setNavigationBarHidden(bool hidden, bool animated) {
  // With no child, nothing happens; the platform bar stays hidden in every case.
  if (auto current = currentChildController()) current->setHeaderViewHidden(hidden, animated);
}

platform::ui::StatusBarStyle ZANNavigationController::preferredStatusBarStyle() const {
  // With no child, the platform defaults are answered: Default style, shown, and no animation.
  auto current = currentChildController();
  return current ? current->preferredStatusBarStyle() : platform::ui::StatusBarStyle::Default;
}

bool ZANNavigationController::prefersStatusBarHidden() const {
  auto current = currentChildController();
  return current && current->prefersStatusBarHidden();
}

platform::ui::StatusBarAnimation ZANNavigationController::preferredStatusBarUpdateAnimation() const {
  auto current = currentChildController();
  return current ? current->preferredStatusBarUpdateAnimation() : platform::ui::StatusBarAnimation::None;
}

void ZANNavigationController::viewDidLoad() {
  NavigationController::viewDidLoad();
  // The kit's transitions bring their own pop gesture.
  interactivePopGestureRecognizer()->setEnabled(false);
}

void ZANNavigationController::viewWillAppear(bool animated) {
  NavigationController::viewWillAppear(animated);
  auto current = currentChildController();
  // Only when the top screen cannot integrate the status bar is the controller's style switched to
  // behavior 1 and the top child refreshed.
  if (!current || !navigationStyle_ || ZANNavigationCanIntegrateStatusBar(current->viewController(), self())) return;
  navigationStyle_->setStatusBarBehavior(1);
  current->updateNavigationStyle();
}

bool ZANNavigationController::accessibilityPerformEscape() {
  // Only the root left: escape is not handled. Otherwise true is answered even if the pop is
  // queued.
  if (viewControllers().size() < 2) return false;
  popViewController(true);
  return true;
}

bool ZANNavigationCanIntegrateStatusBar(const std::shared_ptr<ViewController>& viewController,
                                        const std::shared_ptr<platform::ui::NavigationController>& navigation) {
  // Only the kit's own controller can integrate.
  auto nav = std::dynamic_pointer_cast<ZANNavigationController>(navigation);
  if (!nav) return false;
  std::shared_ptr<ZANNavigationStyle> style;
  // The screen's own style wins, and the controller's style is used when the screen has none.
  if (auto answering = std::dynamic_pointer_cast<ZANNavigationStyleAnswering>(viewController)) style = answering->navigationStyle();
  if (!style) style = nav->navigationStyle();
  if (style && style->statusBarBehavior() != 0) return false;
  // The form sheet check reads the navigation controller's presentation style, not the screen's.
  if (viewController && viewController->presentingViewController() &&
      nav->modalPresentationStyle() == platform::ui::ModalPresentationStyle::FormSheet) {
    return !ZANIsPad();
  }
  return true;
}
