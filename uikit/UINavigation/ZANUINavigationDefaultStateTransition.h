// The transition every state uses unless its screen names another: it brings in the next state's
// content, header, footer and overlay views, moves each of the three views with one of a fixed set
// of movements, tells the wrappers, the hosted view controllers and the container's delegate what
// happens, and reports to the container when it is done.
//
// Movement types (of the content view / header / footer): 0 cross-fade; 1 cross-fade and stretch
// from the centre / placed / placed; 2 slide from below and scale the lower view / slide / slide;
// 3 still / slide / still; 4 full-width horizontal push; 5 still / the outgoing header animates
// the change itself / still; others: still or placed.
//
// The animation sets the start values (fraction 0) at preparation and the end values (fraction 1)
// inside one platform animation. A transition is used once and cannot be cancelled; while it runs
// the container's view takes no touches. Its animation closures hold it weakly, so a container
// released mid-transition ends it without touching released views.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/ui/view/view.h"
#include "uikit/UINavigation/ZANUINavigationHeaderProtocols.h"
#include "uikit/UINavigation/ZANUINavigationState.h"
#include "uikit/UINavigation/ZANUINavigationStateTransition.h"

// Seconds of a transition unless the upper screen chooses.
inline constexpr double ZANUINavigationTransitionDurationDefault = 0.4;

class ZANUINavigationDefaultStateTransition : public ZANUINavigationStateTransition {
 public:
  using ViewPointer = std::shared_ptr<platform::ui::View>;

  // Registers the class under kZANUINavigationDefaultStateTransitionClassName (once is enough;
  // the container does it).
  static void registerClass();

  void initWithCurrentState(StatePointer currentState, StatePointer nextState, bool isPush,
                            const std::shared_ptr<ZANUINavigationController>& navigationController,
                            const std::shared_ptr<ZANUINavigationStateTransitionDelegate>& delegate) override;
  std::string description() const;

  void performTransitionAnimated(bool animated, Completion completion) override;
  void prepareTransitionAnimated(bool animated);
  void didCompleteTransitionAnimated(bool animated);
  void setNextTransition(std::shared_ptr<ZANUINavigationStateTransition> transition, bool animated,
                         Completion completion = {}) override;
  void updateControllerHierarchy() override;
  void notifyControllerDelegateOfPushPopAnimated(bool animated) override;
  void setSkipsPushPopNotification(bool skips) override { skipsPushPopNotification_ = skips; }
  void viewControllerWillAppear(const std::shared_ptr<platform::ui::ViewController>& controller, bool animated);
  void viewControllerDidAppear(const std::shared_ptr<platform::ui::ViewController>& controller, bool animated);
  void updateStatusBarStyleAnimated(bool animated);
  // The header and footer wrappers' appearance calls around a change from `from` to `to`.
  static void willTransitionFromState(const StatePointer& from, const StatePointer& to, bool animated);
  static void didTransitionFromState(const StatePointer& from, const StatePointer& to, bool animated);

  // --- The movements ------------------------------------------------------------------------------
  void reorderViews();
  void tween(double fraction, bool animating);
  void tweenView(double fraction, bool animating);
  void tweenHeaderView(double fraction, bool animating);
  void tweenFooterView(double fraction, bool animating);
  // The types after the transition's adjustments.
  std::int64_t viewTransition() const;
  std::int64_t headerTransition() const;
  std::int64_t footerTransition() const;
  void pushViewWithTween(double fraction);
  void pushHeaderViewWithTween(double fraction);
  void pushFooterViewWithTween(double fraction);
  void slideViewWithTween(double fraction);
  void slideHeaderViewWithTween(double fraction);
  void slideFooterViewWithTween(double fraction);
  // `placesNextView` false leaves the incoming view's frame and transform to the caller.
  void crossFadeViewWithTween(double fraction, bool animating, bool placesNextView = true);
  void crossFadeHeaderViewWithTween(double fraction);
  void crossFadeFooterViewWithTween(double fraction);
  void stretchViewFromCenterWithTween(double fraction);
  // Origin interpolated from a to b; a's size.
  static platform::ui::Rect rectTweenedFrom(platform::ui::Rect a, platform::ui::Rect b, double percentage);
  static bool shouldPreserveOverlayView(const ViewPointer& view, const StatePointer& from, const StatePointer& to);

