// Locks with names for debugging: a plain lock and a recursive lock, each with a timed try. Both
// meet the standard's Lockable requirements, so std::lock_guard and std::unique_lock work with them.
// Each keeps its holder under a small mutex, so that misuse is caught as an assertion and timed waits
// use the monotonic clock.
#pragma once

#include <condition_variable>
#include <mutex>
#include <string>

#include <sys/types.h>

#include "platform/base/date.h"
#include "platform/dispatch/monotonic_time.h"

namespace platform {

class Lock {
 public:
  explicit Lock(std::string name = {}) : name_(std::move(name)) {}
  Lock(const Lock&) = delete;
  Lock& operator=(const Lock&) = delete;

  // Locking a lock that the calling thread holds already would never return: an assertion.
  void lock();
  // Unlocking from a thread that does not hold the lock is an assertion.
  void unlock();
  // False at once when the lock is held, by any thread.
  bool tryLock();
  // Waits for the lock until `limit` on the process clock; false when it passed first.
  bool lockBeforeDate(Date limit);
  // Waits for the lock up to `seconds`; false when they passed first.
  bool tryLockFor(double seconds);
  bool try_lock() { return tryLock(); }

  const std::string& name() const { return name_; }

 private:
  bool acquireUntil(MonotonicTime deadline);

  const std::string name_;
  std::mutex mutex_;
  std::condition_variable released_;
  pid_t owner_ = 0;  // 0: free
};

class RecursiveLock {
 public:
  explicit RecursiveLock(std::string name = {}) : name_(std::move(name)) {}
  RecursiveLock(const RecursiveLock&) = delete;
  RecursiveLock& operator=(const RecursiveLock&) = delete;

  // The holding thread may lock again; each lock() needs its unlock().
  void lock();
  // Unlocking from a thread that does not hold the lock is an assertion.
  void unlock();
  bool tryLock();
  bool lockBeforeDate(Date limit);
  bool tryLockFor(double seconds);
  bool try_lock() { return tryLock(); }

  const std::string& name() const { return name_; }

 private:
  bool acquireUntil(MonotonicTime deadline);

  const std::string name_;
  std::mutex mutex_;
  std::condition_variable released_;
  pid_t owner_ = 0;  // 0: free
  long depth_ = 0;
};

}  // namespace platform
