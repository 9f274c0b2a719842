// The container's time is paused at `pausedAt_` and moved by its time offset; the run to the end or
// back is a display link stepping the fraction along the completion curve.
#include "platform/ui/animation/interactive_animation_driver.h"

#include <algorithm>
#include <cmath>

#include "platform/ui/animation/animatable.h"

namespace platform::ui {
namespace {
// The driver whose start() block is running on this thread; noteAdded() appends to it, and a
// nested start() saves and restores the outer one.
thread_local InteractiveAnimationDriver* recording = nullptr;
}

InteractiveAnimationDriver::InteractiveAnimationDriver(Animatable& container, double duration)
    : container_(container), containerLifetime_(container.lifetime()), duration_(duration > 0 ? duration : 0) {}

InteractiveAnimationDriver::~InteractiveAnimationDriver() {
  if (link_) link_->invalidate();
  // A driver destroyed while its own block runs clears the pointer, so later noteAdded() calls
  // write nowhere.
  if (recording == this) recording = nullptr;
}

void InteractiveAnimationDriver::start(const std::function<void()>& animations) {
  if (state_ != State::Idle) return;
  savedSpeed_ = container_.speed();
  savedOffset_ = container_.timeOffset();
  savedBegin_ = container_.beginTime();
  pausedAt_ = container_.currentTime();
  // With speed 0 the container's clock stands still, and from here on the time offset alone moves
  // it, in update() and step().
  container_.setSpeed(0);
  container_.setTimeOffset(pausedAt_);
  state_ = State::Interactive;
  // Without a block the container is still paused and scrubbed, but nothing is recorded for
  // cancel() to remove.
  if (!animations) return;
  auto* outer = recording;
  recording = this;
  // The destructor puts the outer driver back even when the block throws.
  struct Restore {
    InteractiveAnimationDriver* outer;
    ~Restore() { recording = outer; }
  } restore{outer};
  animations();
}

void InteractiveAnimationDriver::noteAdded(Animatable& layer, const Animation* animation) {
  if (recording) recording->added_.push_back({&layer, layer.lifetime(), animation});
}

void InteractiveAnimationDriver::update(double fraction) {
  if (state_ != State::Interactive || !containerAlive()) return;
  // NaN counts as 0; 1.4 clamps to 1, so with duration 2 the offset becomes pausedAt_ + 2.
  fraction_ = std::clamp(std::isnan(fraction) ? 0.0 : fraction, 0.0, 1.0);
  container_.setTimeOffset(pausedAt_ + fraction_ * duration_);
}

void InteractiveAnimationDriver::finish(std::function<void()> done) { runTo(1, State::Finishing, std::move(done)); }

void InteractiveAnimationDriver::cancel(std::function<void()> done) { runTo(0, State::Cancelling, std::move(done)); }

void InteractiveAnimationDriver::runTo(double target, State state, std::function<void()> done) {
  if (state_ != State::Interactive) return;
  state_ = state;
  done_ = std::move(done);
  runFrom_ = fraction_;
  runTo_ = target;
  // From 0.25 to 1 with duration 2 and completion speed 2, the run lasts 0.75 × 2 / 2 = 0.75 s; a
  // zero length releases at once without a display link.
  runLength_ = std::fabs(target - fraction_) * duration_ / completionSpeed_;
  runElapsed_ = 0;
  if (runLength_ <= 0) {
    fraction_ = target;
    release();
    return;
  }
  link_ = AnimationClock::shared().addDisplayLink([this](const DisplayFrame& frame) { step(frame); });
}

void InteractiveAnimationDriver::step(const DisplayFrame& frame) {
  if (!containerAlive()) {
    release();
    return;
  }
  // Capping the elapsed time lets the last frame evaluate the curve at exactly 1.
  runElapsed_ = std::min(runLength_, runElapsed_ + frame.duration);
  double eased = completionCurve_.evaluate(runElapsed_ / runLength_);
  fraction_ = runFrom_ + (runTo_ - runFrom_) * eased;
  container_.setTimeOffset(pausedAt_ + fraction_ * duration_);
  if (runElapsed_ >= runLength_) release();
}

void InteractiveAnimationDriver::release() {
  if (link_) {
    link_->invalidate();
    link_.reset();
  }
  // The state is read before being set to Ended; only a cancel removes recorded animations, and
  // only those whose layer's lifetime has not expired.
  bool cancelled = state_ == State::Cancelling;
  state_ = State::Ended;
  if (containerAlive()) {
    if (cancelled) {
      for (auto& added : added_)
        if (!added.lifetime.expired()) added.layer->removeAnimation(added.animation);
    }
    // Give the container its own time back, going on from where the driven animations stand.
    double local = pausedAt_ + fraction_ * duration_;
    container_.setSpeed(savedSpeed_);
    container_.setTimeOffset(savedOffset_);
    container_.setBeginTime(savedBegin_);
    double resumed = container_.currentTime();
    // If the restored timing reads 10.5 while the animations stood at 3.2 with speed 1, the begin
    // time moves by 7.3; speed 0 divides by 1.
    container_.setBeginTime(savedBegin_ + (resumed - local) / (savedSpeed_ != 0 ? savedSpeed_ : 1));
  }
  added_.clear();
  // Moving done_ out first leaves it empty, so the callback runs once.
  if (auto done = std::move(done_)) done();
}

}  // namespace platform::ui
