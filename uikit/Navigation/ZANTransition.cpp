// Running a navigation transition: its start, preparation, animation and end, and the interaction
// controller's calls.
#include "uikit/Navigation/ZANTransition.h"

#include "platform/ui/animation/transaction.h"
#include "platform/ui/animation/view_animation.h"
#include "uikit/Navigation/internal/ZANTransitionGeometry.h"

using platform::ui::ContextTransitioning;
using platform::ui::Point;
using platform::ui::Rect;
using platform::ui::Transaction;
using platform::ui::ViewAnimation;
using zan_transition_detail::convertCenter;

// Only the components and operation are taken. The field defaults leave wrapper views and
// percent-driven interaction on, and reparenting on completion off.
ZANTransition::ZANTransition(ZANTransitionComponents components, NavigationOperation operation)
    : components_(components), operation_(operation) {}

ZANTransition::~ZANTransition() = default;

// The context is ignored. 0.3f widened to double is 0.300000011920928955078125, not exactly 0.3.
double ZANTransition::transitionDuration(const ContextTransitioning*) const { return double(0.3f); }

// --- The interaction controller ----------------------------------------------------------------

double ZANTransition::duration() const {
  // With the base switched off, the length is the animator's own, which reads no context, so it
  // also holds before a run starts.
  if (usePercentDriven_) return PercentDrivenInteractiveTransition::duration();
  return transitionDuration(context_);
}

// With the base switched off, the controller reports fixed values: no progress, normal speed and
// an ease-in-ease-out curve.
double ZANTransition::percentComplete() const {
  return usePercentDriven_ ? PercentDrivenInteractiveTransition::percentComplete() : 0.0;
}

double ZANTransition::completionSpeed() const {
  return usePercentDriven_ ? PercentDrivenInteractiveTransition::completionSpeed() : 1.0;
}

platform::ui::TimingFunction ZANTransition::completionCurve() const {
  if (usePercentDriven_) return PercentDrivenInteractiveTransition::completionCurve();
  return platform::ui::TimingFunction::named(platform::ui::TimingFunction::Name::EaseInEaseOut);
}

// Update, cancel and finish are dropped when the base is switched off, so a gesture cannot scrub
// or end the run through this object.
void ZANTransition::updateInteractiveTransition(double percent) {
  if (usePercentDriven_) PercentDrivenInteractiveTransition::updateInteractiveTransition(percent);
}

void ZANTransition::cancelInteractiveTransition() {
  if (usePercentDriven_) PercentDrivenInteractiveTransition::cancelInteractiveTransition();
}

void ZANTransition::finishInteractiveTransition() {
  if (usePercentDriven_) PercentDrivenInteractiveTransition::finishInteractiveTransition();
}

void ZANTransition::startInteractiveTransition(ContextTransitioning& context) {
  setConveniencePropertiesFromContext(context);
  if (usePercentDriven_) {
    // The base runs animateTransition under its control.
    PercentDrivenInteractiveTransition::startInteractiveTransition(context);
  } else {
    // Without the base, the fields are set and the views prepared, but no animation is started
    // here.
    internalPrepareTransition();
  }
}

// --- Facts of the running transition ---------------------------------------------------------------

bool ZANTransition::isPresenting() const {
  // Push and pop never count as presenting or dismissing. Only an operation of None counts, with
  // the destination being presented or, below, the source being dismissed.
  return operation_ == NavigationOperation::None && destinationViewController_ &&
         destinationViewController_->isBeingPresented();
}

bool ZANTransition::isDismissing() const {
  return operation_ == NavigationOperation::None && sourceViewController_ && sourceViewController_->isBeingDismissed();
}

std::shared_ptr<ZANTransitioningViewState> ZANTransition::transitioningViewStateForKey(
    const ZANTransitioningViewKey& key) const {
  // Returns null for a key with no record, including after clearRunningFields empties the map.
  auto found = stateByKey_.find(key);
  return found == stateByKey_.end() ? nullptr : found->second;
}

Rect ZANTransition::Participant::bounds() const {
  // An unloaded screen reports an empty rect instead of having its view read.
  if (viewController) return viewController->isViewLoaded() ? viewController->view()->bounds() : Rect{};
  if (view) return view->bounds();
  return {};
}

ZANTransition::Participant ZANTransition::participant(const std::shared_ptr<ViewController>& viewController) const {
  // A missing object, or one that does not implement ZANTransitioning, gets a null protocol, which
  // every loop over participants checks before calling.
  return {dynamic_cast<ZANTransitioning*>(viewController.get()), viewController, nullptr};
}

ZANTransition::Participant ZANTransition::participant(const std::shared_ptr<View>& view) const {
  return {dynamic_cast<ZANTransitioning*>(view.get()), nullptr, view};
}

std::array<ZANTransition::Participant, 2> ZANTransition::sourceSides() const {
  // Missing sides are kept here as empty participants, unlike in transitioningObjects, which
  // leaves them out.
  return {participant(sourceViewController_), participant(sourceHeaderView_)};
}

