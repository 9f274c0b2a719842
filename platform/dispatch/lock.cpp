/*
 * Both locks keep the holder's thread id in owner_ (0 when free), guarded by a small std::mutex.
 * lock() and acquireUntil() wait on released_ until owner_ lets the caller in. unlock() clears
 * owner_ and wakes one waiter. tryLock, lockBeforeDate and tryLockFor all end in acquireUntil with
 * a monotonic deadline.
 */
#include "platform/dispatch/lock.h"

#include "platform/base/assert.h"
#include "platform/base/process_info.h"

namespace platform {
namespace {

std::string describe(const char* kind, const std::string& name) {
  return name.empty() ? std::string(kind) : std::string(kind) + " \"" + name + "\"";
}

}  // namespace

// --- Lock

void Lock::lock() {
  const pid_t self = currentThreadId();
  std::unique_lock guard(mutex_);
  if (owner_ == self) {
    // The inner mutex is let go before the assertion, so it is not held while the failure is
    // reported.
    guard.unlock();
    PLATFORM_ASSERT(false, describe("Lock", name_) + " is already held by this thread: locking it again never returns.");
  }
  released_.wait(guard, [this] { return owner_ == 0; });
  owner_ = self;
}

void Lock::unlock() {
  std::unique_lock guard(mutex_);
  if (owner_ != currentThreadId()) {
    guard.unlock();
    PLATFORM_ASSERT(false, describe("Lock", name_) + " is unlocked by a thread that does not hold it.");
  }
  owner_ = 0;
  released_.notify_one();
}

// A deadline of now makes wait_until check the predicate without sleeping, so the result is false
// whenever another thread holds the lock.
bool Lock::tryLock() { return acquireUntil(MonotonicClock::now()); }

// The limit is turned into seconds from now once. A limit already past gives a negative count,
// which durationOfSeconds clamps to 0, so the call acts as tryLock.
bool Lock::lockBeforeDate(Date limit) { return tryLockFor(limit.secondsSince(Date::now())); }

bool Lock::tryLockFor(double seconds) { return acquireUntil(deadlineAfter(seconds)); }

bool Lock::acquireUntil(MonotonicTime deadline) {
  const pid_t self = currentThreadId();
  std::unique_lock guard(mutex_);
  // Held by this thread: it cannot become free while this thread waits.
  if (owner_ == self) return false;
  if (!released_.wait_until(guard, deadline, [this] { return owner_ == 0; })) return false;
  owner_ = self;
  return true;
}

// --- RecursiveLock

void RecursiveLock::lock() {
  const pid_t self = currentThreadId();
  std::unique_lock guard(mutex_);
  released_.wait(guard, [&] { return owner_ == 0 || owner_ == self; });
  owner_ = self;
  ++depth_;
}

void RecursiveLock::unlock() {
  std::unique_lock guard(mutex_);
  if (owner_ != currentThreadId()) {
    guard.unlock();
    PLATFORM_ASSERT(false, describe("RecursiveLock", name_) + " is unlocked by a thread that does not hold it.");
  }
  // With a depth of 3, the first two unlocks only decrement, and the third frees the lock and
  // wakes a waiter.
  if (--depth_ > 0) return;
  owner_ = 0;
  released_.notify_one();
}

bool RecursiveLock::tryLock() { return acquireUntil(MonotonicClock::now()); }

bool RecursiveLock::lockBeforeDate(Date limit) { return tryLockFor(limit.secondsSince(Date::now())); }

bool RecursiveLock::tryLockFor(double seconds) { return acquireUntil(deadlineAfter(seconds)); }

bool RecursiveLock::acquireUntil(MonotonicTime deadline) {
  const pid_t self = currentThreadId();
  std::unique_lock guard(mutex_);
  if (!released_.wait_until(guard, deadline, [&] { return owner_ == 0 || owner_ == self; })) return false;
  owner_ = self;
  ++depth_;
  return true;
}

}  // namespace platform
