// One running transition between two view controllers: the system's transition context (what the
// animator sees) and coordinator (what others animate alongside with) in one object. Presentations,
// dismissals and navigation stack changes describe their transition in a TransitionPlan; the run
// calls the animator or the interaction controller, runs the alongside animations with them, and when
// the animator reports completion it lets the owner place the views, tells the animator the end,
// puts a cancelled transition's from-view back as it was, runs the coordinator's completions and
// lets the owner finish (appearance calls, completion handlers).
//
// Main thread only. The run keeps itself alive from start() until it has finished.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "platform/ui/controller/transitioning.h"
#include "platform/ui/geometry/affine_transform.h"

namespace platform::ui {
class ViewController;
class View;
}  // namespace platform::ui

namespace platform::ui::detail {

struct TransitionPlan {
  std::shared_ptr<ViewController> from, to;
  // The views the transition moves; null for one that stays where it is.
  std::shared_ptr<View> fromView, toView;
  std::shared_ptr<View> container;
  Rect fromInitial, fromFinal, toInitial, toFinal;
  bool animated = false;
  ModalPresentationStyle style = ModalPresentationStyle::FullScreen;
  std::shared_ptr<AnimatedTransitioning> animator;
  std::shared_ptr<InteractiveTransitioning> interactor;  // null: not interactive
  // After completeTransition, before the animator hears of the end: the owner puts the views where
  // the outcome wants them.
  std::function<void(bool completed)> placeViews;
  // Last: appearance calls, bookkeeping, completion handlers.
  std::function<void(bool completed)> finish;
};

class TransitionRun final : public ContextTransitioning,
                            public TransitionCoordinator,
                            public std::enable_shared_from_this<TransitionRun> {
  struct Passkey {};

 public:
  static std::shared_ptr<TransitionRun> make(TransitionPlan plan);
  TransitionRun(Passkey, TransitionPlan plan);

  // Fills in the plan of a run made before its controllers were known (a navigation change waiting
  // for its turn); blocks added to the coordinator meanwhile stay. Ignored once started.
  void setPlan(TransitionPlan plan) {
    if (!started_) plan_ = std::move(plan);
  }
  // Starts the interaction controller, else the animator.
  void start();
  bool hasStarted() const { return started_; }
  bool hasEnded() const { return ended_; }

  // ContextTransitioning and TransitionCoordinatorContext.
  std::shared_ptr<View> containerView() const override { return plan_.container; }
  bool isAnimated() const override { return plan_.animated; }
  bool isInteractive() const override { return interactive_; }
  bool transitionWasCancelled() const override { return cancelled_; }
  ModalPresentationStyle presentationStyle() const override { return plan_.style; }
  void updateInteractiveTransition(double percentComplete) override;
  void finishInteractiveTransition() override;
  void cancelInteractiveTransition() override;
  void completeTransition(bool didComplete) override;
  std::shared_ptr<ViewController> viewControllerForKey(std::string_view key) const override;
  std::shared_ptr<View> viewForKey(std::string_view key) const override;
  Rect initialFrameForViewController(const ViewController& controller) const override;
  Rect finalFrameForViewController(const ViewController& controller) const override;
  double animationDuration() const override;
  void runAnimations() override;

  bool initiallyInteractive() const override { return initiallyInteractive_; }
  bool isCancelled() const override { return cancelled_; }
  double transitionDuration() const override { return animationDuration(); }
  double percentComplete() const override { return percent_; }
  double completionVelocity() const override;
  TimingFunction completionCurve() const override;

  // TransitionCoordinator.
  bool animateAlongsideTransition(Block animation, Block completion) override;
  bool animateAlongsideTransitionInView(const std::shared_ptr<View>& view, Block animation, Block completion) override;
  void notifyWhenInteractionChanges(Block handler) override;

 private:
  void runAlongside(const Block& animation);
  void endInteraction();

  struct SavedGeometry {
    Rect frame;
    AffineTransform transform;
    double alpha = 1;
  };

  TransitionPlan plan_;
  std::shared_ptr<TransitionRun> keepAlive_;
  SavedGeometry fromSaved_;
  std::vector<Block> alongside_;
  std::vector<Block> completions_;
  std::vector<Block> interactionHandlers_;
  bool started_ = false;
  bool animationsRan_ = false;
  bool interactive_ = false;
  bool initiallyInteractive_ = false;
  bool cancelled_ = false;
  bool ended_ = false;
  double percent_ = 0;
};

// A cancelled transition undoes its will-calls: the controller that was coming (if it was told so)
// disappears again, then the one that was going (if it was told so) appears again.
void undoAppearance(ViewController* coming, ViewController* going);

}  // namespace platform::ui::detail
