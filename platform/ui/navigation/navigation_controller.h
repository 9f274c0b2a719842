// The navigation controller: a stack of view controllers of which the top one shows, under a
// navigation bar with the top's navigation item; push, pop, pop-to, pop-to-root and replacing the
// stack, each with or without animation; a delegate that hears of each screen shown and may supply
// the animator and the interaction controller of a change; and the interactive pop, driven by the
// screen-edge pan or by hand.
//
// Main thread only. The controller owns the controllers on its stack (they are its children) and its
// bar; the delegate is held weakly.
//
// Stack changes take effect at once (viewControllers(), topViewController()), and the change on
// screen runs on the next turn of the main run loop, so that a caller can reach the transition's
// coordinator (transitionCoordinator()) right after the call and animate alongside it. Changes made
// while one runs are shown by a further transition when it ends. While the controller is not on
// screen the stack changes without transitions. Order of the calls of a push of B over A:
// B.viewDidLoad (first use), the delegate's willShow, A.viewWillDisappear, B.viewWillAppear, the
// animation, A.viewDidDisappear, B.viewDidAppear, the delegate's didShow; a pop likewise. A cancelled
// interactive pop restores the stack and undoes the appearance calls; the delegate hears no didShow.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "platform/ui/controller/view_controller.h"

namespace platform::ui {

class NavigationBar;
class NavigationController;
class PercentDrivenInteractiveTransition;
class ScreenEdgePanGestureRecognizer;

// Numbered as the platform numbers them.
enum class NavigationOperation { None = 0, Push = 1, Pop = 2 };

class NavigationControllerDelegate {
 public:
  virtual ~NavigationControllerDelegate() = default;
  virtual void willShowViewController(NavigationController& navigation, const std::shared_ptr<ViewController>& shown,
                                      bool animated) {
    (void)navigation, (void)shown, (void)animated;
  }
  virtual void didShowViewController(NavigationController& navigation, const std::shared_ptr<ViewController>& shown,
                                     bool animated) {
    (void)navigation, (void)shown, (void)animated;
  }
  // An animated change's animator; nullptr leaves the system's slide.
  virtual std::shared_ptr<AnimatedTransitioning> animationControllerForOperation(
      NavigationController& navigation, NavigationOperation operation, const std::shared_ptr<ViewController>& from,
      const std::shared_ptr<ViewController>& to) {
    (void)navigation, (void)operation, (void)from, (void)to;
    return nullptr;
  }
  // Asked for animators the delegate supplied: the object that drives the change, or nullptr.
  virtual std::shared_ptr<InteractiveTransitioning> interactionControllerForAnimationController(
      NavigationController& navigation, const std::shared_ptr<AnimatedTransitioning>& animator) {
    (void)navigation, (void)animator;
    return nullptr;
  }
};

class NavigationController : public ViewController {
 public:
  NavigationController();
  // Made with a root controller (nullptr: an empty stack).
  static std::shared_ptr<NavigationController> withRoot(const std::shared_ptr<ViewController>& root);
  ~NavigationController() override;

  const std::vector<std::shared_ptr<ViewController>>& viewControllers() const { return stack_; }
  std::shared_ptr<ViewController> topViewController() const { return stack_.empty() ? nullptr : stack_.back(); }
  // The top controller, or what it presents modally.
  std::shared_ptr<ViewController> visibleViewController() const;

  // Pushing a controller that is on the stack already, or has another parent, is a programming error.
  virtual void pushViewController(const std::shared_ptr<ViewController>& controller, bool animated);
  // The controller taken off; nullptr when the stack holds one controller or none.
  virtual std::shared_ptr<ViewController> popViewController(bool animated);
  // The controllers taken off above `controller`; none when it is not on the stack.
  virtual std::vector<std::shared_ptr<ViewController>> popToViewController(const std::shared_ptr<ViewController>& controller,
                                                                           bool animated);
  virtual std::vector<std::shared_ptr<ViewController>> popToRootViewController(bool animated);
  // Replaces the stack: a push when the new top is new, a pop when it was on the stack, no visible
  // change when it is the top already. Null entries and repeats are dropped; a controller that has
  // another parent is a programming error.
  virtual void setViewControllers(std::vector<std::shared_ptr<ViewController>> controllers, bool animated);

