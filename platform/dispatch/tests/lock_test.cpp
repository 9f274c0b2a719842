/*
 * Tests for Lock and RecursiveLock: mutual exclusion, try and timed acquisition, and assertions on
 * misuse. fromAnotherThread runs a probe on a new thread and joins it, so the answer is read only
 * after it was written. Probes check that another thread cannot take a lock the test thread holds.
 * Misuse runs under ScopedThrowingAssertions.
 */
#include "platform/dispatch/lock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/base/assert.h"

namespace platform {
namespace {

// Runs `body` on another thread while the caller holds nothing else, and returns its answer.
template <class Body>
bool fromAnotherThread(Body body) {
  bool answer = false;
  // Joining before returning orders the write of answer before the caller reads it.
  std::thread([&] { answer = body(); }).join();
  return answer;
}

TEST(LockTest, GuardsACounterAcrossThreads) {
  Lock lock("counter");
  EXPECT_EQ(lock.name(), "counter");
  long counter = 0;
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t)
    threads.emplace_back([&] {
      for (int i = 0; i < 10000; ++i) {
        std::lock_guard guard(lock);
        ++counter;
      }
    });
  for (auto& thread : threads) thread.join();
  // With the guard, 8 threads × 10000 increments lose none.
  EXPECT_EQ(counter, 80000);
}

TEST(LockTest, TryAndTimedLockFailWhileAnotherThreadHoldsIt) {
  Lock lock;
  lock.lock();
  EXPECT_FALSE(fromAnotherThread([&] { return lock.tryLock(); }));
  EXPECT_FALSE(fromAnotherThread([&] { return lock.tryLockFor(0.02); }));
  EXPECT_FALSE(fromAnotherThread([&] { return lock.lockBeforeDate(Date::now().addingSeconds(0.02)); }));
  // Lock is not recursive: tryLock by its holder fails instead of succeeding.
  EXPECT_FALSE(lock.tryLock());  // held by this thread already
  lock.unlock();

  EXPECT_TRUE(fromAnotherThread([&] {
    if (!lock.lockBeforeDate(Date::now().addingSeconds(10))) return false;
    lock.unlock();
    return true;
  }));
  // Lock works with standard guards; tried releases it when the test ends.
  std::unique_lock tried(lock, std::try_to_lock);
  EXPECT_TRUE(tried.owns_lock());
}

TEST(LockTest, TimedLockSucceedsOnceTheHolderLetsGo) {
  Lock lock;
  lock.lock();
  std::atomic<bool> waiting{false};
  bool acquired = false;
  std::thread waiter([&] {
    waiting = true;
    acquired = lock.tryLockFor(60);
    if (acquired) lock.unlock();
  });
  while (!waiting) std::this_thread::yield();
  lock.unlock();
  waiter.join();
  EXPECT_TRUE(acquired);
}

TEST(LockTest, RelockingOrUnlockingWithoutHoldingIsAnAssertion) {
  ScopedThrowingAssertions throwing;
  Lock lock("twice");
  EXPECT_THROW(lock.unlock(), AssertionFailure);
  lock.lock();
  // Locking again from the holder asserts rather than deadlocking.
  EXPECT_THROW(lock.lock(), AssertionFailure);
  // Only the holder may unlock; another thread's unlock asserts.
  EXPECT_FALSE(fromAnotherThread([&] {
    try {
      lock.unlock();
      return true;
    } catch (const AssertionFailure&) {
      return false;
    }
  }));
  // The failed calls left the lock held by this thread.
  lock.unlock();
}

TEST(RecursiveLockTest, TheHolderMayLockAgainOthersWaitForTheLastUnlock) {
  RecursiveLock lock("recursive");
  lock.lock();
  {
    // The guard adds a second level, and tryLock by the holder adds a third; the unlock and the
    // guard's end bring it back to one.
    std::lock_guard again(lock);
    EXPECT_TRUE(lock.tryLock());
    lock.unlock();
  }
  // One level is still held, so other threads cannot take it.
  EXPECT_FALSE(fromAnotherThread([&] { return lock.tryLockFor(0.02); }));
  lock.unlock();
  EXPECT_TRUE(fromAnotherThread([&] {
    if (!lock.tryLock()) return false;
    lock.unlock();
    return true;
  }));
}

TEST(RecursiveLockTest, UnlockingWithoutHoldingIsAnAssertion) {
  ScopedThrowingAssertions throwing;
  RecursiveLock lock;
  EXPECT_THROW(lock.unlock(), AssertionFailure);
  lock.lock();
  // A thread that does not hold the recursive lock may not unlock it.
  EXPECT_FALSE(fromAnotherThread([&] {
    try {
      lock.unlock();
      return true;
    } catch (const AssertionFailure&) {
      return false;
    }
  }));
  lock.unlock();
}

}  // namespace
}  // namespace platform
