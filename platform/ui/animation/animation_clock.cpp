// The clock's two drivers (the monotonic clock with a frame timer, or a test's hand) and the frame.
#include "platform/ui/animation/animation_clock.h"

#include <algorithm>

#include "platform/dispatch/monotonic_time.h"
#include "platform/dispatch/run_loop.h"
#include "platform/dispatch/timer.h"
#include "platform/ui/animation/internal/animation_engine.h"

namespace platform::ui {

// Only the callback is dropped; the link stays in the clock's list until the next frame prunes
// links that have expired or are no longer valid.
void DisplayLink::invalidate() { callback_ = nullptr; }

void DisplayLink::setPaused(bool paused) {
  // Unpausing restarts the frame timer if it had stopped; pausing does not stop it at once, since
  // a frame stops the timer only when nothing needs frames.
  paused_ = paused;
  if (!paused) clock_->requestFrames();
}

AnimationClock& AnimationClock::shared() {
  // Never destroyed: layers held in statics may still reach it while the program exits.
  static AnimationClock* clock = new AnimationClock();
  return *clock;
}

AnimationClock::AnimationClock() : engine_(std::make_unique<AnimationEngine>(*this)) {}

AnimationClock::~AnimationClock() {
  if (timer_) timer_->invalidate();
}

double AnimationClock::now() const {
  if (manual_) return manualTime_;
  return std::chrono::duration<double>(MonotonicClock::now().time_since_epoch()).count();
}

// Dropping the timer leaves advance() as the only source of frames.
void AnimationClock::useManualTime(double start) {
  manual_ = true;
  manualTime_ = start;
  if (timer_) {
    timer_->invalidate();
    timer_.reset();
  }
}

void AnimationClock::useRealTime() {
  manual_ = false;
  if (needsFrames()) requestFrames();
}

void AnimationClock::advance(double seconds) {
  if (!manual_) return;
  // Negative steps count as 0, which still delivers one frame at the current time.
  double target = manualTime_ + std::max(0.0, seconds);
  for (;;) {
    double next = manualTime_ + frameInterval();
    // Each frame is one interval ahead, and the last is clipped to the target. The 1e-9 slack
    // keeps rounding from adding a sliver of a frame: with an interval of 1/60, advance(0.05)
    // delivers frames at +1/60, +2/60 and +0.05.
    if (next >= target - 1e-9) next = target;
    manualTime_ = next;
    deliverFrame(next);
    if (next >= target) return;
  }
}

std::shared_ptr<DisplayLink> AnimationClock::addDisplayLink(DisplayLink::Callback callback) {
  std::shared_ptr<DisplayLink> link(new DisplayLink(*this, std::move(callback)));
  links_.push_back(link);
  requestFrames();
  return link;
}

bool AnimationClock::needsFrames() const {
  if (engine_->hasWork()) return true;
  return std::any_of(links_.begin(), links_.end(), [](const std::weak_ptr<DisplayLink>& weak) {
    auto link = weak.lock();
    return link && link->isValid() && !link->isPaused();
  });
}

void AnimationClock::requestFrames() {
  // This does nothing in manual time or while a timer already runs.
  if (manual_ || timer_) return;
  scheduleTimer();
}

void AnimationClock::scheduleTimer() {
  timer_ = Timer::make(frameInterval(), true, [this](Timer&) { deliverFrame(now()); });
  RunLoop::main()->addTimer(timer_, kRunLoopCommonModes);
}

void AnimationClock::deliverFrame(double timestamp) {
  DisplayFrame frame{timestamp, frameInterval()};
  std::erase_if(links_, [](const std::weak_ptr<DisplayLink>& weak) {
    auto link = weak.lock();
    return !link || !link->isValid();
  });
  // Links are snapshotted, so a callback that adds a link does not disturb this loop; a new link
  // first runs on the next frame.
  std::vector<std::shared_ptr<DisplayLink>> due;
  for (auto& weak : links_)
    if (auto link = weak.lock(); link && !link->isPaused()) due.push_back(std::move(link));
  for (auto& link : due) {
    if (!link->isValid() || link->isPaused()) continue;  // stopped by an earlier callback of this frame
    auto callback = link->callback_;                     // the callback may invalidate its own link
    callback(frame);
  }
  engine_->frame(timestamp);
  // The timer stops once there is no work left; requestFrames() starts it again.
  if (timer_ && !needsFrames()) {
    timer_->invalidate();
    timer_.reset();
  }
}

}  // namespace platform::ui
