// Drives animations by hand for an interactive transition: the animations a block adds under a
// container layer stand still at their start, follow a fraction the caller sets (a finger's
// progress), and at the end either run on to their end or back to their start, where they are
// removed (their completions told they did not finish).
//
// It pauses the container layer's time (speed 0) and scrubs it with the time offset, so every layer
// timed by the container follows. Main thread only; the driver must outlive nothing: the container
// is held by address and must stay alive while the driver runs (the driver notices if it goes).
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "platform/ui/animation/animation_clock.h"
#include "platform/ui/animation/timing_function.h"

namespace platform::ui {

class Animatable;
class Animation;

class InteractiveAnimationDriver {
 public:
  // `duration` is the length of the animations to be driven, in seconds.
  InteractiveAnimationDriver(Animatable& container, double duration);
  ~InteractiveAnimationDriver();
  InteractiveAnimationDriver(const InteractiveAnimationDriver&) = delete;
  InteractiveAnimationDriver& operator=(const InteractiveAnimationDriver&) = delete;

  // Pauses the container and runs `animations`, keeping note of every animation it adds (to the
  // container or any other layer) for a cancellation.
  void start(const std::function<void()>& animations);

  double duration() const { return duration_; }
  double percentComplete() const { return fraction_; }
  // How fast finishing or cancelling runs, as a multiple of the animations' speed. Default 1.
  double completionSpeed() const { return completionSpeed_; }
  void setCompletionSpeed(double speed) { completionSpeed_ = speed > 0 ? speed : 1; }
  // The curve of the run to the end or back to the start. Default ease-in-ease-out.
  const TimingFunction& completionCurve() const { return completionCurve_; }
  void setCompletionCurve(const TimingFunction& curve) { completionCurve_ = curve; }

  // Shows the animations at `fraction` (clamped to 0…1) of their duration.
  void update(double fraction);
  // Runs the animations on to their end; they then end normally (finished). `done` runs when the
  // driver lets go of the container.
  void finish(std::function<void()> done = {});
  // Runs them back to their start and removes them (cut short).
  void cancel(std::function<void()> done = {});
  bool isRunning() const { return state_ != State::Idle && state_ != State::Ended; }

  // Records an animation added while start() runs its block (called by the layers).
  static void noteAdded(Animatable& layer, const Animation* animation);

 private:
  enum class State { Idle, Interactive, Finishing, Cancelling, Ended };
  struct Added {
    Animatable* layer;
    std::weak_ptr<const void> lifetime;
    const Animation* animation;
  };

  void runTo(double target, State state, std::function<void()> done);
  void step(const DisplayFrame& frame);
  void release();
  bool containerAlive() const { return !containerLifetime_.expired(); }

  Animatable& container_;
  std::weak_ptr<const void> containerLifetime_;
  double duration_;
  double pausedAt_ = 0;  // the container's local time when paused
  double savedSpeed_ = 1, savedOffset_ = 0, savedBegin_ = 0;
  double fraction_ = 0;
  double completionSpeed_ = 1;
  TimingFunction completionCurve_ = TimingFunction::named(TimingFunction::Name::EaseInEaseOut);
  State state_ = State::Idle;
  std::vector<Added> added_;

  // The run to the end or back to the start.
  double runFrom_ = 0, runTo_ = 0, runLength_ = 0, runElapsed_ = 0;
  std::function<void()> done_;
  std::shared_ptr<DisplayLink> link_;
};

}  // namespace platform::ui
