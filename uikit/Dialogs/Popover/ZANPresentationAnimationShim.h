// Stands between the platform's custom modal presentation and an animator of the kit: the shim is
// the presented controller's transitioning delegate, hands the platform itself as the animator for
// presentation and dismissal, relays the duration and the animation to the kit's animator, and
// around that work calls the will-begin and did-end hooks of a presentation controller the
// animator supplies (set up afresh for every transition). It also gives the platform a
// presentation controller that leaves the presented view wherever the animator put it.
//
// Main thread only. Made with make(); the owner of the shim holds it (the platform holds a
// transitioning delegate weakly); the shim holds the presented controller and the animator weakly.
#pragma once

#include <memory>

#include "platform/ui/controller/transitioning.h"
#include "platform/ui/controller/view_controller.h"
#include "uikit/Dialogs/Popover/ZANPresentationController.h"

// An animator that may name the presentation controller whose hooks the shim calls.
class ZANViewControllerAnimatedTransitioning : public platform::ui::AnimatedTransitioning {
 public:
  // nullptr for none.
  virtual std::shared_ptr<ZANPresentationController> presentationControllerForPresentingViewController(
      const std::shared_ptr<platform::ui::ViewController>& presenting) = 0;
};

class ZANPresentationAnimationShim : public platform::ui::AnimatedTransitioning,
                                     public platform::ui::TransitioningDelegate,
                                     public std::enable_shared_from_this<ZANPresentationAnimationShim> {
 public:
  // Makes the presented controller's presentation custom, with the shim as its transitioning delegate.
  static std::shared_ptr<ZANPresentationAnimationShim> make(
      const std::shared_ptr<platform::ui::ViewController>& presented,
      const std::shared_ptr<ZANViewControllerAnimatedTransitioning>& animationController);

  std::shared_ptr<platform::ui::ViewController> presentedViewController() const { return presented_.lock(); }
  std::shared_ptr<ZANViewControllerAnimatedTransitioning> animationController() const { return animator_.lock(); }
  const std::shared_ptr<ZANPresentationController>& presentationController() const { return presentationController_; }
  const std::shared_ptr<platform::ui::ViewController>& sourceViewController() const { return source_; }
  bool isPresenting() const { return isPresenting_; }
  const std::shared_ptr<platform::ui::View>& presentingView() const { return presentingView_; }

  // --- Transitioning delegate ---------------------------------------------------------------------
  std::shared_ptr<platform::ui::AnimatedTransitioning> animationControllerForPresented(
      const std::shared_ptr<platform::ui::ViewController>& presented,
      const std::shared_ptr<platform::ui::ViewController>& presenting,
      const std::shared_ptr<platform::ui::ViewController>& source) override;
  std::shared_ptr<platform::ui::AnimatedTransitioning> animationControllerForDismissed(
      const std::shared_ptr<platform::ui::ViewController>& dismissed) override;
  std::shared_ptr<platform::ui::PresentationController> presentationControllerForPresented(
      const std::shared_ptr<platform::ui::ViewController>& presented,
      const std::shared_ptr<platform::ui::ViewController>& presenting,
      const std::shared_ptr<platform::ui::ViewController>& source) override;

  // --- Animated transitioning ---------------------------------------------------------------------
  double transitionDuration(const platform::ui::ContextTransitioning* context) const override;
  void animateTransition(platform::ui::ContextTransitioning& context) override;
  void animationEnded(bool transitionCompleted) override;

  void setupPresentationControllerWithContext(platform::ui::ContextTransitioning& context);
  // The context's from-view, else the from-controller's view.
  std::shared_ptr<platform::ui::View> sourceViewForContext(platform::ui::ContextTransitioning& context) const;

 private:
  ZANPresentationAnimationShim() = default;

  std::weak_ptr<platform::ui::ViewController> presented_;
  std::weak_ptr<ZANViewControllerAnimatedTransitioning> animator_;
  std::shared_ptr<ZANPresentationController> presentationController_;
  std::shared_ptr<platform::ui::ViewController> source_;
  bool isPresenting_ = false;
  std::shared_ptr<platform::ui::View> presentingView_;
};