  virtual std::shared_ptr<NavigationControllerDelegate> delegate() const { return delegate_.lock(); }
  virtual void setDelegate(const std::shared_ptr<NavigationControllerDelegate>& delegate) { delegate_ = delegate; }

  const std::shared_ptr<NavigationBar>& navigationBar();
  virtual bool isNavigationBarHidden() const { return barHidden_; }
  virtual void setNavigationBarHidden(bool hidden, bool animated = false);

  // --- The interactive pop ---------------------------------------------------------------------
  // The pan from the screen's left edge that drives an interactive pop; on the controller's view,
  // allowed to begin only when canBeginInteractivePop().
  const std::shared_ptr<ScreenEdgePanGestureRecognizer>& interactivePopGestureRecognizer();
  // Whether an interactive pop may start now: two or more controllers, the top's item shows its back
  // button, no transition running, and the controller on screen.
  bool canBeginInteractivePop() const;
  // Starts a pop that follows updateInteractivePop until endInteractivePop; false when it may not.
  bool beginInteractivePop();
  // The fraction of the screen's width the finger has moved.
  void updateInteractivePop(double fraction);
  // Finishes the pop when the finger moves on fast (velocity in points per second, positive towards
  // the trailing edge) or has passed half way without moving back fast; cancels it otherwise.
  void endInteractivePop(double velocityX);
  // Cancels an interactive pop (a gesture cancelled or failed).
  void cancelInteractivePop();
  bool isInteractivePopRunning() const { return static_cast<bool>(interactivePop_); }

  // --- ViewController ----------------------------------------------------------------------------
  void loadView() override;
  void viewWillLayoutSubviews() override;
  void viewWillAppear(bool animated) override;
  void viewDidAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;
  void viewDidDisappear(bool animated) override;
  bool shouldAutomaticallyForwardAppearanceMethods() const override { return false; }
  std::shared_ptr<ViewController> childViewControllerForStatusBarStyle() const override { return topViewController(); }
  std::shared_ptr<ViewController> childViewControllerForStatusBarHidden() const override { return topViewController(); }

 private:
  class PopGestureDelegate;

  void requestTransition(bool animated, NavigationOperation operation);
  void startTransition();
  void settleWithoutTransition();
  void completeWaitingTransition();
  void finishTransition(bool completed, const std::shared_ptr<ViewController>& from,
                        const std::shared_ptr<ViewController>& to, bool animated);
  void commitMembership();
  void installShownView();
  Rect contentFrame(const ViewController& controller) const;
  void layoutBar();
  void refreshBarItems();

  std::vector<std::shared_ptr<ViewController>> stack_;
  // The stack as shown on screen (what a cancelled transition returns to).
  std::vector<std::shared_ptr<ViewController>> shownStack_;
  std::shared_ptr<ViewController> shown_;
  std::weak_ptr<NavigationControllerDelegate> delegate_;
  std::shared_ptr<NavigationBar> bar_;
  std::shared_ptr<View> containerView_;
  bool barHidden_ = false;

  // The transition waiting for its turn of the run loop, and the one running.
  std::shared_ptr<detail::TransitionRun> pending_;
  std::shared_ptr<detail::TransitionRun> running_;
  bool pendingAnimated_ = false;
  std::shared_ptr<PercentDrivenInteractiveTransition> interactivePop_;
  std::shared_ptr<ScreenEdgePanGestureRecognizer> popGesture_;
  std::shared_ptr<PopGestureDelegate> popGestureDelegate_;
};

}  // namespace platform::ui
