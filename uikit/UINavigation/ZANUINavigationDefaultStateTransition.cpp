// The default state transition's run: set-up, preparation, the animation, the completion, the
// chain, and the calls to wrappers, view controllers and the container's delegate. The movements
// are in ZANUINavigationDefaultStateTransitionMovements.cpp.
#include "uikit/UINavigation/ZANUINavigationDefaultStateTransition.h"

#include <algorithm>
#include <cstdio>
#include <typeinfo>

#include "platform/base/class_registry.h"
#include "platform/ui/animation/view_animation.h"
#include "uikit/Core/ZANUtils.h"
#include "uikit/UINavigation/ZANUINavigationController.h"

using platform::ui::Interface;
using platform::ui::ViewController;
using Step = ZANUINavigationHeaderViewTransition::Step;

void ZANUINavigationDefaultStateTransition::registerClass() {
  // The static's initializer runs once, so repeated calls register the class a single time.
  static const bool registered = [] {
    platform::ClassRegistry::shared().registerClass<ZANUINavigationDefaultStateTransition>(
        kZANUINavigationDefaultStateTransitionClassName);
    return true;
  }();
  (void)registered;
}

bool ZANUINavigationDefaultStateTransition::extends(const StatePointer& state) {
  // A state without a content view controller does not extend.
  auto controller = state ? state->contentViewController() : nullptr;
  return controller && zan_extendsToTopEdge(*controller);
}

bool ZANUINavigationDefaultStateTransition::headerWrappersDiffer() const {
  // A missing state counts as having no header wrapper, so null against a present wrapper counts
  // as a difference.
  return (currentState_ ? currentState_->headerControllerWrapper() : nullptr) !=
         (nextState_ ? nextState_->headerControllerWrapper() : nullptr);
}

bool ZANUINavigationDefaultStateTransition::footerWrappersDiffer() const {
  return (currentState_ ? currentState_->footerControllerWrapper() : nullptr) !=
         (nextState_ ? nextState_->footerControllerWrapper() : nullptr);
}

bool ZANUINavigationDefaultStateTransition::headerTransitionAnswers(Step step) const {
  auto object = headerTransitionObject();
  return object && object->respondsToTransitionStep(step);
}

ZANUINavigationDefaultStateTransition::ViewPointer ZANUINavigationDefaultStateTransition::view() const {
  // The incoming state's container is preferred; the outgoing one's serves when there is no next
  // state or it has none.
  if (nextState_)
    if (auto container = nextState_->containerView()) return container;
  return currentState_ ? currentState_->containerView() : nullptr;
}

void ZANUINavigationDefaultStateTransition::initWithCurrentState(
    StatePointer currentState, StatePointer nextState, bool isPush,
    const std::shared_ptr<ZANUINavigationController>& navigationController,
    const std::shared_ptr<ZANUINavigationStateTransitionDelegate>& delegate) {
  currentState_ = std::move(currentState);
  nextState_ = std::move(nextState);
  isPush_ = isPush;
  delegate_ = delegate;
  // Defaults to the transition's own direction. For a composite, dequeueTransitions overwrites it
  // with the last collected change's direction.
  preCompositeWasPush_ = isPush;
  navigationController_ = navigationController;
  // The bottom state is the one that stays underneath: the current one on a push, the next one on
  // a pop.
  bottomState_ = isPush ? currentState_ : nextState_;
  topState_ = isPush ? nextState_ : currentState_;
  if (nextState_) {
    // Each wrapper of the incoming state reports to that state from now on.
    for (const auto& wrapper : {nextState_->viewControllerWrapper(), nextState_->headerControllerWrapper(),
                                nextState_->footerControllerWrapper()})
      if (wrapper) wrapper->setStateDelegate(nextState_);
  }
  auto contentOf = [](const StatePointer& s) { return s ? s->contentViewController() : nullptr; };
  // The content view changes only when the two states show different content controllers. A
  // header-only change keeps it and animates the viewport instead.
  isViewChanging_ = contentOf(currentState_) != contentOf(nextState_);
  auto hidesHeader = [](const StatePointer& s) { return s && s->isHeaderViewHidden(); };
  auto hidesFooter = [](const StatePointer& s) { return s && s->isFooterViewHidden(); };
  isHeaderChanging_ = headerWrappersDiffer() || hidesHeader(currentState_) != hidesHeader(nextState_);
  isFooterChanging_ = footerWrappersDiffer() || hidesFooter(currentState_) != hidesFooter(nextState_);
  transitionDuration_ = ZANUINavigationTransitionDurationDefault;
  // Duration comes from the top screen's wrapper, so the same screen sets it both when pushed and
  // when popped. Without a duration from it, the default applies.
  if (topState_ && topState_->viewControllerWrapper())
    if (auto duration = topState_->viewControllerWrapper()->transitionDuration()) transitionDuration_ = *duration;
}

