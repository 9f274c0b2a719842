// An interaction controller that scrubs a transition's animations by a fraction: the animator's
// animations (and those run alongside) are started paused on the container view's layer, follow
// updateInteractiveTransition, and at the end run on to their end (finish) or back to their start
// (cancel), after which the animator's completion reports the outcome to the context.
//
// Main thread only. Calls made before the system has started the transition are remembered and
// applied when it starts. One transition at a time: one started while the last is still running to
// its end or back runs as a plain animation. The object holds the transition's container view while it drives it.
#pragma once

#include <memory>

#include "platform/ui/controller/transitioning.h"

namespace platform::ui {

class InteractiveAnimationDriver;

class PercentDrivenInteractiveTransition : public InteractiveTransitioning {
 public:
  PercentDrivenInteractiveTransition();
  ~PercentDrivenInteractiveTransition() override;

  void startInteractiveTransition(ContextTransitioning& context) override;

  // The animator's duration for the running transition (0 before it starts), and the fraction set
  // last. Virtual, as the rest, for animators that are their own interaction controller.
  virtual double duration() const { return duration_; }
  virtual double percentComplete() const { return percent_; }
  double completionSpeed() const override { return completionSpeed_; }
  void setCompletionSpeed(double speed) { completionSpeed_ = speed > 0 ? speed : 1; }
  TimingFunction completionCurve() const override { return completionCurve_; }
  void setCompletionCurve(const TimingFunction& curve) { completionCurve_ = curve; }

  virtual void updateInteractiveTransition(double percentComplete);
  virtual void finishInteractiveTransition();
  virtual void cancelInteractiveTransition();
  // Whether a transition is being driven (started and neither finished nor cancelled).
  bool isDriving() const { return context_ != nullptr && !ending_; }

 private:
  enum class Pending { None, Finish, Cancel };
  void end(Pending how);

  ContextTransitioning* context_ = nullptr;  // valid from start until the driver lets go
  std::shared_ptr<View> container_;
  std::unique_ptr<InteractiveAnimationDriver> driver_;
  double duration_ = 0;
  double percent_ = 0;
  double completionSpeed_ = 1;
  TimingFunction completionCurve_;
  Pending pending_ = Pending::None;
  bool ending_ = false;
};

}  // namespace platform::ui
