// The small transition context with which the navigation controller runs a header animator beside
// the platform's own transition: two screens, a container, and the from screen's transition
// coordinator for the animated, interactive and cancelled flags (all false without one).
//
// Main thread only. The completion closure runs at most once.
#pragma once

#include <functional>
#include <memory>

#include "platform/ui/controller/transitioning.h"
#include "platform/ui/controller/view_controller.h"

class ZANTransitionContext : public platform::ui::ContextTransitioning {
 public:
  using ViewController = platform::ui::ViewController;
  using View = platform::ui::View;

  ZANTransitionContext(std::shared_ptr<ViewController> fromViewController, std::shared_ptr<ViewController> toViewController,
                       std::shared_ptr<View> containerView);

  const std::shared_ptr<ViewController>& fromViewController() const { return fromViewController_; }
  const std::shared_ptr<ViewController>& toViewController() const { return toViewController_; }
  std::shared_ptr<platform::ui::TransitionCoordinator> transitionCoordinator() const;
  void setAnimationCompletionBlock(std::function<void(bool)> block) { animationCompletionBlock_ = std::move(block); }

  std::shared_ptr<View> containerView() const override { return containerView_; }
  bool isAnimated() const override;
  bool isInteractive() const override;
  bool transitionWasCancelled() const override;
  platform::ui::ModalPresentationStyle presentationStyle() const override {
    return platform::ui::ModalPresentationStyle::Custom;
  }
  // The platform's transition drives the change; these do nothing.
  void updateInteractiveTransition(double) override {}
  void finishInteractiveTransition() override {}
  void cancelInteractiveTransition() override {}
  // Runs the completion closure, once.
  void completeTransition(bool didComplete) override;
  std::shared_ptr<ViewController> viewControllerForKey(std::string_view key) const override;
  std::shared_ptr<View> viewForKey(std::string_view key) const override;
  // The container's bounds for the from screen, else the zero rect.
  platform::ui::Rect initialFrameForViewController(const ViewController& controller) const override;
  // The container's bounds for the to screen, else the zero rect.
  platform::ui::Rect finalFrameForViewController(const ViewController& controller) const override;

 private:
  std::shared_ptr<ViewController> fromViewController_;
  std::shared_ptr<ViewController> toViewController_;
  std::shared_ptr<View> containerView_;
  std::function<void(bool)> animationCompletionBlock_;
};