std::string ZANUINavigationDefaultStateTransition::description() const {
  char address[32];
  std::snprintf(address, sizeof address, "%p", static_cast<const void*>(this));
  auto describe = [](const StatePointer& s) {
    return ZANIndentedDescription(ZANDescribable::object(s ? s->description() : "(null)"));
  };
  return std::string("<ZANUINavigationDefaultStateTransition: ") + address + "> {\n" +
         "  currentState: " + describe(currentState_) + ",\n" + "  nextState: " + describe(nextState_) + ",\n" +
         "  isPush: " + (isPush_ ? "YES" : "NO") + ",\n}";
}

// --- The run ----------------------------------------------------------------------------------------

void ZANUINavigationDefaultStateTransition::performTransitionAnimated(bool animated, Completion completion) {
  // The incoming state is laid out for the interface's orientation: bring it to the device's first.
  platform::ui::ViewController::attemptRotationToDeviceOrientation();
  // Views are loaded and positioned at tween 0 before the animation block is built.
  prepareTransitionAnimated(animated);
  auto self = std::static_pointer_cast<ZANUINavigationDefaultStateTransition>(shared_from_this());
  // The blocks hold the transition weakly, so they do nothing once it has gone.
  std::weak_ptr<ZANUINavigationDefaultStateTransition> weakSelf = self;
  auto animations = [weakSelf] {
    auto t = weakSelf.lock();
    if (!t) return;
    t->reorderViews();
    if (auto container = t->view()) {
      // Input is shut off for the whole animation and restored to its earlier value in the
      // completion.
      t->wasNavControllerUserInteractionEnabled_ = container->isUserInteractionEnabled();
      container->setUserInteractionEnabled(false);
    }
    // When only header or footer change, the outgoing state animates its viewport to the incoming
    // one.
    if (!t->isViewChanging_ && (t->isHeaderChanging_ || t->isFooterChanging_) && t->currentState_ && t->nextState_)
      t->currentState_->animateViewportToViewport(t->nextState_->viewport());
    if (t->allowsCustomHeaderTransition_ && t->headerTransitionAnswers(Step::AnimateTransition))
      t->headerTransitionObject()->animateTransitionToHeaderView(headerOf(t->nextState_), t->isPush_);
    // Every view moves to its end position; prepareTransitionAnimated placed them at 0.
    t->tween(1, true);
  };
  // A transition whose view-controller transition could not run moves the content views itself.
  auto placesViewsItself = std::make_shared<bool>(false);
  // The completion passed in runs even if the transition itself is gone, so chained hierarchy
  // updates still happen.
  auto done = [weakSelf, animated, placesViewsItself, completion = std::move(completion)](bool) {
    if (auto t = weakSelf.lock()) {
      if (auto container = t->view()) container->setUserInteractionEnabled(t->wasNavControllerUserInteractionEnabled_);
      if (*placesViewsItself) {
        auto outgoing = viewOf(t->currentState_);
        if (outgoing && outgoing->superview() == t->view()) outgoing->removeFromSuperview();
      }
      t->didCompleteTransitionAnimated(animated);
    }
    if (completion) completion();
  };
  // Unanimated, both blocks run synchronously here and no animation is started.
  if (!animated) {
    animations();
    done(true);
    return;
  }
  if (isViewChanging_ && nextState_) {
    auto options = platform::ui::ViewAnimationOptions{0};
    if (headerTransitionAnswers(Step::AnimationOptions))
      options = headerTransitionObject()->animationOptionsForTransitionToHeaderView(headerOf(nextState_), isPush_);
    auto container = navigationController();
    auto from = currentState_ ? currentState_->contentViewController() : nullptr;
    auto to = nextState_->contentViewController();
    // When the container can transition between the two controllers, it swaps the views itself.
    if (container && container->transitionFromViewController(from, to, transitionDuration_, options, animations, done))
      return;
    // No outgoing controller in the container (the first screen, or one that already left): the
    // incoming view goes in now and the outgoing one leaves at the end.
    *placesViewsItself = true;
    if (auto incoming = viewOf(nextState_); incoming && view()) view()->addSubview(incoming);
    platform::ui::ViewAnimation::animate(transitionDuration_, 0, options, animations, done);
    return;
  }
  *placesViewsItself = isViewChanging_;
  // This path is reached with a changing view only when there is no next state, in which case the
  // outgoing view is removed at the end.
  platform::ui::ViewAnimation::animate(transitionDuration_, animations, done);
}

