// The interfaces of animated, interactive and custom transitions between view controllers: the
// transition context an animator works in, the coordinator that lets others animate alongside, the
// animator and interaction-controller interfaces, and the transitioning delegate that supplies them
// for a presentation.
//
// Main thread only. The system makes a context and a coordinator per transition and holds them until
// the transition has completed; animators and interaction controllers are held by the transition
// while it runs. A transitioning delegate is held weakly by its controller.
#pragma once

#include <functional>
#include <memory>
#include <string_view>

#include "platform/ui/animation/timing_function.h"
#include "platform/ui/geometry/affine_transform.h"
#include "platform/ui/geometry/rect.h"

namespace platform::ui {

class View;
class ViewController;
class PresentationController;

// Numbered as the platform numbers them.
enum class ModalPresentationStyle {
  None = -1,
  FullScreen = 0,
  PageSheet = 1,
  FormSheet = 2,
  CurrentContext = 3,
  Custom = 4,
  OverFullScreen = 5,
  OverCurrentContext = 6,
  Popover = 7,
};

// Keys of a transition context, as the platform spells them.
inline constexpr std::string_view kTransitionContextFromViewControllerKey = "from";
inline constexpr std::string_view kTransitionContextToViewControllerKey = "to";
inline constexpr std::string_view kTransitionContextFromViewKey = "fromView";
inline constexpr std::string_view kTransitionContextToViewKey = "toView";

// What an animator sees of a running transition. The system's context implements it; a container of
// one's own may too (its interactive operations may then do nothing).
class ContextTransitioning {
 public:
  virtual ~ContextTransitioning() = default;

  // The view the transition's views live in while it runs.
  virtual std::shared_ptr<View> containerView() const = 0;
  virtual bool isAnimated() const = 0;
  virtual bool isInteractive() const = 0;
  virtual bool transitionWasCancelled() const = 0;
  virtual ModalPresentationStyle presentationStyle() const = 0;

  // Told by an interaction controller as the user drives the transition.
  virtual void updateInteractiveTransition(double percentComplete) = 0;
  virtual void finishInteractiveTransition() = 0;
  virtual void cancelInteractiveTransition() = 0;
  // The animator's last word: true when the transition reached its end, false when it was
  // cancelled. The system then cleans up; later calls do nothing.
  virtual void completeTransition(bool didComplete) = 0;

  // The controllers by the from/to keys; nullptr for another key.
  virtual std::shared_ptr<ViewController> viewControllerForKey(std::string_view key) const = 0;
  // The views by the from-view/to-view keys: nullptr when the transition does not move that view
  // (a presenter that stays on screen under a custom presentation).
  virtual std::shared_ptr<View> viewForKey(std::string_view key) const = 0;
  virtual AffineTransform targetTransform() const { return AffineTransform(); }
  // Where a controller's view starts and ends, in the container; the zero rect when unknown.
  virtual Rect initialFrameForViewController(const ViewController& controller) const = 0;
  virtual Rect finalFrameForViewController(const ViewController& controller) const = 0;

  // For interaction controllers: the duration of the transition's animations, and a call that runs
  // them (the animator's animateTransition and the animations that go alongside it) so that the
  // caller can drive them. A context that cannot do this answers 0 and does nothing.
  virtual double animationDuration() const { return 0; }
  virtual void runAnimations() {}
};

// Runs the animations of a transition.
class AnimatedTransitioning {
 public:
  virtual ~AnimatedTransitioning() = default;
  virtual double transitionDuration(const ContextTransitioning* context) const = 0;
  // Animates the views and tells the context completeTransition at the end.
  virtual void animateTransition(ContextTransitioning& context) = 0;
  // After the system has cleaned up; the default does nothing.
  virtual void animationEnded(bool transitionCompleted) { (void)transitionCompleted; }
};

// Steers a transition from user input.
class InteractiveTransitioning {
 public:
  virtual ~InteractiveTransitioning() = default;
  virtual void startInteractiveTransition(ContextTransitioning& context) = 0;
  virtual double completionSpeed() const { return 1; }
  virtual TimingFunction completionCurve() const { return TimingFunction::named(TimingFunction::Name::EaseInEaseOut); }
};

// What the coordinator's blocks see: the running transition's facts.
class TransitionCoordinatorContext {
 public:
  virtual ~TransitionCoordinatorContext() = default;
  virtual bool isAnimated() const = 0;
  virtual bool isInteractive() const = 0;
  virtual bool initiallyInteractive() const = 0;
  virtual bool isCancelled() const = 0;
  virtual double transitionDuration() const = 0;
  virtual double percentComplete() const = 0;
  virtual double completionVelocity() const = 0;
  virtual TimingFunction completionCurve() const = 0;
  virtual ModalPresentationStyle presentationStyle() const = 0;
  virtual std::shared_ptr<View> containerView() const = 0;
  virtual std::shared_ptr<ViewController> viewControllerForKey(std::string_view key) const = 0;
  virtual std::shared_ptr<View> viewForKey(std::string_view key) const = 0;
  virtual AffineTransform targetTransform() const { return AffineTransform(); }
};

// Lets other code animate with a running transition and hear of its end.
class TransitionCoordinator : public TransitionCoordinatorContext {
 public:
  using Block = std::function<void(const TransitionCoordinatorContext&)>;

  // `animation` runs inside the transition's animation (so its changes animate with it and follow
  // an interactive transition); `completion` runs after the transition completed or was cancelled.
  // False when the transition has already ended (nothing is kept then).
  virtual bool animateAlongsideTransition(Block animation, Block completion) = 0;
  // The same, for animations of a view outside the container: the view is named for the record.
  virtual bool animateAlongsideTransitionInView(const std::shared_ptr<View>& view, Block animation,
                                                Block completion) = 0;
  // `handler` runs when an interactive transition stops being driven by the user (finished or
  // cancelled), with the context telling which.
  virtual void notifyWhenInteractionChanges(Block handler) = 0;
};

// Supplies the objects of a presentation and dismissal. Answers nullptr to leave the system's.
class TransitioningDelegate {
 public:
  virtual ~TransitioningDelegate() = default;
  virtual std::shared_ptr<AnimatedTransitioning> animationControllerForPresented(
      const std::shared_ptr<ViewController>& presented, const std::shared_ptr<ViewController>& presenting,
      const std::shared_ptr<ViewController>& source) {
    (void)presented, (void)presenting, (void)source;
    return nullptr;
  }
  virtual std::shared_ptr<AnimatedTransitioning> animationControllerForDismissed(
      const std::shared_ptr<ViewController>& dismissed) {
    (void)dismissed;
    return nullptr;
  }
  virtual std::shared_ptr<InteractiveTransitioning> interactionControllerForPresentation(
      const std::shared_ptr<AnimatedTransitioning>& animator) {
    (void)animator;
    return nullptr;
  }
  virtual std::shared_ptr<InteractiveTransitioning> interactionControllerForDismissal(
      const std::shared_ptr<AnimatedTransitioning>& animator) {
    (void)animator;
    return nullptr;
  }
  // Custom presentations only.
  virtual std::shared_ptr<PresentationController> presentationControllerForPresented(
      const std::shared_ptr<ViewController>& presented, const std::shared_ptr<ViewController>& presenting,
      const std::shared_ptr<ViewController>& source) {
    (void)presented, (void)presenting, (void)source;
    return nullptr;
  }
};

}  // namespace platform::ui
