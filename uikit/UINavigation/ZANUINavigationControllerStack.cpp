// The older navigation container's stack: pushes and pops of wrapped view controllers, the states
// they get, and the transitions between them (one running, the others chained; composite
// transitions collapsed into one).
#include <algorithm>

#include "platform/base/class_registry.h"
#include "uikit/UINavigation/ZANUINavigationController.h"
#include "uikit/UINavigation/ZANUINavigationDefaultStateTransition.h"

// --- Stack -------------------------------------------------------------------------------------------

void ZANUINavigationController::pushViewController(const ViewControllerPointer& viewController, bool animated,
                                                   ZANUIViewControllerWrapper::WillPopBlock willPopBlock) {
  // A null view controller is ignored, so no wrapper, child or transition is made for it.
  if (!viewController) return;
  // The delegate and kit hooks run here, then the wrapper is pushed and the view controller
  // becomes a child. This happens before any state exists for it.
  auto wrapper = willPushController(viewController, animated);
  wrapper->setWillPopBlock(std::move(willPopBlock));
  // Before the view loads, only the wrapper stack records the push: no state or transition is
  // made, and the stack is shown in one piece once states are built.
  if (isViewLoaded()) queuePushTransitionTo(wrapper, animated);
}

ZANUINavigationController::ViewControllerPointer ZANUINavigationController::popViewControllerAnimated(bool animated) {
  if (wrapperStack_.empty()) return nullptr;
  // The wrapper leaves the stack before any hook runs, so topController() already answers the new
  // top when queuePopTransitionAnimated reports it as the screen that will appear.
  auto wrapper = wrapperStack_.back();
  wrapperStack_.pop_back();
  auto controller = wrapper->viewController();
  wrapper->controllerWillPop(animated);
  if (auto d = delegate()) d->navigationControllerWillPopViewController(*this, controller, animated);
  if (wrapper->willPopBlock()) wrapper->willPopBlock()(controller);
  wrapper->viewControllerWillBePopped();
  // The parent link is only announced here. With a loaded view, the transition's
  // updateControllerHierarchy removes the child later, once it is no longer on the wrapper stack.
  if (controller) controller->willMoveToParentViewController(nullptr);
  // With no view there is no state to pop, so the controller leaves its parent at once and the pop
  // is reported unanimated.
  if (!isViewLoaded()) {
    if (controller) controller->removeFromParentViewController();
    didPopController(controller, false);
  } else {
    queuePopTransitionAnimated(animated);
  }
  return controller;
}

std::optional<ZANUINavigationController::ViewControllers> ZANUINavigationController::popViewControllersToIndex(
    std::size_t index, bool animated) {
  // A stack of one or none gives nullopt even when nothing would be popped, whereas a larger stack
  // with an index at or past its top gives an empty vector.
  if (wrapperStack_.size() < 2) return std::nullopt;
  ViewControllers popped;
  // The composite collects every pop's transition so they run as one. Example: a stack of four
  // with index 1 pops the top two, top first.
  beginCompositeTransition();
  while (wrapperStack_.size() > index + 1) popped.push_back(popViewControllerAnimated(animated));
  commitCompositeTransition(Direction::FromFirstChange);
  return popped;
}

std::optional<ZANUINavigationController::ViewControllers> ZANUINavigationController::popToViewController(
    const ViewControllerPointer& viewController, bool animated) {
  // The search runs from the top, so a view controller that stands twice is matched at its upper
  // place.
  for (std::size_t i = wrapperStack_.size(); i-- > 0;)
    if (wrapperStack_[i]->viewController() == viewController) return popViewControllersToIndex(i, animated);
  return std::nullopt;
}

std::optional<ZANUINavigationController::ViewControllers> ZANUINavigationController::popToRootViewControllerAnimated(
    bool animated) {
  auto popped = popViewControllersToIndex(0, animated);
  // The delegate hears of it whenever a vector came back, even an empty one from a stack already
  // at its root.
  if (popped)
    if (auto d = delegate()) d->navigationControllerDidPopToRootViewControllerAnimated(*this, animated);
  return popped;
}