void ZANUINavigationDefaultStateTransition::prepareTransitionAnimated(bool animated) {
  if (nextState_) {
    // Views load before the orientation check, so the header and footer it adjusts exist.
    nextState_->loadViews();
    const auto orientation = Interface::shared().statusBarOrientation();
    if (nextState_->interfaceOrientation() != orientation) {
      nextState_->setInterfaceOrientation(orientation);
      nextState_->adjustFooterFrameForOrientation();
      if (auto header = std::dynamic_pointer_cast<ZANUIView>(nextState_->headerView()))
        header->setInterfaceOrientation(orientation);
      if (auto footer = std::dynamic_pointer_cast<ZANUIView>(nextState_->footerView()))
        footer->setInterfaceOrientation(orientation);
    }
  }
  // Header and footer will-appear and will-disappear calls come before any movement.
  willTransitionFromState(currentState_, nextState_, animated);
  auto styleOf = [](const StatePointer& s) { return s ? s->statusBarStyle() : platform::ui::StatusBarStyle::Default; };
  isStatusBarStyleChanging_ = styleOf(currentState_) != styleOf(nextState_);
  if (isPush_ && isStatusBarStyleChanging_) updateStatusBarStyleAnimated(animated);

  // The custom header transition: the outgoing header animates the change to the incoming one.
  const auto currentHeader = headerOf(currentState_);
  const auto nextHeader = headerOf(nextState_);
  std::int64_t h = topState_ ? topState_->transitionTypeForHeader() : ZANUIViewControllerTransitionDefaultForHeader;
  // Type 5 asks the screen that started the top state. Its answer replaces the type, so a
  // different answer leaves h no longer 5.
  if (h == 5 && topState_ && topState_->initiatingControllerWrapper())
    if (auto answer = topState_->initiatingControllerWrapper()->transitionTypeFromHeader(currentHeader, nextHeader))
      h = *answer;
  const platform::ui::View* currentRaw = currentHeader.get();
  const platform::ui::View* nextRaw = nextHeader.get();
  const bool sameClass = currentRaw && nextRaw && typeid(*currentRaw) == typeid(*nextRaw);
  // Type 0 allows the custom move only when the bottom screen does not extend under the top edge
  // and both headers are of the same dynamic class.
  const bool typeZeroAllows = topState_ && topState_->transitionTypeForHeader() == 0 && !extends(bottomState_) && sameClass;
  // The outgoing header must also implement the header transition itself, or the default movement
  // is used.
  allowsCustomHeaderTransition_ = isHeaderChanging_ && (h == 5 || typeZeroAllows) &&
                                  std::dynamic_pointer_cast<ZANUINavigationHeaderViewTransition>(currentHeader);
  if (allowsCustomHeaderTransition_)
    headerTransitionObject_ = std::dynamic_pointer_cast<ZANUINavigationHeaderViewTransition>(currentHeader);
  if (allowsCustomHeaderTransition_ && headerTransitionAnswers(Step::ContainerView)) {
    headerContainerView_ = headerTransitionObject()->containerViewForTransitionToHeaderView(nextHeader);
    // The header container starts exactly over the outgoing header.
    if (headerContainerView_ && currentHeader) headerContainerView_->setFrame(currentHeader->frame());
  }
  auto hidesHeader = [](const StatePointer& s) { return s && s->isHeaderViewHidden(); };
  if (hidesHeader(currentState_) != hidesHeader(nextState_)) isHeaderChanging_ = true;

  auto container = view();
  if (isViewChanging_ && !animated && container)
    if (auto incoming = viewOf(nextState_)) container->addSubview(incoming);
  if (!isViewChanging_ && (isHeaderChanging_ || isFooterChanging_) && currentState_ && nextState_)
    currentState_->viewportWillChangeAnimated(animated, nextState_->viewport());
  if (nextState_) {
    // Overlays carried over from the outgoing state are added to the container for the incoming
    // one.
    nextState_->preserveOverlayViewsFromPreviousState(currentState_);
    if (container)
      for (const auto& overlay : nextState_->overlayViews()) container->addSubview(overlay);
    // An incoming view without a background gets opaque white, so the outgoing view does not show
    // through during the move.
    if (auto incoming = viewOf(nextState_); incoming && !incoming->backgroundColor())
      incoming->setBackgroundColor(platform::ui::Color::white(1));
  }
  tween(0, false);
  if (allowsCustomHeaderTransition_ && headerTransitionAnswers(Step::WillTransition))
    headerTransitionObject()->willTransitionToHeaderView(nextHeader, isPush_, transitionDuration_);
  if (!isPush_ && isStatusBarStyleChanging_) updateStatusBarStyleAnimated(animated);
}