  // --- Facts ---------------------------------------------------------------------------------------------
  const StatePointer& currentState() const override { return currentState_; }
  const StatePointer& nextState() const override { return nextState_; }
  const StatePointer& topState() const { return topState_; }
  const StatePointer& bottomState() const { return bottomState_; }
  bool isPush() const override { return isPush_; }
  bool preCompositeWasPush() const override { return preCompositeWasPush_; }
  void setPreCompositeWasPush(bool push) override { preCompositeWasPush_ = push; }
  const std::shared_ptr<ZANUINavigationStateTransition>& nextTransition() const override { return nextTransition_; }
  bool nextTransitionIsAnimated() const override { return nextTransitionIsAnimated_; }
  const Completion& nextTransitionCompletion() const override { return nextTransitionCompletion_; }
  bool isStatusBarStyleChanging() const { return isStatusBarStyleChanging_; }
  bool isViewChanging() const { return isViewChanging_; }
  bool isHeaderChanging() const { return isHeaderChanging_; }
  bool isFooterChanging() const { return isFooterChanging_; }
  bool allowsCustomHeaderTransition() const { return allowsCustomHeaderTransition_; }
  double transitionDuration() const { return transitionDuration_; }
  const ViewPointer& headerContainerView() const { return headerContainerView_; }
  const ViewPointer& viewTopBorderView() const { return viewTopBorderView_; }
  // The container's view, in which every view of the transition is placed.
  ViewPointer view() const;

 private:
  static ViewPointer viewOf(const StatePointer& state) { return state ? state->view() : nullptr; }
  static ViewPointer headerOf(const StatePointer& state) { return state ? state->headerView() : nullptr; }
  static ViewPointer footerOf(const StatePointer& state) { return state ? state->footerView() : nullptr; }
  static bool extends(const StatePointer& state);
  std::shared_ptr<ZANUINavigationHeaderViewTransition> headerTransitionObject() const {
    return headerTransitionObject_.lock();
  }
  bool headerTransitionAnswers(ZANUINavigationHeaderViewTransition::Step step) const;
  bool headerWrappersDiffer() const;
  bool footerWrappersDiffer() const;
  std::shared_ptr<ZANUINavigationController> navigationController() const { return navigationController_.lock(); }

  bool isStatusBarStyleChanging_ = false;
  bool isViewChanging_ = false;
  bool isHeaderChanging_ = false;
  bool isFooterChanging_ = false;
  bool allowsCustomHeaderTransition_ = false;
  std::weak_ptr<ZANUINavigationHeaderViewTransition> headerTransitionObject_;
  ViewPointer headerContainerView_;
  ViewPointer viewTopBorderView_;
  StatePointer bottomState_;
  StatePointer currentState_;
  StatePointer nextState_;
  StatePointer topState_;
  bool isPush_ = false;
  std::weak_ptr<ZANUINavigationController> navigationController_;
  std::weak_ptr<ZANUINavigationStateTransitionDelegate> delegate_;
  double transitionDuration_ = ZANUINavigationTransitionDurationDefault;
  // The cross-faded view and whether its layer rasterized before the transition (recorded once, at
  // the start values, and given back however the transition ends).
  std::weak_ptr<platform::ui::View> fadingView_;
  bool wasViewRasterized_ = false;
  bool wasNavControllerUserInteractionEnabled_ = true;
  bool preCompositeWasPush_ = false;
  bool skipsPushPopNotification_ = false;
  bool nextTransitionIsAnimated_ = false;
  std::shared_ptr<ZANUINavigationStateTransition> nextTransition_;
  Completion nextTransitionCompletion_;
  // The last transition of this transition's chain, so that chaining stays constant-time.
  std::weak_ptr<ZANUINavigationStateTransition> chainTail_;
};