std::optional<ZANUINavigationController::ViewControllers> ZANUINavigationController::popViewControllersWithBlock(
    const std::function<bool(const ViewControllerPointer&)>& shouldPop, bool animated) {
  if (!shouldPop) return std::nullopt;
  // If every screen answers true, index stays 0 and the root survives. The root itself is still
  // asked.
  std::size_t index = 0;
  // Scanning stops at the first screen from the top that answers false. Example: [A, B, C] where C
  // answers true and B false gives index 1, so only C is popped.
  for (std::size_t i = wrapperStack_.size(); i-- > 0;)
    if (!shouldPop(wrapperStack_[i]->viewController())) {
      index = i;
      break;
    }
  return popViewControllersToIndex(index, animated);
}

void ZANUINavigationController::setViewControllers(const ViewControllers& viewControllers, bool animated) {
  // An empty list reads as a pop. A list whose last controller is already on the stack but below
  // the top means going back. Example: [A, B, C] set to [A, B] is a pop, while [A, B, D] is a
  // push.
  Direction direction = viewControllers.empty() ? Direction::Pop : Direction::Push;
  if (!viewControllers.empty()) {
    const auto& last = viewControllers.back();
    const auto current = this->viewControllers();
    if (last != topController() && std::find(current.begin(), current.end(), last) != current.end())
      direction = Direction::Pop;
  }
  // The block runs synchronously inside one composite, which is why capturing by reference works.
  // Every old wrapper is popped and every listed controller is pushed afresh, even ones already on
  // the stack.
  transitionWithDirection(direction, [&] {
    while (!wrapperStack_.empty()) popViewControllerAnimated(animated);
    for (const auto& controller : viewControllers) pushViewController(controller, animated);
  });
}

ZANUINavigationController::ViewControllers ZANUINavigationController::viewControllers() const {
  ViewControllers controllers;
  controllers.reserve(wrapperStack_.size());
  for (const auto& wrapper : wrapperStack_) controllers.push_back(wrapper->viewController());
  return controllers;
}

ZANUINavigationController::ViewControllerPointer ZANUINavigationController::topController() const {
  return wrapperStack_.empty() ? nullptr : wrapperStack_.back()->viewController();
}

void ZANUINavigationController::transitionWithDirection(Direction direction, const std::function<void()>& block) {
  // Composites nest: only the outermost commit brings the count back to zero and runs the
  // collected transitions.
  beginCompositeTransition();
  if (block) block();
  commitCompositeTransition(direction);
}

// --- Hooks --------------------------------------------------------------------------------------------------

ZANUINavigationController::WrapperPointer ZANUINavigationController::createUIViewControllerWrapper(
    const ViewControllerPointer& viewController) {
  return ZANUIViewControllerWrapper::make(viewController);
}

ZANUINavigationController::WrapperPointer ZANUINavigationController::willPushController(
    const ViewControllerPointer& viewController, bool animated) {
  // Order of hooks: the delegate prepares, the kit screen hears controllerWillPush only if it
  // answers that operation, the delegate hears will-push, and only then is the wrapper made and
  // the child added.
  if (auto d = delegate()) d->navigationControllerPrepareViewController(*this, viewController, animated);
  if (auto* kit = dynamic_cast<ZANUIViewController*>(viewController.get());
      kit && kit->respondsToOperation(ZANUIViewControllerOperation::controllerWillPush))
    kit->controllerWillPush(animated);
  if (auto d = delegate()) d->navigationControllerWillPushViewController(*this, viewController, animated);
  auto wrapper = createUIViewControllerWrapper(viewController);
  wrapperStack_.push_back(wrapper);
  // The child is added even before the view loads, which is why popViewControllerAnimated must
  // remove it by hand in that case.
  addChildViewController(viewController);
  return wrapper;
}

void ZANUINavigationController::didPopController(const ViewControllerPointer& viewController, bool animated) {
  // Only kit screens that answer controllerDidPop are told. Other view controllers reach just the
  // delegate.
  if (auto* kit = dynamic_cast<ZANUIViewController*>(viewController.get());
      kit && kit->respondsToOperation(ZANUIViewControllerOperation::controllerDidPop))
    kit->controllerDidPop(animated);
  if (auto d = delegate()) d->navigationControllerDidPopViewController(*this, viewController, animated);
}