void ZANUINavigationDefaultStateTransition::didCompleteTransitionAnimated(bool animated) {
  auto self = shared_from_this();  // the delegate may drop the container's last hold on it
  // The fading view's rasterization returns to what it was before the run.
  if (auto fading = fadingView_.lock()) fading->layer()->setShouldRasterize(wasViewRasterized_);
  fadingView_.reset();
  // Footer appear and disappear calls happen only when the footer wrapper itself changes.
  if (footerWrappersDiffer()) {
    if (nextState_ && nextState_->footerControllerWrapper()) nextState_->footerControllerWrapper()->footerDidAppear();
    if (currentState_ && currentState_->footerControllerWrapper())
      currentState_->footerControllerWrapper()->footerDidDisappear();
  }
  if (nextState_) viewControllerDidAppear(nextState_->contentViewController(), animated);
  if (allowsCustomHeaderTransition_ && headerTransitionAnswers(Step::DidTransition))
    headerTransitionObject()->didTransitionToHeaderView(headerOf(nextState_), isPush_);
  if (!isViewChanging_ && (isHeaderChanging_ || isFooterChanging_) && currentState_ && nextState_)
    currentState_->viewportDidChangeAnimated(animated, nextState_->viewport());
  didTransitionFromState(currentState_, nextState_, animated);
  if (currentState_) {
    const bool nextHidesHeader = nextState_ && nextState_->isHeaderViewHidden();
    const bool nextHidesFooter = nextState_ && nextState_->isFooterViewHidden();
    // An outgoing header or footer leaves only when it is replaced or the next state hides it. A
    // shared one stays in place.
    if (auto header = currentState_->headerView(); header && (headerWrappersDiffer() || nextHidesHeader))
      header->removeFromSuperview();
    if (auto footer = currentState_->footerView(); footer && (footerWrappersDiffer() || nextHidesFooter))
      footer->removeFromSuperview();
    for (const auto& overlay : currentState_->overlayViews())
      if (!shouldPreserveOverlayView(overlay, currentState_, nextState_)) overlay->removeFromSuperview();
    // Animated runs remove the outgoing view through the controller transition or the done block.
    if (isViewChanging_ && !animated)
      if (auto outgoing = currentState_->view(); outgoing && outgoing->superview() == view()) outgoing->removeFromSuperview();
  }
  // The hierarchy is settled before push or pop is reported, so listeners see the parent links
  // already final.
  updateControllerHierarchy();
  notifyControllerDelegateOfPushPopAnimated(animated);
  // This may start the next chained transition synchronously, so an unanimated successor can
  // finish before the cleanup below runs.
  if (auto delegate = delegate_.lock()) delegate->transitionHasCompleted(self);
  if (viewTopBorderView_) viewTopBorderView_->removeFromSuperview();
  viewTopBorderView_.reset();
  if (allowsCustomHeaderTransition_ && headerContainerView_) {
    headerContainerView_->removeFromSuperview();
    headerContainerView_.reset();
  }
}

