#include "platform/dispatch/lock.h"

#include "platform/base/assert.h"
#include "platform/dispatch/monotonic_time.h"
#include "platform/dispatch/thread.h"

namespace platform {
namespace {

std::string describe(const std::string& kind, const std::string& name) {
  return name.empty() ? kind : kind + " \"" + name + "\"";
}

}  // namespace

// --- Lock

void Lock::lock() {
  const pid_t self = currentThreadId();
  PLATFORM_ASSERT(owner_.load() != self,
                  describe("Lock", name_) + " is already held by this thread: locking it again never returns.");
  mutex_.lock();
  owner_ = self;
}

void Lock::unlock() {
  PLATFORM_ASSERT(owner_.load() == currentThreadId(),
                  describe("Lock", name_) + " is unlocked by a thread that does not hold it.");
  owner_ = 0;
  mutex_.unlock();
}

bool Lock::tryLock() {
  const pid_t self = currentThreadId();
  if (owner_.load() == self || !mutex_.try_lock()) return false;
  owner_ = self;
  return true;
}

bool Lock::lockBeforeDate(Date limit) { return tryLockFor(limit.secondsSince(Date::now())); }

bool Lock::tryLockFor(double seconds) {
  const pid_t self = currentThreadId();
  if (owner_.load() == self || !mutex_.try_lock_until(deadlineAfter(seconds))) return false;
  owner_ = self;
  return true;
}

// --- RecursiveLock

void RecursiveLock::acquired() {
  owner_ = currentThreadId();
  ++depth_;
}

void RecursiveLock::lock() {
  mutex_.lock();
  acquired();
}

void RecursiveLock::unlock() {
  PLATFORM_ASSERT(owner_.load() == currentThreadId(),
                  describe("RecursiveLock", name_) + " is unlocked by a thread that does not hold it.");
  if (--depth_ == 0) owner_ = 0;
  mutex_.unlock();
}

bool RecursiveLock::tryLock() {
  if (!mutex_.try_lock()) return false;
  acquired();
  return true;
}

bool RecursiveLock::lockBeforeDate(Date limit) { return tryLockFor(limit.secondsSince(Date::now())); }

bool RecursiveLock::tryLockFor(double seconds) {
  if (!mutex_.try_lock_until(deadlineAfter(seconds))) return false;
  acquired();
  return true;
}

}  // namespace platform
