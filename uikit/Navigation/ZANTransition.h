// The base of every animated change between two screens of the navigation controller. It is the
// animator and, by default, its own percent-driven interaction controller, so one object runs as a
// plain animation or is scrubbed by a gesture.
//
// A transition moves the screens' views (component 2) and their headers (component 4) through the
// context's container view, wrapping each moving view in a plain wrapper so that subclasses can
// animate the wrappers while the views keep their geometry. For every key that the outgoing side
// (source screen, source header) offers and the incoming side (destination screen, destination
// header) accepts, a copy of the outgoing view flies from its place to the incoming side's layout,
// above both screens, and at the end is handed to the incoming side or dropped.
//
// Main thread only. The transition holds the context from animateTransition (or
// startInteractiveTransition) until animationEnded; the context's owner keeps it alive that long, as
// the platform does. Every per-run field is cleared at the end.
#pragma once

#include <array>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "platform/ui/controller/percent_driven_interactive_transition.h"
#include "uikit/Navigation/ZANNavigationStyle.h"
#include "uikit/Navigation/ZANTransitioning.h"
#include "uikit/Navigation/ZANTransitioningViewState.h"
#include "uikit/Navigation/internal/ZANNavigationControllerUpcalls.h"

class ZANTransition : public platform::ui::PercentDrivenInteractiveTransition, public ZANTransitionProtocol {
 public:
  using ContextTransitioning = platform::ui::ContextTransitioning;
  using NavigationOperation = platform::ui::NavigationOperation;
  using View = platform::ui::View;
  using ViewController = platform::ui::ViewController;
  using States = std::vector<std::shared_ptr<ZANTransitioningViewState>>;

  // There is no transition without its components and operation.
  ZANTransition() = delete;
  ZANTransition(ZANTransitionComponents components, NavigationOperation operation);
  ~ZANTransition() override;

  // --- The animator ---
  // 0.3 s (in single precision).
  double transitionDuration(const ContextTransitioning* context) const override;
  void animateTransition(ContextTransitioning& context) override;
  void animationEnded(bool transitionCompleted) override;

  // --- The interaction controller: the percent-driven base's, unless switched off ---
  void startInteractiveTransition(ContextTransitioning& context) override;
  double duration() const override;
  double percentComplete() const override;
  double completionSpeed() const override;
  platform::ui::TimingFunction completionCurve() const override;
  void updateInteractiveTransition(double percentComplete) override;
  void cancelInteractiveTransition() override;
  void finishInteractiveTransition() override;

  // --- ZANTransitionProtocol ---
  ZANTransitionComponents supportedTransitionComponents() const override { return components_; }
  NavigationOperation navigationOperation() const override { return operation_; }
  void setNavigationOperation(NavigationOperation operation) override { operation_ = operation; }
  const std::shared_ptr<void>& transitionContext() const override { return transitionContext_; }
  void setTransitionContext(std::shared_ptr<void> context) override { transitionContext_ = std::move(context); }
  std::optional<ZANTransitionGestures> interactivePushTransitionGestures() const override { return std::nullopt; }
  std::optional<ZANTransitionGestures> interactivePopTransitionGestures() const override { return std::nullopt; }

  // --- Switches ---
  bool useWrapperViews() const { return useWrapperViews_; }
  void setUseWrapperViews(bool use) { useWrapperViews_ = use; }
  bool usePercentDrivenInteractiveTransition() const { return usePercentDriven_; }
  void setUsePercentDrivenInteractiveTransition(bool use) { usePercentDriven_ = use; }
  // Every flying copy is handed to its destination at the end.
  bool shouldReparentTransitioningViewsOnCompletion() const { return reparentOnCompletion_; }
  void setShouldReparentTransitioningViewsOnCompletion(bool reparent) { reparentOnCompletion_ = reparent; }
  // A separate interaction controller that steers this animator; animationEnded goes to it.
  const std::shared_ptr<platform::ui::InteractiveTransitioning>& associatedInteractiveTransition() const {
    return associatedInteractiveTransition_;
  }
  void setAssociatedInteractiveTransition(std::shared_ptr<platform::ui::InteractiveTransitioning> transition) {
    associatedInteractiveTransition_ = std::move(transition);
  }

