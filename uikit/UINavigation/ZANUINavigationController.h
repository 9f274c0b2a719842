// The older, state-based navigation container: a plain view controller that contains its pushed
// view controllers itself, wraps each (ZANUIViewControllerWrapper), describes each screen by a
// navigation state derived from a copy of the top one, and moves between states by transitions,
// one at a time (a transition asked for while one runs is chained behind it). Several stack
// changes inside one composite transition show as a single transition. Each screen gets the kit's
// default header bar on first demand, with a back button when more than one screen is on the stack.
// The kit's screens find it above them through zan_navigationController (ZANUINavigation.h).
//
// Main thread only. The container holds its wrappers, states and the running transition strongly
// and its delegate weakly; make it with make(), which also starts following the status bar.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/base/notification_center.h"
#include "platform/ui/controller/view_controller.h"
#include "platform/ui/navigation/bar_button_item.h"
#include "uikit/UINavigation/ZANUINavigationState.h"
#include "uikit/UINavigation/ZANUINavigationStateTransition.h"

class ZANUINavigationController;

// The back button item's tag and accessibility identifier.
inline constexpr int ZANUINavigationControllerBackButtonTag = 1000;
inline constexpr const char* kZANUINavigationBackButtonAutomationIdentifier = "ZANUINavigationBackButtonAutomationIdentifier";

// The container's outside delegate. Every operation is optional: the defaults do nothing.
class ZANUINavigationControllerDelegate {
 public:
  using ViewControllerPointer = std::shared_ptr<platform::ui::ViewController>;
  virtual ~ZANUINavigationControllerDelegate() = default;
  virtual void navigationControllerPrepareViewController(ZANUINavigationController&, const ViewControllerPointer&, bool) {}
  virtual void navigationControllerWillPushViewController(ZANUINavigationController&, const ViewControllerPointer&, bool) {}
  virtual void navigationControllerWillPopViewController(ZANUINavigationController&, const ViewControllerPointer&, bool) {}
  virtual void navigationControllerDidPopViewController(ZANUINavigationController&, const ViewControllerPointer&, bool) {}
  virtual void navigationControllerDidPopToRootViewControllerAnimated(ZANUINavigationController&, bool) {}
  virtual void navigationControllerWillShowViewController(ZANUINavigationController&, const ViewControllerPointer&, bool) {}
  virtual void navigationControllerDidShowViewController(ZANUINavigationController&, const ViewControllerPointer&, bool) {}
  virtual void navigationControllerDidPushViewController(ZANUINavigationController&, const ViewControllerPointer&, bool) {}
};

class ZANUINavigationController : public platform::ui::ViewController, public ZANUINavigationStateTransitionDelegate {
 public:
  using ViewControllerPointer = std::shared_ptr<platform::ui::ViewController>;
  using ViewControllers = std::vector<ViewControllerPointer>;
  using WrapperPointer = std::shared_ptr<ZANUIViewControllerWrapper>;
  using StatePointer = std::shared_ptr<ZANUINavigationState>;
  using TransitionPointer = std::shared_ptr<ZANUINavigationStateTransition>;
  using ViewPointer = std::shared_ptr<platform::ui::View>;

  // Directions of a composite transition: from the first change, push, pop.
  enum class Direction { FromFirstChange = 0, Push = 1, Pop = 2 };

  ZANUINavigationController();
  // With a root (pushed, not animated; the view is not loaded yet). Registers for the status bar's
  // frame changes.
  static std::shared_ptr<ZANUINavigationController> make(const ViewControllerPointer& root = nullptr);
  ~ZANUINavigationController() override;

  std::string description() const;

  // --- View life ----------------------------------------------------------------------------------
  void viewDidLoad() override;
  // Drops the states (the wrappers and children stay); the next view() loads again.
  void viewDidUnload();
  void viewWillLayoutSubviews() override;

  // --- Stack ------------------------------------------------------------------------------------------
  void pushViewController(const ViewControllerPointer& viewController, bool animated) {
    pushViewController(viewController, animated, nullptr);
  }
  void pushViewController(const ViewControllerPointer& viewController, bool animated,
                          ZANUIViewControllerWrapper::WillPopBlock willPopBlock);
  // The popped view controller, nullptr on an empty stack.
  ViewControllerPointer popViewControllerAnimated(bool animated);
  // Top first; nullopt for a stack of fewer than two.
  std::optional<ViewControllers> popViewControllersToIndex(std::size_t index, bool animated);
  // nullopt when the view controller is not on the stack.
  std::optional<ViewControllers> popToViewController(const ViewControllerPointer& viewController, bool animated);
  std::optional<ViewControllers> popToRootViewControllerAnimated(bool animated);
  // Pops from the top while `shouldPop` answers true, never the root; nullopt without a closure.
  std::optional<ViewControllers> popViewControllersWithBlock(const std::function<bool(const ViewControllerPointer&)>& shouldPop,
                                                             bool animated);
  // Replaces the stack in one transition.
  void setViewControllers(const ViewControllers& viewControllers, bool animated);
  ViewControllers viewControllers() const;
  ViewControllerPointer topController() const;
  void transitionWithBlock(const std::function<void()>& block) { transitionWithDirection(Direction::FromFirstChange, block); }
  void transitionWithDirection(Direction direction, const std::function<void()>& block);