void ZANUINavigationDefaultStateTransition::setNextTransition(std::shared_ptr<ZANUINavigationStateTransition> transition,
                                                             bool animated, Completion completion) {
  if (!transition) return;
  if (!nextTransition_) {
    nextTransition_ = transition;
    nextTransitionIsAnimated_ = animated;
    nextTransitionCompletion_ = std::move(completion);
    chainTail_ = transition;
    return;
  }
  // Straight to the end of the chain: the remembered tail, which has no successor yet.
  auto tail = chainTail_.lock();
  // If the remembered tail has expired or has gained a successor, the chain is walked from its
  // head instead.
  if (!tail || tail->nextTransition()) tail = nextTransition_;
  while (tail->nextTransition()) tail = tail->nextTransition();
  // The tail has no successor, so this call takes its first branch and links the newcomer
  // directly.
  tail->setNextTransition(transition, animated, std::move(completion));
  chainTail_ = transition;
}

// --- Calls to the screens and the container's delegate --------------------------------------------

void ZANUINavigationDefaultStateTransition::updateControllerHierarchy() {
  auto container = navigationController();
  if (!container) return;
  // Searched from the top, where the screens that come and go normally stand.
  const auto& wrappers = container->controllerWrapperStack();
  auto contains = [&](const std::shared_ptr<ViewController>& c) {
    return c && std::find_if(wrappers.rbegin(), wrappers.rend(),
                             [&](const auto& w) { return w->viewController() == c; }) != wrappers.rend();
  };
  auto incoming = nextState_ ? nextState_->initiatingViewController() : nullptr;
  // The incoming controller finishes joining only while it is still on the stack and marked as
  // moving there.
  if (contains(incoming) && incoming->isMovingToParentViewController()) incoming->didMoveToParentViewController(container);
  auto outgoing = currentState_ ? currentState_->initiatingViewController() : nullptr;
  // The outgoing controller leaves only once it is off the wrapper stack and is still this
  // container's child, so a screen pushed again meanwhile is kept.
  if (outgoing && !contains(outgoing) && outgoing->parentViewController() == container)
    outgoing->removeFromParentViewController();
}

