// The presentation shim: relaying the transition to the kit's animator and calling the hooks of
// its presentation controller.
#include "uikit/Dialogs/Popover/ZANPresentationAnimationShim.h"

#include "platform/ui/controller/presentation_controller.h"
#include "platform/ui/view/view.h"

namespace {

// The platform's presentation controller for these presentations: it keeps the presenter's view
// and never moves the presented view, which the kit's animator places itself.
class FreePlacementPresentationController final : public platform::ui::PresentationController {
 public:
  using PresentationController::PresentationController;
  // Left empty, so layout passes of the container do nothing to the presented view.
  void containerViewDidLayoutSubviews() override {}
};

}  // namespace

std::shared_ptr<ZANPresentationAnimationShim> ZANPresentationAnimationShim::make(
    const std::shared_ptr<platform::ui::ViewController>& presented,
    const std::shared_ptr<ZANViewControllerAnimatedTransitioning>& animationController) {
  // The constructor is private because the delegate methods return shared_from_this, which needs
  // the shim owned by a shared_ptr.
  std::shared_ptr<ZANPresentationAnimationShim> shim(new ZANPresentationAnimationShim());
  // Held weakly: the presented controller owns the shim through its shim_ member.
  shim->presented_ = presented;
  shim->animator_ = animationController;
  if (presented) {
    // With the custom style, the platform asks the transitioning delegate for animators and a
    // presentation controller.
    presented->setModalPresentationStyle(platform::ui::ModalPresentationStyle::Custom);
    presented->setTransitioningDelegate(shim);
  }
  return shim;
}

std::shared_ptr<platform::ui::AnimatedTransitioning> ZANPresentationAnimationShim::animationControllerForPresented(
    const std::shared_ptr<platform::ui::ViewController>&, const std::shared_ptr<platform::ui::ViewController>&,
    const std::shared_ptr<platform::ui::ViewController>& source) {
  // Remembers the controller that started the presentation, for sourceViewController().
  source_ = source;
  // The shim is the animator for both directions, so its animateTransition can wrap the kit's
  // animator with the hooks.
  return shared_from_this();
}

std::shared_ptr<platform::ui::AnimatedTransitioning> ZANPresentationAnimationShim::animationControllerForDismissed(
    const std::shared_ptr<platform::ui::ViewController>&) {
  return shared_from_this();
}

std::shared_ptr<platform::ui::PresentationController> ZANPresentationAnimationShim::presentationControllerForPresented(
    const std::shared_ptr<platform::ui::ViewController>& presented,
    const std::shared_ptr<platform::ui::ViewController>& presenting, const std::shared_ptr<platform::ui::ViewController>&) {
  // A fresh presentation controller is made for each presentation.
  return std::make_shared<FreePlacementPresentationController>(presented, presenting);
}

double ZANPresentationAnimationShim::transitionDuration(const platform::ui::ContextTransitioning* context) const {
  auto animator = animator_.lock();
  // Zero once the animator is gone.
  return animator ? animator->transitionDuration(context) : 0;
}

std::shared_ptr<platform::ui::View> ZANPresentationAnimationShim::sourceViewForContext(
    platform::ui::ContextTransitioning& context) const {
  // The context's from-view comes first, else the from-controller's view.
  if (auto view = context.viewForKey(platform::ui::kTransitionContextFromViewKey)) return view;
  auto from = context.viewControllerForKey(platform::ui::kTransitionContextFromViewControllerKey);
  return from ? from->view() : nullptr;
}

void ZANPresentationAnimationShim::setupPresentationControllerWithContext(platform::ui::ContextTransitioning& context) {
  auto animator = animator_.lock();
  auto from = context.viewControllerForKey(platform::ui::kTransitionContextFromViewControllerKey);
  // The animator is asked on every transition. The popover controller answers nullptr.
  presentationController_ = animator ? animator->presentationControllerForPresentingViewController(from) : nullptr;
  if (presentationController_) presentationController_->setContainerView(context.containerView());
  const auto to = context.viewControllerForKey(platform::ui::kTransitionContextToViewControllerKey);
  // Presenting when the incoming controller is the one this shim was made for; otherwise the
  // transition is a dismissal.
  isPresenting_ = to && to == presented_.lock();
  presentingView_ = sourceViewForContext(context);
}

void ZANPresentationAnimationShim::animateTransition(platform::ui::ContextTransitioning& context) {
  // animationEnded resets presentationController_, so each new transition sets up again. When the
  // animator names none, setup also runs on every call.
  if (!presentationController_) setupPresentationControllerWithContext(context);
  if (presentationController_) {
    if (isPresenting_) presentationController_->presentationTransitionWillBegin();
    else presentationController_->dismissalTransitionWillBegin();
  }
  auto animator = animator_.lock();
  // With the animator gone, the transition completes at once so the platform is not left waiting.
  if (!animator) {
    context.completeTransition(true);
    return;
  }
  animator->animateTransition(context);
}

void ZANPresentationAnimationShim::animationEnded(bool transitionCompleted) {
  // The animator hears the end first; the presentation controller's did-end hooks follow.
  if (auto animator = animator_.lock()) animator->animationEnded(transitionCompleted);
  if (presentationController_) {
    if (isPresenting_) {
      presentationController_->presentationTransitionDidEnd(transitionCompleted);
      // The presenter's view is taken out of the hierarchy only when the presentation controller
      // asks for it.
      if (presentationController_->shouldRemovePresentersView() && presentingView_) {
        presentingView_->removeFromSuperview();
        presentingView_.reset();
      }
    } else {
      presentationController_->dismissalTransitionDidEnd(transitionCompleted);
    }
  }
  // The shim is cleared so the next transition starts again from setup.
  isPresenting_ = false;
  presentationController_.reset();
}
