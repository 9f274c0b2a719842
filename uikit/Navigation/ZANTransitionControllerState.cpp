// One screen's transition state: installing and removing its pop recognisers, and which of its
// gestures steers a transition.
#include "uikit/Navigation/ZANTransitionControllerState.h"

#include "platform/ui/view/view.h"
#include "uikit/Navigation/ZANNavigationController.h"

using platform::ui::ViewController;

ZANTransitionControllerState::ZANTransitionControllerState(std::shared_ptr<ViewController> viewController)
    : viewController_(std::move(viewController)) {}

ZANTransitionControllerState::~ZANTransitionControllerState() = default;

// The recognisers are removed while the screen is still held. removePopRecognizers asks the
// screen, through screen(), whether it removes them itself.
void ZANTransitionControllerState::tearDown() {
  removePopRecognizers();
  viewController_ = nullptr;
}

void ZANTransitionControllerState::didShowViewController(platform::ui::NavigationController& navigation,
                                                         const std::shared_ptr<ViewController>&, bool) {
  // With a single screen there is nothing to pop, so nothing is installed, though the transitions
  // below are still forgotten.
  if (navigation.viewControllers().size() > 1) {
    // kit is nullptr when the navigation controller is not a ZANNavigationController. Recognisers
    // the screen does not take are then left uninstalled.
    auto kit = std::dynamic_pointer_cast<ZANNavigationController>(navigation.sharedFromThis());
    addPopRecognizersFromTransition(currentTransition(), kit);
  }
  // currentTransition() has to be read before these are cleared. Clearing them leaves the next
  // transition to be recorded fresh.
  animatedTransition_ = nullptr;
  interactiveTransition_ = nullptr;
}

std::shared_ptr<ZANTransitionProtocol> ZANTransitionControllerState::currentTransition() const {
  // An interactive transition wins only when it is a kit transition. A non-kit one falls through
  // to the animator.
  if (auto interactive = std::dynamic_pointer_cast<ZANTransitionProtocol>(interactiveTransition_)) return interactive;
  return std::dynamic_pointer_cast<ZANTransitionProtocol>(animatedTransition_);
}

ZANTransitionGestures ZANTransitionControllerState::pushGesturesForTransition(ZANTransitionProtocol& transition) const {
  // A transition with no push gestures starts from an empty list. The screen's gestures are
  // appended after it, so the transition's own gestures are asked first.
  ZANTransitionGestures gestures = transition.interactivePushTransitionGestures().value_or(ZANTransitionGestures{});
  if (auto* own = screen()) {
    if (auto added = own->interactivePushTransitionGesturesForTransition(transition)) {
      gestures.insert(gestures.end(), added->begin(), added->end());
    }
  }
  return gestures;
}

ZANTransitionGestures ZANTransitionControllerState::allPopGestures() const {
  ZANTransitionGestures gestures = popGesturesFromTransitionObject_;
  gestures.insert(gestures.end(), popGesturesFromViewController_.begin(), popGesturesFromViewController_.end());
  return gestures;
}

std::shared_ptr<platform::ui::InteractiveTransitioning> ZANTransitionControllerState::interactionControllerForAnimationController(
    platform::ui::NavigationController&, const std::shared_ptr<AnimatedTransitioning>& animator) {
  auto transition = std::dynamic_pointer_cast<ZANTransitionProtocol>(animator);
  // Anything that is not a kit push uses the pop gestures, a non-kit animator included. The first
  // gesture that has begun answers even when it returns nullptr, and later gestures are not asked.
  const bool push = transition && transition->navigationOperation() == platform::ui::NavigationOperation::Push;
  const ZANTransitionGestures gestures = push ? pushGesturesForTransition(*transition) : allPopGestures();
  for (const auto& gesture : gestures) {
    if (gesture && gesture->shouldBeginInteractiveTransition()) {
      return gesture->interactionControllerForAnimationController(animator);
    }
  }
  return nullptr;
}

void ZANTransitionControllerState::addPopRecognizersFromTransition(
    const std::shared_ptr<ZANTransitionProtocol>& transition, const std::shared_ptr<ZANNavigationController>& navigation) {
  // Recognisers installed by an earlier did-show are removed first, so a repeat install does not
  // add them twice.
  if (!popGesturesFromTransitionObject_.empty()) removePopRecognizers();
  popGesturesFromTransitionObject_ = transition ? transition->interactivePopTransitionGestures().value_or(ZANTransitionGestures{})
                                                : ZANTransitionGestures{};
  for (const auto& gesture : popGesturesFromTransitionObject_) {
    if (!gesture) continue;
    auto recognizer = gesture->gestureRecognizer();
    if (!recognizer) continue;
    auto* own = screen();
    // A true answer means the screen installed the recogniser itself. Otherwise it goes on the
    // navigation controller's view, or nowhere when that controller is nullptr.
    if (own && own->addPopGestureRecognizer(recognizer, gesture)) continue;
    if (navigation) navigation->view()->addGestureRecognizer(recognizer);
  }
  // The screen's own gestures are only listed here, never installed. They are still told their
  // navigation controller below.
  popGesturesFromViewController_.clear();
  if (auto* own = screen(); own && transition) {
    popGesturesFromViewController_ = own->interactivePopTransitionGesturesForTransition(*transition).value_or(ZANTransitionGestures{});
  }
  // Every gesture from both lists is told its navigation controller, which may be nullptr.
  for (const auto& gesture : allPopGestures()) {
    if (gesture) gesture->setNavigationController(navigation);
  }
}

// This mirrors the install, and only for the transition's gestures. The screen gets the first
// chance to remove each one. Otherwise the recogniser loses its delegate and leaves whatever view
// holds it. Both lists stay as they are.
void ZANTransitionControllerState::removePopRecognizers() {
  for (const auto& gesture : popGesturesFromTransitionObject_) {
    if (!gesture) continue;
    auto recognizer = gesture->gestureRecognizer();
    if (!recognizer) continue;
    auto* own = screen();
    if (own && own->removePopGestureRecognizer(recognizer, gesture)) continue;
    recognizer->setDelegate({});
    if (auto view = recognizer->view()) view->removeGestureRecognizer(*recognizer);
  }
}
