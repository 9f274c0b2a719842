// The kit's navigation controller: the platform's navigation stack with its bar hidden, where every
// screen gets a header of its own, held by one child controller per screen. Stack changes never
// overlap: a push, pop or replacement asked for while a transition runs is kept and run later, first
// in first out, one per finished transition; a cancelled transition drops what was kept. The
// controller is its own platform delegate and passes the calls on to an outside delegate held
// weakly. The status bar and the bar-hidden switch are answered by the top screen's child controller.
// Its transition controller picks the animators (the horizontal slide by default) and installs the
// edge pan that pops a screen interactively.
//
// Main thread only. Make it with make(); the queue holds the controller weakly, so a queue left when
// the controller goes is dropped without running.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "platform/ui/navigation/navigation_controller.h"
#include "uikit/Navigation/ZANNavigationChildController.h"
#include "uikit/Navigation/ZANNavigationControllerDelegate.h"
#include "uikit/Navigation/ZANTransitionController.h"
#include "uikit/Navigation/internal/ZANNavigationControllerUpcalls.h"

class ZANTransitionContext;

class ZANNavigationController : public platform::ui::NavigationController,
                                public ZANNavigationControllerDelegate,
                                public ZANNavigationControllerUpcalls {
 public:
  using ViewController = platform::ui::ViewController;
  using ViewControllers = std::vector<std::shared_ptr<ViewController>>;
  using NavigationOperation = platform::ui::NavigationOperation;

  // The root (nullptr for none) is pushed without animation. The style is copied, so the caller's
  // object is never changed; nullptr stands for the default style.
  static std::shared_ptr<ZANNavigationController> make(const std::shared_ptr<ViewController>& root,
                                                       const std::shared_ptr<ZANNavigationStyle>& style);
  // Use make(): the controller must be held by a shared pointer to be its own delegate.
  ZANNavigationController();
  ~ZANNavigationController() override;

  // --- Stack operations (queued while a transition runs; a queued pop answers nothing) ----------
  void pushViewController(const std::shared_ptr<ViewController>& controller, bool animated) override;
  std::shared_ptr<ViewController> popViewController(bool animated) override;
  ViewControllers popToViewController(const std::shared_ptr<ViewController>& controller, bool animated) override;
  ViewControllers popToRootViewController(bool animated) override;
  void setViewControllers(ViewControllers controllers, bool animated) override;
  // The same, with an object the transition can read (the gesture of an interactive pop).
  void pushViewController(const std::shared_ptr<ViewController>& controller, bool animated,
                          std::shared_ptr<void> operationContext);
  std::shared_ptr<ViewController> popViewController(bool animated, std::shared_ptr<void> operationContext);
  bool shouldQueueTransition() const { return transitioning_ || processingTransitionQueue_; }
  const std::shared_ptr<void>& operationContext() const { return operationContext_; }

  // --- Delegate: the controller itself; the outside one is held weakly --------------------------
  std::shared_ptr<platform::ui::NavigationControllerDelegate> delegate() const override;
  void setDelegate(const std::shared_ptr<platform::ui::NavigationControllerDelegate>& delegate) override;
  std::shared_ptr<platform::ui::NavigationControllerDelegate> externalDelegate() const { return externalDelegate_.lock(); }

  // --- Bar and status bar -----------------------------------------------------------------------
  bool isNavigationBarHidden() const override;
  // Hides or shows the top screen's header; the platform's bar stays hidden.
  void setNavigationBarHidden(bool hidden, bool animated = true) override;
  std::shared_ptr<ViewController> childViewControllerForStatusBarStyle() const override { return nullptr; }
  std::shared_ptr<ViewController> childViewControllerForStatusBarHidden() const override { return nullptr; }
  platform::ui::StatusBarStyle preferredStatusBarStyle() const override;
  bool prefersStatusBarHidden() const override;
  platform::ui::StatusBarAnimation preferredStatusBarUpdateAnimation() const override;
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  // The answers of the controller's own delegate questions below.
  platform::ui::InterfaceOrientationMask supportedInterfaceOrientations() const override;
  platform::ui::InterfaceOrientation preferredInterfaceOrientationForPresentation() const override;
  // With two or more screens, pops animated and answers true.
  bool accessibilityPerformEscape();

  // --- Child controllers ------------------------------------------------------------------------
  std::shared_ptr<ZANNavigationChildController> childControllerForViewController(
      const std::shared_ptr<ViewController>& viewController) const;
  std::shared_ptr<ZANNavigationChildController> currentChildController() const;
  const std::vector<std::shared_ptr<ZANNavigationChildController>>& childControllers() const { return childControllers_; }
  void setShouldAdjustHeaderForScrollViewChanges(bool adjust);
  // Takes the top screen's own style, when it answers one, and applies it.
  void setNeedsNavigationStyleUpdate();
  void setNeedsPrimaryScrollViewUpdate();
  void setNeedsSecondaryScrollViewsUpdate();
  // Gives the top screen's header the banner view the screen names, when it names one.
  void setNeedsBannerViewUpdate();

  // --- ZANNavigationControllerUpcalls -----------------------------------------------------------
  const std::shared_ptr<ZANTransitionController>& transitionController() const { return transitionController_; }
  void setTransitionController(std::shared_ptr<ZANTransitionController> controller) {
    transitionController_ = std::move(controller);
  }
  std::shared_ptr<ZANNavigationStyle> navigationStyle() const override { return navigationStyle_; }
  void setNavigationStyle(std::shared_ptr<ZANNavigationStyle> style) { navigationStyle_ = std::move(style); }
  // Screens that bring their own flexible header get thin child controllers (and, under an animator
  // that is not the kit's, no header animation). Starts as the process default.
  bool shouldSpecialCaseZANHeaderViewController() const { return shouldSpecialCaseZANHeaderViewController_; }
  void setShouldSpecialCaseZANHeaderViewController(bool specialCase) { shouldSpecialCaseZANHeaderViewController_ = specialCase; }
  std::shared_ptr<platform::ui::View> headerViewForViewController(const std::shared_ptr<ViewController>& viewController) override;
  void reparentHeaderForViewControllerIfNeeded(const std::shared_ptr<ViewController>& viewController) override;

  // --- platform::ui::NavigationControllerDelegate -----------------------------------------------
  void willShowViewController(platform::ui::NavigationController& navigation, const std::shared_ptr<ViewController>& shown,
                              bool animated) override;
  void didShowViewController(platform::ui::NavigationController& navigation, const std::shared_ptr<ViewController>& shown,
                             bool animated) override;
  std::shared_ptr<platform::ui::AnimatedTransitioning> animationControllerForOperation(
      platform::ui::NavigationController& navigation, NavigationOperation operation,
      const std::shared_ptr<ViewController>& from, const std::shared_ptr<ViewController>& to) override;
  // --- ZANNavigationControllerDelegate: the outside delegate's answers, else the transition ------
  // --- controller's (the orientations: else all four, else the key window's orientation) ---------
  std::shared_ptr<platform::ui::AnimatedTransitioning> animationControllerForOperation(
      platform::ui::NavigationController& navigation, NavigationOperation operation,
      const std::shared_ptr<void>& operationContext, const std::shared_ptr<ViewController>& from,
      const std::shared_ptr<ViewController>& to) override;
  std::shared_ptr<platform::ui::AnimatedTransitioning> headerAnimationControllerForOperation(
      platform::ui::NavigationController& navigation, NavigationOperation operation,
      const std::shared_ptr<void>& operationContext, const std::shared_ptr<ViewController>& from,
      const std::shared_ptr<ViewController>& to) override;
  // A kit animator steered by another object is told which (associatedInteractiveTransition).
  std::shared_ptr<platform::ui::InteractiveTransitioning> interactionControllerForAnimationController(
      platform::ui::NavigationController& navigation,
      const std::shared_ptr<platform::ui::AnimatedTransitioning>& animator) override;
  std::optional<platform::ui::InterfaceOrientationMask> navigationControllerSupportedInterfaceOrientations(
      platform::ui::NavigationController& navigation) override;
  std::optional<platform::ui::InterfaceOrientation> navigationControllerPreferredInterfaceOrientationForPresentation(
      platform::ui::NavigationController& navigation) override;

 private:
  using Closure = std::function<void()>;
  using ChildControllers = std::vector<std::shared_ptr<ZANNavigationChildController>>;

  std::shared_ptr<ZANNavigationChildController> makeChildController(const std::shared_ptr<ViewController>& viewController,
                                                                    std::size_t depth) const;
  // Keeps a stack call for later; the closure holds the controller weakly.
  void queueTransition(std::function<void(ZANNavigationController&)> call);
  void invokeNextTransitionIfNeeded();
  void executeDeferedAncillaryLogic();
  void transition(const std::shared_ptr<ViewController>& from, const std::shared_ptr<ViewController>& to,
                  NavigationOperation operation, bool animated);
  // The header step and completion of a transition that no coordinator runs.
  void runWithoutCoordinator(std::function<void()> headerStep,
                             const std::shared_ptr<platform::ui::AnimatedTransitioning>& headerAnimator,
                             const std::shared_ptr<ZANTransitionContext>& context,
                             const std::shared_ptr<ViewController>& to, bool animated);
  void completeTransition(const std::shared_ptr<platform::ui::AnimatedTransitioning>& headerAnimator,
                          const std::shared_ptr<ViewController>& to, bool animated, bool completed);
  std::shared_ptr<ZANNavigationController> self();

  std::weak_ptr<platform::ui::NavigationControllerDelegate> externalDelegate_;
  ChildControllers childControllers_;
  ChildControllers pushingChildControllers_;
  ChildControllers poppingChildControllers_;
  bool transitioning_ = false;
  bool transitioningWillShowCalled_ = false;
  bool transitioningDidShowCalled_ = false;
  std::shared_ptr<void> operationContext_;
  bool processingTransitionQueue_ = false;
  std::vector<Closure> transitionQueue_;
  Closure deferedAncillaryLogic_;
  std::shared_ptr<ZANNavigationStyle> navigationStyle_;
  std::shared_ptr<ZANTransitionController> transitionController_;
  bool shouldSpecialCaseZANHeaderViewController_;
  // The animator of the running transition is a ZANTransition.
  bool animatorIsZANTansition_ = false;
  // The animator chosen when an animated change was asked for, kept until the platform's transition
  // of that change asks for it on its turn of the run loop.
  struct ChosenAnimator {
    std::shared_ptr<ViewController> from, to;
    std::shared_ptr<platform::ui::AnimatedTransitioning> animator;
  };
  ChosenAnimator chosenAnimator_;
};

// NO unless `navigation` is the kit's controller; NO when the screen's style (else the controller's)
// has a status bar behaviour other than 0; NO for a form sheet presented on a tablet; else YES.
bool ZANNavigationCanIntegrateStatusBar(const std::shared_ptr<platform::ui::ViewController>& viewController,
                                        const std::shared_ptr<platform::ui::NavigationController>& navigation);