std::array<ZANTransition::Participant, 2> ZANTransition::destinationSides() const {
  return {participant(destinationViewController_), participant(destinationHeaderView_)};
}

std::vector<ZANTransition::Participant> ZANTransition::transitioningObjects() const {
  std::vector<Participant> objects;
  if (sourceViewController_) objects.push_back(participant(sourceViewController_));
  if (sourceHeaderView_) objects.push_back(participant(sourceHeaderView_));
  if (destinationViewController_) objects.push_back(participant(destinationViewController_));
  if (destinationHeaderView_) objects.push_back(participant(destinationHeaderView_));
  return objects;
}

// --- Starting -----------------------------------------------------------------------------------------

void ZANTransition::setConveniencePropertiesFromContext(ContextTransitioning& context) {
  context_ = &context;
  sourceViewController_ = context.viewControllerForKey(platform::ui::kTransitionContextFromViewControllerKey);
  destinationViewController_ = context.viewControllerForKey(platform::ui::kTransitionContextToViewControllerKey);

  // The navigation controller is looked up from the destination first; the source is asked only
  // when that gives none.
  navigationController_ = ZANNavigationControllerUpcalls::of(destinationViewController_);
  if (!navigationController_) navigationController_ = ZANNavigationControllerUpcalls::of(sourceViewController_);

  const auto controllerStyle = navigationController_ ? navigationController_->navigationStyle() : nullptr;
  // Both styles start as the controller's, or null when there is no controller. A screen's own
  // non-null style then replaces it for that screen's side.
  sourceStyle_ = destinationStyle_ = controllerStyle;
  // A screen that answers no style (nullptr) takes the controller's.
  if (auto* screen = dynamic_cast<ZANNavigationStyleAnswering*>(destinationViewController_.get())) {
    if (auto style = screen->navigationStyle()) destinationStyle_ = std::move(style);
  }
  if (auto* screen = dynamic_cast<ZANNavigationStyleAnswering*>(sourceViewController_.get())) {
    if (auto style = screen->navigationStyle()) sourceStyle_ = std::move(style);
  }

  containerView_ = context.containerView();
  // The moving views are read only for the view component. The header views are read only for the
  // header component, and only when a navigation controller was found.
  if (isViewTransition()) {
    // The platform has presentation controllers: the context names the moving views.
    sourceView_ = context.viewForKey(platform::ui::kTransitionContextFromViewKey);
    destinationView_ = context.viewForKey(platform::ui::kTransitionContextToViewKey);
  }
  if (isHeaderTransition() && navigationController_) {
    if (sourceViewController_) sourceHeaderView_ = navigationController_->headerViewForViewController(sourceViewController_);
    if (destinationViewController_) {
      destinationHeaderView_ = navigationController_->headerViewForViewController(destinationViewController_);
    }
  }
}

// --- Preparing ----------------------------------------------------------------------------------------

void ZANTransition::internalPrepareTransition() {
  // Everything here runs without animation, so the moves below take effect at once. Participants
  // hear willBegin, the prepare hook lays out and wraps, and the states load. The copies then move
  // into the container, the subclass hook runs, and copies, originals and both sides are told the
  // flight begins.
  ViewAnimation::performWithoutAnimation([this] {
    for (const Participant& object : transitioningObjects()) {
      if (object.protocol) object.protocol->willBeginTransition(*this, destinationViewController_);
    }
    prepareTransition();
    loadTransitioningViewStates();

    // The copies leave wherever they were made and fly above both screens.
    for (const auto& state : states_) {
      const auto& copy = state->transitioningView;
      const auto originalSuperview = state->originalView->superview();
      // The copy's centre is read in the original's superview coordinates and converted to the
      // container's before the move, so the copy appears over the original. With no container
      // view, the copy is only taken out.
      const Point center = convertCenter(copy->center(), originalSuperview.get(), containerView_.get());
      copy->removeFromSuperview();
      if (containerView_) containerView_->addSubview(copy);
      copy->setCenter(center);
    }

    prepareTransitioningViews();

    for (const auto& state : states_) {
      if (auto* flying = dynamic_cast<ZANTransitioningView*>(state->transitioningView.get())) {
        flying->prepareTransition(*this);
      }
      if (auto* original = dynamic_cast<ZANTransitioningViewCopying*>(state->originalView.get())) {
        original->transitionDidStartForCopiedTransitioningView(*this, state->transitioningView);
      }
    }
    // Incoming sides hear of every added copy before outgoing sides hear of any removed original.
    const auto incoming = destinationSides();
    const auto outgoing = sourceSides();
    for (const auto& state : states_) {
      for (const Participant& side : incoming) {
        if (side.protocol) side.protocol->transitionWillAddTransitioningView(*this, state->transitioningView, state->key);
      }
    }
    for (const auto& state : states_) {
      for (const Participant& side : outgoing) {
        if (side.protocol) side.protocol->transitionWillRemoveTransitioningView(*this, state->originalView, state->key);
      }
    }
  });
}


