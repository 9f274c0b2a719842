// The interactive pop: a percent-driven pop that the screen-edge pan from the left edge (or a caller
// by hand) drives.
#include <cmath>

#include "platform/ui/controller/percent_driven_interactive_transition.h"
#include "platform/ui/gesture/screen_edge_pan_gesture_recognizer.h"
#include "platform/ui/navigation/navigation_controller.h"
#include "platform/ui/navigation/navigation_item.h"
#include "platform/ui/view/view.h"

namespace platform::ui {

// Lets the edge pan begin only when a pop may start.
class NavigationController::PopGestureDelegate final : public GestureRecognizerDelegate {
 public:
  explicit PopGestureDelegate(NavigationController& owner) : owner_(&owner) {}
  // Always gives a definite answer, never an empty optional. The pan begins only when
  // canBeginInteractivePop allows it, and never once owner_ is null.
  std::optional<bool> gestureRecognizerShouldBegin(GestureRecognizer&) override {
    return owner_ && owner_->canBeginInteractivePop();
  }
  NavigationController* owner_;
};

// Builds the recognizer on first request and returns the same one afterwards. The target captures
// a weak pointer, so the recognizer does not keep the controller alive; once the controller is
// gone, each callback returns at once.
const std::shared_ptr<ScreenEdgePanGestureRecognizer>& NavigationController::interactivePopGestureRecognizer() {
  if (popGesture_) return popGesture_;
  popGestureDelegate_ = std::make_shared<PopGestureDelegate>(*this);
  std::weak_ptr<ViewController> weak = sharedFromThis();
  popGesture_ = std::make_shared<ScreenEdgePanGestureRecognizer>();
  popGesture_->setEdges(kRectEdgeLeft);
  popGesture_->setDelegate(popGestureDelegate_);
  popGesture_->addTarget(nullptr, [weak](GestureRecognizer& recognizer) {
    auto self = std::static_pointer_cast<NavigationController>(weak.lock());
    if (!self) return;
    auto& pan = static_cast<PanGestureRecognizer&>(recognizer);
    auto view = pan.view();
    switch (pan.state()) {
      case GestureRecognizerState::Began:
        self->beginInteractivePop();
        break;
      case GestureRecognizerState::Changed: {
        // Progress is the rightward translation over the view's width, clamped below at zero. The
        // width is at least 1, so the division never divides by zero, and a NaN translation counts
        // as zero. Example: 96 points across a 320-wide view gives 0.3.
        double width = view ? std::max(view->bounds().width(), 1.0) : 1;
        double tx = pan.translationInView(view.get()).x;
        self->updateInteractivePop(std::isnan(tx) ? 0 : std::max(0.0, tx) / width);
        break;
      }
      case GestureRecognizerState::Ended:
        // Only the horizontal release velocity is passed on; endInteractivePop decides from it.
        self->endInteractivePop(pan.velocityInView(view.get()).x);
        break;
      case GestureRecognizerState::Cancelled:
      case GestureRecognizerState::Failed:
        self->cancelInteractivePop();
        break;
      default:
        break;
    }
  });
  return popGesture_;
}

// --- The interactive pop ------------------------------------------------------------------------

bool NavigationController::canBeginInteractivePop() const {
  // A pop needs something below the top, no transition waiting, running or already being driven,
  // and the controller fully appeared.
  if (stack_.size() < 2 || pending_ || running_ || interactivePop_ || appearanceState() != AppearanceState::Appeared)
    return false;
  auto& top = const_cast<ViewController&>(*stack_.back());
  // A top whose item hides its back button also refuses the pop.
  return !top.navigationItem()->hidesBackButton();
}

bool NavigationController::beginInteractivePop() {
  if (!canBeginInteractivePop()) return false;
  // The driver must exist before popViewController, because the transition that starts on the next
  // turn takes interactivePop_ as its interactor for an animated pop.
  interactivePop_ = std::make_shared<PercentDrivenInteractiveTransition>();
  popViewController(true);
  return true;
}

void NavigationController::updateInteractivePop(double fraction) {
  if (interactivePop_) interactivePop_->updateInteractiveTransition(fraction);
}

void NavigationController::endInteractivePop(double velocityX) {
  if (!interactivePop_) return;
  auto pop = interactivePop_;
  // A fast rightward release (velocity 300 or more) finishes, and a fast leftward one (-300 or
  // less) cancels. In between, the pop finishes from half way on. Example: velocity -50 at 40
  // percent cancels; velocity 0 at 60 percent finishes.
  bool finish = velocityX >= 300 || (velocityX > -300 && pop->percentComplete() >= 0.5);
  if (finish)
    pop->finishInteractiveTransition();
  else
    pop->cancelInteractiveTransition();
}

void NavigationController::cancelInteractivePop() {
  if (auto pop = interactivePop_) pop->cancelInteractiveTransition();
}

}  // namespace platform::ui