void ZANUINavigationController::viewControllerWillAppear(const ViewControllerPointer& viewController, bool animated) {
  // A null controller, such as the top of an emptied stack, is never reported.
  if (auto d = delegate(); d && viewController) d->navigationControllerWillShowViewController(*this, viewController, animated);
}

// --- States and transitions ---------------------------------------------------------------------------------

ZANUINavigationController::StatePointer ZANUINavigationController::stateWithControllerWrapper(const WrapperPointer& wrapper) {
  auto top = topState();
  // Copying the top state carries its header and footer wrappers and overlays forward. Only the
  // very first state is made fresh on the container's view.
  auto state = top ? top->copy() : makeNavigationState(view());
  state->setInitiatingControllerWrapper(wrapper);
  if (*wrapper->hasView()) state->setViewControllerWrapper(wrapper);
  // The header wrapper is taken when the screen builds a default header or supplies one for the
  // current bounds. It is cleared when the screen hides its header; otherwise the copied screen's
  // header stays.
  if (wrapper->shouldCreateDefaultHeaderView() || wrapper->headerViewWithBounds(view()->bounds()))
    state->setHeaderControllerWrapper(wrapper);
  else if (*wrapper->hidesHeaderView())
    state->setHeaderControllerWrapper(nullptr);
  state->setFooterControllerWrapper(wrapper);
  return state;
}

void ZANUINavigationController::queuePushTransitionTo(const WrapperPointer& wrapper, bool animated) {
  // Inside a composite the will-show report is held back, so dequeueTransitions can report only
  // the final top once.
  if (nestedTransitions_ == 0) viewControllerWillAppear(wrapper->viewController(), animated);
  auto current = topState();
  auto next = stateWithControllerWrapper(wrapper);
  // The new state goes on the stack before the transition is built, so later pushes within a
  // composite copy it.
  stateStack_.push_back(next);
  queueTransition(transitionWithCurrentState(current, next, true), animated);
}

void ZANUINavigationController::queuePopTransitionAnimated(bool animated) {
  auto current = topState();
  // An empty state stack leaves current null. The transition then starts from no state.
  if (!stateStack_.empty()) stateStack_.pop_back();
  auto next = topState();
  // The wrapper was already removed, so topController() is the screen being uncovered.
  if (nestedTransitions_ == 0 && !wrapperStack_.empty()) viewControllerWillAppear(topController(), animated);
  queueTransition(transitionWithCurrentState(current, next, false), animated);
}

void ZANUINavigationController::queueTransition(const TransitionPointer& transition, bool animated) {
  if (!transition) return;
  // With no composite open, the transition starts now or is chained behind the running one.
  if (!queuedTransitions_) {
    performTransition(transition, animated, nullptr);
    return;
  }
  // A composite animates if any one of its changes asked for animation.
  if (animated) anyQueuedAnimated_ = true;
  queuedTransitions_->push_back(transition);
}

void ZANUINavigationController::beginCompositeTransition() {
  ++nestedTransitions_;
  // Only the outermost begin creates the queue, so nested composites share one list.
  if (!queuedTransitions_) queuedTransitions_.emplace();
}

void ZANUINavigationController::commitCompositeTransition(Direction direction) {
  // The guard keeps an unmatched commit from driving the count below zero.
  if (nestedTransitions_ > 0) --nestedTransitions_;
  if (nestedTransitions_ == 0) dequeueTransitions(direction);
}