void ZANUINavigationDefaultStateTransition::notifyControllerDelegateOfPushPopAnimated(bool animated) {
  if (skipsPushPopNotification_) return;
  auto container = navigationController();
  auto delegate = container ? container->delegate() : nullptr;
  // This flag, not isPush_, decides which screen is reported. A composite ending in a push names
  // the last pushed screen even when it animates as a pop.
  if (preCompositeWasPush_) {
    auto controller = nextState_ ? nextState_->initiatingViewController() : nullptr;
    if (!controller) return;
    if (nextState_->initiatingControllerWrapper()) nextState_->initiatingControllerWrapper()->controllerDidPush(animated);
    if (delegate) delegate->navigationControllerDidPushViewController(*container, controller, animated);
  } else {
    auto controller = currentState_ ? currentState_->initiatingViewController() : nullptr;
    if (!controller) return;
    if (currentState_->initiatingControllerWrapper()) currentState_->initiatingControllerWrapper()->controllerDidPop(animated);
    if (delegate) delegate->navigationControllerDidPopViewController(*container, controller, animated);
  }
}

void ZANUINavigationDefaultStateTransition::viewControllerWillAppear(const std::shared_ptr<ViewController>& controller,
                                                                    bool animated) {
  auto container = navigationController();
  if (auto delegate = container ? container->delegate() : nullptr; delegate && controller)
    delegate->navigationControllerWillShowViewController(*container, controller, animated);
}

void ZANUINavigationDefaultStateTransition::viewControllerDidAppear(const std::shared_ptr<ViewController>& controller,
                                                                   bool animated) {
  auto container = navigationController();
  if (auto delegate = container ? container->delegate() : nullptr; delegate && controller)
    delegate->navigationControllerDidShowViewController(*container, controller, animated);
}

void ZANUINavigationDefaultStateTransition::updateStatusBarStyleAnimated(bool animated) {
  (void)animated;  // the headless status bar changes its style at once
  // Only the incoming state's style is applied; with no next state nothing changes.
  if (nextState_) Interface::shared().setStatusBarStyle(nextState_->statusBarStyle());
}

void ZANUINavigationDefaultStateTransition::willTransitionFromState(const StatePointer& from, const StatePointer& to,
                                                                   bool animated) {
  auto fromHeader = from ? from->headerControllerWrapper() : nullptr;
  auto toHeader = to ? to->headerControllerWrapper() : nullptr;
  auto fromFooter = from ? from->footerControllerWrapper() : nullptr;
  auto toFooter = to ? to->footerControllerWrapper() : nullptr;
  const bool headerChange = fromHeader != toHeader;
  const bool footerChange = fromFooter != toFooter;
  // Calls are made only when the wrapper changes and its view is visible in that state;
  // disappearance is announced before appearance.
  if (headerChange && fromHeader && !from->isHeaderViewHidden()) fromHeader->headerViewWillDisappear(animated);
  if (footerChange && fromFooter && !from->isFooterViewHidden()) fromFooter->footerViewWillDisappear(animated);
  if (headerChange && toHeader && !to->isHeaderViewHidden()) toHeader->headerViewWillAppear(animated);
  if (footerChange && toFooter && !to->isFooterViewHidden()) toFooter->footerViewWillAppear(animated);
}

void ZANUINavigationDefaultStateTransition::didTransitionFromState(const StatePointer& from, const StatePointer& to,
                                                                  bool animated) {
  auto fromHeader = from ? from->headerControllerWrapper() : nullptr;
  auto toHeader = to ? to->headerControllerWrapper() : nullptr;
  auto fromFooter = from ? from->footerControllerWrapper() : nullptr;
  auto toFooter = to ? to->footerControllerWrapper() : nullptr;
  const bool headerChange = fromHeader != toHeader;
  const bool footerChange = fromFooter != toFooter;
  // On completion the order reverses: the new header and footer hear did-appear before the old
  // ones hear did-disappear.
  if (headerChange && toHeader && !to->isHeaderViewHidden()) toHeader->headerViewDidAppear(animated);
  if (footerChange && toFooter && !to->isFooterViewHidden()) toFooter->footerViewDidAppear(animated);
  if (headerChange && fromHeader && !from->isHeaderViewHidden()) fromHeader->headerViewDidDisappear(animated);
  if (footerChange && fromFooter && !from->isFooterViewHidden()) fromFooter->footerViewDidDisappear(animated);
}