  // --- The running transition (set at its start, cleared at its end) ---
  ContextTransitioning* context() const { return context_; }
  const std::shared_ptr<ZANNavigationControllerUpcalls>& navigationController() const { return navigationController_; }
  const std::shared_ptr<ViewController>& sourceViewController() const { return sourceViewController_; }
  const std::shared_ptr<ViewController>& destinationViewController() const { return destinationViewController_; }
  const std::shared_ptr<ZANNavigationStyle>& sourceStyle() const { return sourceStyle_; }
  const std::shared_ptr<ZANNavigationStyle>& destinationStyle() const { return destinationStyle_; }
  const std::shared_ptr<View>& containerView() const { return containerView_; }
  const std::shared_ptr<View>& sourceView() const { return sourceView_; }
  const std::shared_ptr<View>& destinationView() const { return destinationView_; }
  const std::shared_ptr<View>& sourceHeaderView() const { return sourceHeaderView_; }
  const std::shared_ptr<View>& destinationHeaderView() const { return destinationHeaderView_; }
  const std::shared_ptr<View>& sourceWrapperView() const { return sourceWrapperView_; }
  const std::shared_ptr<View>& destinationWrapperView() const { return destinationWrapperView_; }
  const std::shared_ptr<View>& sourceWrapperHeaderView() const { return sourceWrapperHeaderView_; }
  const std::shared_ptr<View>& destinationWrapperHeaderView() const { return destinationWrapperHeaderView_; }
  // One record per matched key, in the incoming side's key order.
  const States& transitioningViewStates() const { return states_; }
  std::shared_ptr<ZANTransitioningViewState> transitioningViewStateForKey(const ZANTransitioningViewKey& key) const;

  bool isPop() const { return operation_ == NavigationOperation::Pop; }
  bool isPush() const { return operation_ == NavigationOperation::Push; }
  bool isPresenting() const;
  bool isDismissing() const;
  bool isViewTransition() const { return (components_ & kZANTransitionComponentView) != 0; }
  bool isHeaderTransition() const { return (components_ & kZANTransitionComponentHeader) != 0; }

 protected:
  // --- Hooks for subclasses, in the order the base calls them ---
  // The base lays the destinations out, adds them to the container and wraps the moving views.
  virtual void prepareTransition();
  virtual void prepareTransitioningViews() {}
  // Runs inside the animation block.
  virtual void performTransition() {}
  // The base unwraps, then removes the source views when completed, the destination views when not.
  virtual void transitionDidComplete(bool completed);
  virtual bool shouldFilterTransitioningViewKey(const ZANTransitioningViewKey& key) const {
    (void)key;
    return false;
  }
  // Moves a flying copy to its landing place; the base sets its centre and bounds.
  virtual void transitioningView(View& view, const ZANTransitioningViewState& state, platform::ui::Point containerCenter,
                                 platform::ui::Rect containerBounds);

 private:
  // One side of the keyed protocol: a screen or a header, with what its bounds are read from.
  struct Participant {
    ZANTransitioning* protocol = nullptr;
    std::shared_ptr<ViewController> viewController;
    std::shared_ptr<View> view;
    platform::ui::Rect bounds() const;
  };

  void setConveniencePropertiesFromContext(ContextTransitioning& context);
  void internalPrepareTransition();
  void loadTransitioningViewStates();
  ZANTransitioningViewKeys filterViewKeys(ZANTransitioningViewKeys keys) const;
  std::shared_ptr<View> copyOfOutgoingView(const std::shared_ptr<View>& view, const ZANTransitioningViewKey& key);
  void runTransitioningViewTransition();
  bool shouldReparentTransitioningViewsWithState(const ZANTransitioningViewState& state);
  void layOutDestinationView();
  void layOutDestinationHeader();
  bool wrapsViews() const;
  void wrapViews();
  void unwrapViews();
  std::shared_ptr<View> wrap(const std::shared_ptr<View>& view);
  void unwrap(const std::shared_ptr<View>& view, const std::shared_ptr<View>& wrapper);
  // The screens and headers that exist, in the order source screen, source header, destination
  // screen, destination header.
  std::vector<Participant> transitioningObjects() const;
  // The source screen and header; the destination screen and header (either may be missing).
  std::array<Participant, 2> sourceSides() const;
  std::array<Participant, 2> destinationSides() const;
  Participant participant(const std::shared_ptr<ViewController>& viewController) const;
  Participant participant(const std::shared_ptr<View>& view) const;
  void clearRunningFields();

  ZANTransitionComponents components_;
  NavigationOperation operation_;
  bool useWrapperViews_ = true;
  bool usePercentDriven_ = true;
  bool reparentOnCompletion_ = false;
  std::shared_ptr<void> transitionContext_;
  std::shared_ptr<platform::ui::InteractiveTransitioning> associatedInteractiveTransition_;

  ContextTransitioning* context_ = nullptr;
  std::shared_ptr<ZANNavigationControllerUpcalls> navigationController_;
  std::shared_ptr<ViewController> sourceViewController_;
  std::shared_ptr<ViewController> destinationViewController_;
  std::shared_ptr<ZANNavigationStyle> sourceStyle_;
  std::shared_ptr<ZANNavigationStyle> destinationStyle_;
  std::shared_ptr<View> containerView_;
  std::shared_ptr<View> sourceView_;
  std::shared_ptr<View> destinationView_;
  std::shared_ptr<View> sourceHeaderView_;
  std::shared_ptr<View> destinationHeaderView_;
  std::shared_ptr<View> sourceWrapperView_;
  std::shared_ptr<View> destinationWrapperView_;
  std::shared_ptr<View> sourceWrapperHeaderView_;
  std::shared_ptr<View> destinationWrapperHeaderView_;
  States states_;
  std::map<ZANTransitioningViewKey, std::shared_ptr<ZANTransitioningViewState>> stateByKey_;
};