void ZANUINavigationController::dequeueTransitions(Direction direction) {
  // The queue is emptied and reset before anything runs, so transitions asked for from delegate
  // callbacks below start or chain directly instead of joining this batch.
  auto queued = queuedTransitions_ ? std::move(*queuedTransitions_) : std::vector<TransitionPointer>{};
  const bool animated = anyQueuedAnimated_;
  queuedTransitions_.reset();
  anyQueuedAnimated_ = false;
  const std::size_t n = queued.size();
  if (n == 0) return;
  const auto top = topController();
  viewControllerWillAppear(top, animated);
  // Middle transitions never run, so their hierarchy is settled now unless their start screen is
  // the final top. Example: with four queued, indices 1 and 2 are checked.
  for (std::size_t i = 1; i + 1 < n; ++i)
    if (queued[i]->currentState() && queued[i]->currentState()->initiatingViewController() != top)
      queued[i]->updateControllerHierarchy();
  // Every collected change but the last is reported now; the last one by the composite when it
  // ends. A last pop is reported now too: the composite would name its own current state's screen,
  // which is the first popped one, not the last.
  const auto& first = queued.front();
  const auto& last = queued.back();
  // Example: three pops give n = 3, so all three are reported now. Two pops then a push give n =
  // 3, with two reported now and the push reported by the composite.
  const std::size_t reportedNow = last->isPush() ? n - 1 : n;
  for (std::size_t i = 0; i < reportedNow; ++i) queued[i]->notifyControllerDelegateOfPushPopAnimated(false);
  // FromFirstChange animates in the direction of the first collected change; the other two force
  // push or pop.
  const bool push = direction == Direction::FromFirstChange ? first->isPush() : direction == Direction::Push;
  // The composite jumps straight from the first change's starting state to the last change's
  // ending state.
  auto composite = transitionWithCurrentState(first->currentState(), last->nextState(), push);
  if (!composite) return;
  composite->setPreCompositeWasPush(last->isPush());
  // Every pop of a batch was already reported above, so the composite must not report one again.
  if (n >= 2 && !last->isPush()) composite->setSkipsPushPopNotification(true);
  ZANUINavigationStateTransition::Completion completion;
  if (n >= 2) {
    // The composite's own hierarchy update sees only its end screens. This settles the screens the
    // first pop and last pop took out.
    completion = [push, first, last] {
      auto initiatingOf = [](const StatePointer& s) { return s ? s->initiatingViewController() : nullptr; };
      if (push && !first->isPush() && initiatingOf(first->currentState()) != initiatingOf(last->nextState()))
        first->updateControllerHierarchy();
      if (!last->isPush()) last->updateControllerHierarchy();
    };
  }
  performTransition(composite, animated, std::move(completion));
}

void ZANUINavigationController::performTransition(const TransitionPointer& transition, bool animated,
                                                  ZANUINavigationStateTransition::Completion completion) {
  if (!transition) return;
  // Only one transition runs at a time. The newcomer goes to the end of the running one's chain
  // along with its completion.
  if (activeTransition_) {
    // Chained with its completion, which then runs when it completes (so the controllers popped by
    // a composite transition always leave the container).
    activeTransition_->setNextTransition(transition, animated, std::move(completion));
    return;
  }
  activeTransition_ = transition;
  transition->performTransitionAnimated(animated, std::move(completion));
}

ZANUINavigationController::TransitionPointer ZANUINavigationController::transitionWithCurrentState(
    const StatePointer& current, const StatePointer& next, bool isPush) {
  // The incoming state names the transition class. A pop to no state uses the default class.
  const std::string name = next ? next->transitionClass() : kZANUINavigationDefaultStateTransitionClassName;
  auto transition = platform::ClassRegistry::shared().create<ZANUINavigationStateTransition>(name);
  // A screen naming a class that is not registered gets the default transition.
  if (!transition) transition = std::make_shared<ZANUINavigationDefaultStateTransition>();
  // This needs the container to be owned by a shared pointer, as make() provides.
  auto self = std::static_pointer_cast<ZANUINavigationController>(sharedFromThis());
  // The container is handed in both as the navigation controller and as the delegate that hears
  // transitionHasCompleted.
  transition->initWithCurrentState(current, next, isPush, self, self);
  return transition;
}

void ZANUINavigationController::transitionHasCompleted(const TransitionPointer& transition) {
  // Clearing the active transition first lets performTransition start the chained one instead of
  // chaining it again.
  activeTransition_.reset();
  updatePreferredContentSize();
  if (transition && transition->nextTransition())
    performTransition(transition->nextTransition(), transition->nextTransitionIsAnimated(),
                      transition->nextTransitionCompletion());
}