  // --- Header, footer and overlays (the top state's) ---------------------------------------------------
  void setHeaderViewHidden(bool hidden, bool animated) { setHeaderViewHidden(hidden, animated, nullptr); }
  void setHeaderViewHidden(bool hidden, bool animated, ZANUINavigationState::Completion completion);
  void setHeaderViewHidden(bool hidden, const ViewControllerPointer& viewController, bool animated);
  void setFooterViewHidden(bool hidden, bool animated);
  void setFooterViewHidden(bool hidden, const ViewControllerPointer& viewController, bool animated);
  bool headerViewHidden() const;
  ViewPointer headerView() const;
  bool footerViewHidden() const;
  ViewPointer footerView() const;
  platform::ui::Rect viewport() const;
  platform::ui::Rect maxViewport() const;
  platform::ui::StatusBarStyle statusBarStyle() const;
  ViewPointer rotatingHeaderView() const;
  ViewPointer rotatingFooterView() const;
  void addOverlayView(const ViewPointer& view, ZANUIOverlay::LayoutBlock layoutBlock);
  void removeOverlayView(const ViewPointer& view);
  // The default header for a screen.
  virtual ViewPointer headerViewForController(const ViewControllerPointer& viewController);
  std::shared_ptr<platform::ui::BarButtonItem> backButtonItem();
  void didTapBackButton() { popViewControllerAnimated(true); }

  // --- Layout and appearance -------------------------------------------------------------------------------
  bool wantsFullScreenLayout() const { return edgesForExtendedLayout() == 15; }
  void setWantsFullScreenLayout(bool wants) { setEdgesForExtendedLayout(wants ? 15 : 0); }
  // On a tablet a form sheet extends under nothing.
  void setModalPresentationStyle(platform::ui::ModalPresentationStyle style);
  bool prefersStatusBarHidden() const override { return prefersStatusBarHidden_; }
  void setPrefersStatusBarHidden(bool hidden) { prefersStatusBarHidden_ = hidden; }
  bool disablesAutomaticKeyboardDismissal() const { return false; }
  bool shouldAutorotate() const override;
  bool shouldAutorotateToInterfaceOrientation(platform::ui::InterfaceOrientation orientation) const;
  platform::ui::InterfaceOrientationMask supportedInterfaceOrientations() const override;
  void updatePreferredContentSize();

  // --- Rotation and status bar --------------------------------------------------------------------------------
  void willRotateToInterfaceOrientation(platform::ui::InterfaceOrientation orientation, double duration) override;
  void willAnimateRotationToInterfaceOrientation(platform::ui::InterfaceOrientation orientation, double duration) override;
  void didRotateFromInterfaceOrientation(platform::ui::InterfaceOrientation from) override;
  void handleStatusBarChangeWithHeight(double height);

  // --- Transitions and hooks ------------------------------------------------------------------------------------
  // The class of new states; a subclass may make its own.
  virtual StatePointer makeNavigationState(const ViewPointer& containerView) { return ZANUINavigationState::make(containerView); }
  StatePointer stateWithControllerWrapper(const WrapperPointer& wrapper);
  void queuePushTransitionTo(const WrapperPointer& wrapper, bool animated);
  void queuePopTransitionAnimated(bool animated);
  void queueTransition(const TransitionPointer& transition, bool animated);
  void beginCompositeTransition();
  void commitCompositeTransition(Direction direction);
  void dequeueTransitions(Direction direction);
  void performTransition(const TransitionPointer& transition, bool animated, ZANUINavigationStateTransition::Completion completion);
  TransitionPointer transitionWithCurrentState(const StatePointer& current, const StatePointer& next, bool isPush);
  void transitionHasCompleted(const TransitionPointer& transition) override;
  void viewControllerWillAppear(const ViewControllerPointer& viewController, bool animated);
  WrapperPointer createUIViewControllerWrapper(const ViewControllerPointer& viewController);
  WrapperPointer willPushController(const ViewControllerPointer& viewController, bool animated);
  void didPopController(const ViewControllerPointer& viewController, bool animated);

  std::shared_ptr<ZANUINavigationControllerDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(const std::shared_ptr<ZANUINavigationControllerDelegate>& delegate) { delegate_ = delegate; }
  const std::vector<WrapperPointer>& controllerWrapperStack() const { return wrapperStack_; }
  void setControllerWrapperStack(std::vector<WrapperPointer> stack) { wrapperStack_ = std::move(stack); }
  const std::optional<std::vector<TransitionPointer>>& queuedTransitions() const { return queuedTransitions_; }
  // Empty until the view loads (and after it unloads).
  const std::vector<StatePointer>& stateStack() const { return stateStack_; }
  bool hasStateStack() const { return hasStateStack_; }
  int numberOfNestedTransitions() const { return nestedTransitions_; }
  bool areAnyQueuedTransitionsAnimated() const { return anyQueuedAnimated_; }
  StatePointer topState() const { return stateStack_.empty() ? nullptr : stateStack_.back(); }
  const TransitionPointer& activeTransition() const { return activeTransition_; }

  // --- Testing ------------------------------------------------------------------------------------------------------
  WrapperPointer topViewControllerWrapper() const { return wrapperStack_.empty() ? nullptr : wrapperStack_.back(); }

 private:
  void registerForStatusBar();

  TransitionPointer activeTransition_;
  platform::ui::Rect initialRotationViewport_{};
  bool shouldHideHeaderViewOnLoad_ = false;
  bool prefersStatusBarHidden_ = false;
  std::weak_ptr<ZANUINavigationControllerDelegate> delegate_;
  std::vector<WrapperPointer> wrapperStack_;
  int nestedTransitions_ = 0;
  std::optional<std::vector<TransitionPointer>> queuedTransitions_;
  bool anyQueuedAnimated_ = false;
  std::vector<StatePointer> stateStack_;
  bool hasStateStack_ = false;
  platform::NotificationCenter::ObserverToken statusBarObserver_;
};
