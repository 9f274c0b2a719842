// Running a navigation transition: its start, preparation, animation and end, the wrappers and the
// keyed transitioning views.
#include "uikit/Navigation/ZANTransition.h"

#include <set>

#include "fetcher/NFKLogger.h"
#include "platform/base/assert.h"
#include "platform/ui/animation/transaction.h"
#include "platform/ui/animation/view_animation.h"
#include "uikit/Navigation/ZANNavigationSwitches.h"

using platform::ui::ContextTransitioning;
using platform::ui::Point;
using platform::ui::Rect;
using platform::ui::Transaction;
using platform::ui::ViewAnimation;

namespace {

// A centre in `from`'s coordinates as `to` sees it; as it stands when either view is missing.
Point convertCenter(Point center, const platform::ui::View* from, const platform::ui::View* to) {
  return from && to ? from->convertPoint(center, to) : center;
}

Point middleOf(Rect bounds) { return {bounds.origin.x + bounds.size.width / 2, bounds.origin.y + bounds.size.height / 2}; }

}  // namespace

ZANTransition::ZANTransition(ZANTransitionComponents components, NavigationOperation operation)
    : components_(components), operation_(operation) {}

ZANTransition::~ZANTransition() = default;

double ZANTransition::transitionDuration(const ContextTransitioning*) const { return double(0.3f); }

// --- The interaction controller ----------------------------------------------------------------

double ZANTransition::duration() const {
  if (usePercentDriven_) return PercentDrivenInteractiveTransition::duration();
  return transitionDuration(context_);
}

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
    internalPrepareTransition();
  }
}

// --- Facts of the running transition ---------------------------------------------------------------

bool ZANTransition::isPresenting() const {
  return operation_ == NavigationOperation::None && destinationViewController_ &&
         destinationViewController_->isBeingPresented();
}

bool ZANTransition::isDismissing() const {
  return operation_ == NavigationOperation::None && sourceViewController_ && sourceViewController_->isBeingDismissed();
}

std::shared_ptr<ZANTransitioningViewState> ZANTransition::transitioningViewStateForKey(
    const ZANTransitioningViewKey& key) const {
  auto found = stateByKey_.find(key);
  return found == stateByKey_.end() ? nullptr : found->second;
}

Rect ZANTransition::Participant::bounds() const {
  if (viewController) return viewController->isViewLoaded() ? viewController->view()->bounds() : Rect{};
  if (view) return view->bounds();
  return {};
}

ZANTransition::Participant ZANTransition::participant(const std::shared_ptr<ViewController>& viewController) const {
  return {dynamic_cast<ZANTransitioning*>(viewController.get()), viewController, nullptr};
}

ZANTransition::Participant ZANTransition::participant(const std::shared_ptr<View>& view) const {
  return {dynamic_cast<ZANTransitioning*>(view.get()), nullptr, view};
}