// --- Running ------------------------------------------------------------------------------------------

void ZANTransition::animateTransition(ContextTransitioning& context) {
  setConveniencePropertiesFromContext(context);
  internalPrepareTransition();

  // The animation block runs the subclass's performTransition first, then moves the flying copies.
  auto animations = [this] {
    performTransition();
    runTransitioningViewTransition();
  };
  ContextTransitioning* running = &context;
  // The context is held by raw pointer. The run reports finished exactly when the context says it
  // was not cancelled.
  auto completion = [running] { running->completeTransition(!running->transitionWasCancelled()); };

  if (context.isAnimated()) {
    const double seconds = transitionDuration(&context);
    Transaction::begin();
    Transaction::setAnimationDuration(seconds);
    // Interactive runs use a linear curve, so scrubbed progress maps evenly onto time, and they
    // complete from the keyframe animation's completion. Other animated runs complete from the
    // transaction's completion block.
    if (context.isInteractive()) {
      Transaction::setAnimationTimingFunction(
          platform::ui::TimingFunction::named(platform::ui::TimingFunction::Name::Linear));
      ViewAnimation::animateKeyframes(seconds, 0, 0, animations, [completion](bool) { completion(); });
    } else {
      Transaction::setCompletionBlock(completion);
      ViewAnimation::animateKeyframes(seconds, 0, 0, animations);
    }
    Transaction::commit();
  } else {
    // Not animated: the same block runs at once and the context completes straight after.
    ViewAnimation::performWithoutAnimation(animations);
    completion();
  }
}

void ZANTransition::animationEnded(bool completed) {
  // With a steering controller set, this object's own end work is skipped and no field is cleared.
  // The call is passed on only when that controller is a ZANTransition, and is otherwise dropped.
  if (associatedInteractiveTransition_) {
    if (auto* steering = dynamic_cast<ZANTransition*>(associatedInteractiveTransition_.get())) {
      steering->animationEnded(completed);
    }
    return;
  }
  transitionDidComplete(completed);
  layOutDestinationHeader();  // as at the start

  for (const auto& state : states_) {
    const auto& copy = state->transitioningView;
    const auto& layout = state->destinationLayout;
    // A copy lands in its destination layout's superview only when there is one and the reparent
    // check agrees. Its centre is converted from the container so it does not jump, and every
    // other copy is removed.
    if (layout && layout->superview && shouldReparentTransitioningViewsWithState(*state)) {
      const Point center = convertCenter(copy->center(), containerView_.get(), layout->superview.get());
      layout->superview->addSubview(copy);
      copy->setCenter(center);
    } else {
      copy->removeFromSuperview();
    }
  }
  const auto outgoing = sourceSides();
  const auto incoming = destinationSides();
  // Unlike at the start, removal and addition are announced key by key: for each state, outgoing
  // sides first, then incoming sides.
  for (const auto& state : states_) {
    for (const Participant& side : outgoing) {
      if (side.protocol) side.protocol->transitionDidRemoveTransitioningView(*this, state->originalView, state->key);
    }
    for (const Participant& side : incoming) {
      if (side.protocol) side.protocol->transitionDidAddTransitioningView(*this, state->transitioningView, state->key);
    }
  }
  for (const auto& state : states_) {
    // Each copy and then its original are told of the end, the same pair that heard of the start.
    if (auto* flying = dynamic_cast<ZANTransitioningView*>(state->transitioningView.get())) {
      flying->transitionDidComplete(*this, completed);
    }
    if (auto* original = dynamic_cast<ZANTransitioningViewCopying*>(state->originalView.get())) {
      original->transitionDidCompleteForCopiedTransitioningView(*this, completed, state->transitioningView);
    }
  }
  // didEndTransition goes to the same participants as willBeginTransition.
  for (const Participant& object : transitioningObjects()) {
    if (object.protocol) object.protocol->didEndTransition(*this, destinationViewController_);
  }
  clearRunningFields();
}

void ZANTransition::clearRunningFields() {
  // Only per-run fields are reset. Components, operation, the switches, the steering controller
  // and the transition context remain.
  context_ = nullptr;
  navigationController_ = nullptr;
  sourceViewController_ = nullptr;
  destinationViewController_ = nullptr;
  sourceStyle_ = nullptr;
  destinationStyle_ = nullptr;
  containerView_ = nullptr;
  sourceView_ = nullptr;
  destinationView_ = nullptr;
  sourceHeaderView_ = nullptr;
  destinationHeaderView_ = nullptr;
  sourceWrapperView_ = nullptr;
  destinationWrapperView_ = nullptr;
  sourceWrapperHeaderView_ = nullptr;
  destinationWrapperHeaderView_ = nullptr;
  states_.clear();
  stateByKey_.clear();
}

