// Timers that fire a block on a run loop: once, or repeatedly at an interval.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <atomic>
#include <mutex>

#include "platform/base/date.h"
#include "platform/dispatch/monotonic_time.h"

namespace platform {

class RunLoop;

class Timer {
  struct Passkey {};

 public:
  using Block = std::function<void(Timer&)>;

  // A timer that is not scheduled yet and first fires `interval` seconds from now. A repeating timer
  // then fires every `interval` seconds; intervals below 0.1 ms count as 0.1 ms.
  static std::shared_ptr<Timer> make(double interval, bool repeats, Block block);
  // The same with the first fire at `fireDate` on the process clock.
  static std::shared_ptr<Timer> make(Date fireDate, double interval, bool repeats, Block block);
  // make() scheduled on the calling thread's run loop in the default mode.
  static std::shared_ptr<Timer> scheduled(double interval, bool repeats, Block block);

  Timer(Passkey, MonotonicTime fireTime, double interval, bool repeats, Block block);
  Timer(const Timer&) = delete;
  Timer& operator=(const Timer&) = delete;

  // Runs the block now, on the calling thread, if the timer is valid. The schedule of a repeating
  // timer is unchanged; a one-shot timer becomes invalid.
  void fire();

  // Stops the timer and removes it from its run loop; any thread. After it returns the block is not
  // called again (a call that has already started ends normally). The block is released.
  void invalidate();
  bool isValid() const;

  // When the timer fires next, on the process clock.
  Date fireDate() const;
  // Moves the next fire (a date in the past fires at the loop's next turn). Any thread.
  void setFireDate(Date date);

  // The repeat interval; 0 for a one-shot timer.
  double timeInterval() const { return repeats_ ? interval_ : 0; }
  bool repeats() const { return repeats_; }

  // How late the timer may fire; kept for callers, the loop fires on time.
  double tolerance() const;
  void setTolerance(double seconds);

 private:
  friend class RunLoop;
  // Binds the timer to `loop`; false if the timer is invalid. A timer lives on one run loop only.
  bool attach(const std::shared_ptr<RunLoop>& loop, std::uint64_t sequence);
  // Fires from the loop if due at `now` and not firing already; true if the block ran.
  bool fireIfDue(MonotonicTime now);
  void finishFiring();
  // The next fire time for the loop's schedule; nullopt-like max() when not waiting to fire.
  MonotonicTime pendingFireTime() const;
  std::uint64_t sequence() const;

  const double interval_;
  const bool repeats_;
  mutable std::mutex mutex_;
  std::shared_ptr<const Block> block_;
  MonotonicTime fireTime_;
  double tolerance_ = 0;
  std::atomic<bool> valid_{true};  // written under mutex_; read without it by isValid()
  bool firing_ = false;
  std::uint64_t sequence_ = 0;
  std::weak_ptr<RunLoop> loop_;
  // What pendingFireTime() answers, kept beside the fields it is made of (written under mutex_)
  // so that the loop reads it on every pass without taking the lock.
  std::atomic<MonotonicTime::rep> pending_;
  void updatePendingLocked();
};

}  // namespace platform