std::array<ZANTransition::Participant, 2> ZANTransition::sourceSides() const {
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

  navigationController_ = ZANNavigationControllerUpcalls::of(destinationViewController_);
  if (!navigationController_) navigationController_ = ZANNavigationControllerUpcalls::of(sourceViewController_);

  const auto controllerStyle = navigationController_ ? navigationController_->navigationStyle() : nullptr;
  sourceStyle_ = destinationStyle_ = controllerStyle;
  if (auto* screen = dynamic_cast<ZANNavigationStyleAnswering*>(destinationViewController_.get())) {
    destinationStyle_ = screen->navigationStyle();
  }
  if (auto* screen = dynamic_cast<ZANNavigationStyleAnswering*>(sourceViewController_.get())) {
    sourceStyle_ = screen->navigationStyle();
  }

  containerView_ = context.containerView();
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

void ZANTransition::layOutDestinationView() {
  if (isViewTransition() && destinationView_ && destinationViewController_ && context_) {
    Rect frame = context_->finalFrameForViewController(*destinationViewController_);
    if (frame.isEmpty() && containerView_) frame = containerView_->bounds();
    destinationView_->setFrame(frame);
    destinationView_->setNeedsLayout();
    destinationView_->layoutIfNeeded();
  }
}

void ZANTransition::layOutDestinationHeader() {
  if (isHeaderTransition() && destinationHeaderView_) {
    Rect bounds = destinationHeaderView_->bounds();
    if (containerView_) bounds.size.width = containerView_->bounds().size.width;
    if (destinationHeaderView_->bounds().isEmpty() && destinationStyle_) {
      bounds.size.height = destinationStyle_->computedHeaderMaximumHeight();
    }
    destinationHeaderView_->setBounds(bounds);
    destinationHeaderView_->setCenter(middleOf(bounds));
    destinationHeaderView_->setNeedsLayout();
    destinationHeaderView_->layoutIfNeeded();
  }
}

void ZANTransition::prepareTransition() {
  layOutDestinationView();
  layOutDestinationHeader();
  if (containerView_) {
    if (isViewTransition() && destinationView_) containerView_->addSubview(destinationView_);
    if (isHeaderTransition() && destinationHeaderView_) containerView_->addSubview(destinationHeaderView_);
  }
  if (useWrapperViews_) wrapViews();
}

// --- Wrappers -----------------------------------------------------------------------------------------

bool ZANTransition::wrapsViews() const {
  // A deferred non-animated transition leaves the views where they are.
  return !(ZANNavigationDefersTransitionLogic() && context_ && !context_->isAnimated());
}

std::shared_ptr<platform::ui::View> ZANTransition::wrap(const std::shared_ptr<View>& view) {
  if (!view || !containerView_) return nullptr;
  auto wrapper = std::make_shared<View>();
  wrapper->setBounds(view->bounds());
  wrapper->setCenter(view->center());
  containerView_->addSubview(wrapper);
  wrapper->addSubview(view);
  view->setCenter(middleOf(view->bounds()));
  return wrapper;
}

void ZANTransition::unwrap(const std::shared_ptr<View>& view, const std::shared_ptr<View>& wrapper) {
  if (!view || !wrapper) return;
  view->setBounds(wrapper->bounds());
  view->setCenter(wrapper->center());
  if (view->superview() == wrapper && containerView_) containerView_->insertSubviewAbove(view, wrapper.get());
  wrapper->removeFromSuperview();
}

void ZANTransition::wrapViews() {
  if (!wrapsViews()) return;
  if (isViewTransition()) {
    sourceWrapperView_ = wrap(sourceView_);
    destinationWrapperView_ = wrap(destinationView_);
  }
  if (isHeaderTransition()) {
    sourceWrapperHeaderView_ = wrap(sourceHeaderView_);
    destinationWrapperHeaderView_ = wrap(destinationHeaderView_);
  }
}

void ZANTransition::unwrapViews() {
  if (!wrapsViews()) return;
  if (isViewTransition()) {
    unwrap(sourceView_, sourceWrapperView_);
    unwrap(destinationView_, destinationWrapperView_);
    sourceWrapperView_ = nullptr;
    destinationWrapperView_ = nullptr;
  }
  if (isHeaderTransition()) {
    if (navigationController_) {
      if (sourceViewController_) navigationController_->reparentHeaderForViewControllerIfNeeded(sourceViewController_);
      if (destinationViewController_) {
        navigationController_->reparentHeaderForViewControllerIfNeeded(destinationViewController_);
      }
    }
    unwrap(sourceHeaderView_, sourceWrapperHeaderView_);
    unwrap(destinationHeaderView_, destinationWrapperHeaderView_);
    sourceWrapperHeaderView_ = nullptr;
    destinationWrapperHeaderView_ = nullptr;
  }
}

void ZANTransition::transitionDidComplete(bool completed) {
  if (useWrapperViews_) unwrapViews();
  const auto& leaving = completed ? sourceView_ : destinationView_;
  const auto& leavingHeader = completed ? sourceHeaderView_ : destinationHeaderView_;
  if (isViewTransition() && leaving) leaving->removeFromSuperview();
  if (isHeaderTransition() && leavingHeader) leavingHeader->removeFromSuperview();
}

// --- Transitioning views ------------------------------------------------------------------------------

ZANTransitioningViewKeys ZANTransition::filterViewKeys(ZANTransitioningViewKeys keys) const {
  std::erase_if(keys, [this](const ZANTransitioningViewKey& key) { return shouldFilterTransitioningViewKey(key); });
  return keys;
}

std::shared_ptr<platform::ui::View> ZANTransition::copyOfOutgoingView(const std::shared_ptr<View>& view,
                                                                      const ZANTransitioningViewKey& key) {
  auto* copying = dynamic_cast<ZANTransitioningViewCopying*>(view.get());
  std::shared_ptr<View> copy = copying ? copying->transitioningCopy() : nullptr;
  if (!copy) {
    // A programming error of the outgoing side; a release build flies nothing for the key.
#ifndef NDEBUG
    platform::assertionFailed({__func__, __FILE__, __LINE__},
                              "the outgoing view for key \"" + key + "\" cannot make its transitioningCopy");
#else
    NFKLogger::sharedLogger()->logFuncError(__func__, "The outgoing view for key %@ has no transitioning copy", key);
#endif
  }
  return copy;
}

void ZANTransition::loadTransitioningViewStates() {
  states_.clear();
  stateByKey_.clear();
  std::vector<Participant> outgoing;
  std::vector<Participant> incoming;
  std::map<ZANTransitioningViewKey, Participant> outgoingByKey;
  std::map<ZANTransitioningViewKey, Participant> incomingByKey;
  ZANTransitioningViewKeys incomingKeys;

  for (const Participant& object : sourceSides()) {
    if (!object.protocol) continue;
    if (auto keys = object.protocol->outgoingTransitioningViewKeysForTransition(*this)) {
      outgoing.push_back(object);
      for (const auto& key : *keys) outgoingByKey.insert_or_assign(key, object);
    }
  }
  for (const Participant& object : destinationSides()) {
    if (!object.protocol) continue;
    if (auto keys = object.protocol->incomingTransitioningViewKeysForTransition(*this)) {
      incoming.push_back(object);
      for (const auto& key : *keys) {
        incomingByKey.insert_or_assign(key, object);
        incomingKeys.push_back(key);
      }
    }
  }
  if (outgoing.empty() || incoming.empty()) return;

  ZANTransitioningViewKeys both;
  for (const auto& [key, object] : incomingByKey) {
    if (outgoingByKey.count(key)) both.push_back(key);
  }
  const ZANTransitioningViewKeys matchedList = filterViewKeys(std::move(both));
  const std::set<ZANTransitioningViewKey> matched(matchedList.begin(), matchedList.end());
  if (matched.empty()) return;

  for (const auto& key : incomingKeys) {
    if (!matched.count(key)) continue;
    const Participant& from = outgoingByKey.at(key);
    const Participant& to = incomingByKey.at(key);
    const Rect containerBounds = to.bounds();
    auto original = from.protocol->outgoingTransitioningViewForKey(key, *this);
    if (!original) continue;
    auto copy = copyOfOutgoingView(original, key);
    if (!copy) continue;
    auto state = std::make_shared<ZANTransitioningViewState>();
    state->key = key;
    state->originalView = std::move(original);
    state->transitioningView = copy;
    state->destinationLayout = to.protocol->incomingTransitioningViewLayoutForKey(key, *this, copy, containerBounds);
    states_.push_back(state);
    stateByKey_.insert_or_assign(key, state);
  }
}

void ZANTransition::transitioningView(View& view, const ZANTransitioningViewState& state, Point containerCenter,
                                      Rect containerBounds) {
  (void)state;
  view.setCenter(containerCenter);
  view.setBounds(containerBounds);
}

void ZANTransition::runTransitioningViewTransition() {
  for (const auto& state : states_) {
    const auto& layout = state->destinationLayout;
    if (!layout) continue;  // the incoming side named no landing place: the copy stays
    const Point center = convertCenter(layout->center, layout->superview.get(), containerView_.get());
    transitioningView(*state->transitioningView, *state, center, layout->bounds);
  }
  for (const auto& state : states_) {
    if (auto* flying = dynamic_cast<ZANTransitioningView*>(state->transitioningView.get())) {
      flying->performTransition(*this);
    }
  }
}

bool ZANTransition::shouldReparentTransitioningViewsWithState(const ZANTransitioningViewState& state) {
  if (reparentOnCompletion_) return true;
  for (const Participant& side : destinationSides()) {
    if (!side.protocol) continue;
    if (auto answer = side.protocol->transitionShouldReparentTransitioningView(*this, state.transitioningView, state.key)) {
      return *answer;
    }
  }
  return false;
}

// --- Running ------------------------------------------------------------------------------------------

void ZANTransition::animateTransition(ContextTransitioning& context) {
  setConveniencePropertiesFromContext(context);
  internalPrepareTransition();

  auto animations = [this] {
    performTransition();
    runTransitioningViewTransition();
  };
  ContextTransitioning* running = &context;
  auto completion = [running] { running->completeTransition(!running->transitionWasCancelled()); };

  if (context.isAnimated()) {
    const double seconds = transitionDuration(&context);
    Transaction::begin();
    Transaction::setAnimationDuration(seconds);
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
    ViewAnimation::performWithoutAnimation(animations);
    completion();
  }
}

void ZANTransition::animationEnded(bool completed) {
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
  for (const auto& state : states_) {
    for (const Participant& side : outgoing) {
      if (side.protocol) side.protocol->transitionDidRemoveTransitioningView(*this, state->originalView, state->key);
    }
    for (const Participant& side : incoming) {
      if (side.protocol) side.protocol->transitionDidAddTransitioningView(*this, state->transitioningView, state->key);
    }
  }
  for (const auto& state : states_) {
    if (auto* flying = dynamic_cast<ZANTransitioningView*>(state->transitioningView.get())) {
      flying->transitionDidComplete(*this, completed);
    }
    if (auto* original = dynamic_cast<ZANTransitioningViewCopying*>(state->originalView.get())) {
      original->transitionDidCompleteForCopiedTransitioningView(*this, completed, state->transitioningView);
    }
  }
  for (const Participant& object : transitioningObjects()) {
    if (object.protocol) object.protocol->didEndTransition(*this, destinationViewController_);
  }
  clearRunningFields();
}

void ZANTransition::clearRunningFields() {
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
