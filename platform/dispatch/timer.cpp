#include "platform/dispatch/timer.h"

#include <atomic>
#include <cmath>
#include <limits>

#include "platform/base/assert.h"
#include "platform/dispatch/run_loop.h"

namespace platform {
namespace {

// The shortest interval a timer accepts, so that a repeating timer cannot spin its loop.
constexpr double kMinimumInterval = 0.0001;

// The first fire time after `now` on the grid fired + k * interval: a timer that fell behind skips
// the fires it missed instead of catching up in a burst.
MonotonicTime nextFireAfter(MonotonicTime fired, double interval, MonotonicTime now) {
  const auto step = durationOfSeconds(interval);
  MonotonicTime next = fired + step;
  if (next <= now) next += step * ((now - next) / step + 1);
  return next;
}

double secondsOf(MonotonicTime time) {
  return std::chrono::duration<double>(time.time_since_epoch()).count();
}

// The process clock's time minus the monotonic clock's, in seconds. Kept while it moves by less than
// a millisecond, so that equal dates converted at different moments give equal fire times (and a
// timer's fire date reads back as set); refreshed when the process clock was set or jumped.
double processClockOffset() {
  static std::atomic<double> cached{std::numeric_limits<double>::quiet_NaN()};
  const double fresh = Date::now().secondsSince1970() - secondsOf(MonotonicClock::now());
  const double current = cached.load();
  if (std::isnan(current) || std::abs(fresh - current) > 0.001) {
    cached.store(fresh);
    return fresh;
  }
  return current;
}

MonotonicTime monotonicTimeOf(Date date) {
  constexpr double kFarthest = 1e9;  // seconds from now; dates beyond are clamped
  const double now = secondsOf(MonotonicClock::now());
  double target = date.secondsSince1970() - processClockOffset();
  if (!(target >= now - kFarthest)) target = now - kFarthest;  // also NaN
  if (target > now + kFarthest) target = now + kFarthest;
  return MonotonicTime(std::chrono::nanoseconds(std::llround(target * 1e9)));
}

Date dateOf(MonotonicTime time) { return Date::fromSecondsSince1970(secondsOf(time) + processClockOffset()); }

}  // namespace

std::shared_ptr<Timer> Timer::make(double interval, bool repeats, Block block) {
  const double effective = std::max(interval, kMinimumInterval);
  return std::make_shared<Timer>(Passkey{}, deadlineAfter(effective), effective, repeats, std::move(block));
}

std::shared_ptr<Timer> Timer::make(Date fireDate, double interval, bool repeats, Block block) {
  auto timer = make(interval, repeats, std::move(block));
  timer->setFireDate(fireDate);
  return timer;
}

std::shared_ptr<Timer> Timer::scheduled(double interval, bool repeats, Block block) {
  auto timer = make(interval, repeats, std::move(block));
  RunLoop::current()->addTimer(timer, kRunLoopDefaultMode);
  return timer;
}

Timer::Timer(Passkey, MonotonicTime fireTime, double interval, bool repeats, Block block)
    : interval_(interval),
      repeats_(repeats),
      block_(std::make_shared<const Block>(std::move(block))),
      fireTime_(fireTime),
      pending_(fireTime.time_since_epoch().count()) {
  PLATFORM_ASSERT(*block_ != nullptr, "A timer needs a block to fire.");
}

void Timer::updatePendingLocked() {
  const MonotonicTime pending = !valid_ || firing_ ? MonotonicTime::max() : fireTime_;
  pending_.store(pending.time_since_epoch().count());
}

bool Timer::attach(const std::shared_ptr<RunLoop>& loop, std::uint64_t sequence) {
  std::lock_guard lock(mutex_);
  if (!valid_) return false;
  auto current = loop_.lock();
  PLATFORM_ASSERT(current == nullptr || current == loop, "A timer can be scheduled on one run loop only.");
  loop_ = loop;
  if (sequence_ == 0) sequence_ = sequence;
  return true;
}

void Timer::fire() {
  std::shared_ptr<const Block> block;
  {
    std::lock_guard lock(mutex_);
    if (!valid_) return;
    block = block_;
  }
  (*block)(*this);
  if (!repeats_) invalidate();
}

bool Timer::fireIfDue(MonotonicTime now) {
  std::shared_ptr<const Block> block;
  {
    std::lock_guard lock(mutex_);
    if (!valid_ || firing_ || fireTime_ > now) return false;
    firing_ = true;
    block = block_;
    // Set before the block runs, so that a setFireDate() inside the block wins.
    if (repeats_) fireTime_ = nextFireAfter(fireTime_, interval_, now);
    updatePendingLocked();
  }
  struct Finish {
    Timer& timer;
    ~Finish() { timer.finishFiring(); }
  } finish{*this};
  (*block)(*this);
  return true;
}

void Timer::finishFiring() {
  {
    std::lock_guard lock(mutex_);
    firing_ = false;
    updatePendingLocked();
    if (repeats_) return;
  }
  invalidate();
}

void Timer::invalidate() {
  std::shared_ptr<const Block> released;
  std::shared_ptr<RunLoop> loop;
  {
    std::lock_guard lock(mutex_);
    if (!valid_) return;
    valid_ = false;
    updatePendingLocked();
    released = std::move(block_);
    loop = loop_.lock();
  }
  if (loop) loop->removeTimer(this);
  // `released` goes out of scope here, outside the lock: the block's captures may call back in.
}

bool Timer::isValid() const { return valid_.load(); }

Date Timer::fireDate() const {
  std::lock_guard lock(mutex_);
  return dateOf(fireTime_);
}

void Timer::setFireDate(Date date) {
  const MonotonicTime fireTime = monotonicTimeOf(date);
  std::shared_ptr<RunLoop> loop;
  {
    std::lock_guard lock(mutex_);
    if (!valid_) return;
    fireTime_ = fireTime;
    updatePendingLocked();
    loop = loop_.lock();
  }
  if (loop) loop->wakeUp();
}

double Timer::tolerance() const {
  std::lock_guard lock(mutex_);
  return tolerance_;
}

void Timer::setTolerance(double seconds) {
  std::lock_guard lock(mutex_);
  tolerance_ = seconds > 0 ? seconds : 0;
}

MonotonicTime Timer::pendingFireTime() const {
  return MonotonicTime(MonotonicTime::duration(pending_.load()));
}

std::uint64_t Timer::sequence() const {
  std::lock_guard lock(mutex_);
  return sequence_;
}

}  // namespace platform
