/*
 * Tests for DispatchGroup counting, notify and wait, for DispatchSemaphore counting and for
 * DispatchOnce. Helper threads call enter and leave. Notifications go either to the main queue,
 * where runMainLoopUntil has to turn the loop before they run, or to a concurrent queue, where a
 * semaphore counts them. Misuse runs under ScopedThrowingAssertions, so an assertion shows up as a
 * thrown AssertionFailure.
 */
#include "platform/dispatch/dispatch_group.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "platform/base/assert.h"
#include "platform/dispatch/dispatch_once.h"
#include "platform/dispatch/dispatch_queue.h"
#include "platform/dispatch/dispatch_semaphore.h"
#include "platform/dispatch/run_main_loop.h"

namespace platform {
namespace {

TEST(DispatchGroupTest, NotifyFiresOnceAfterTheLastLeave) {
  auto group = DispatchGroup::make();
  auto main = DispatchQueue::main();
  int notified = 0;
  // Three enters raise the count to 3, so the notify registered next waits for the third leave.
  for (int i = 0; i < 3; ++i) group->enter();
  group->notify(main, [&] { ++notified; });

  std::thread([&] { group->leave(); }).join();
  std::thread([&] { group->leave(); }).join();
  // After two leaves the count is 1, and 50 ms of main-loop turns must not run the block.
  EXPECT_FALSE(runMainLoopUntil([&] { return notified > 0; }, 0.05));  // one is still inside

  std::thread([&] { group->leave(); }).join();
  EXPECT_TRUE(runMainLoopUntil([&] { return notified == 1; }));

  // Used again: only the new notify fires.
  int second = 0;
  group->enter();
  group->notify(main, [&] { ++second; });
  group->leave();
  EXPECT_TRUE(runMainLoopUntil([&] { return second == 1; }));
  // Turning the loop again shows that the group's second emptying did not run the first notify
  // again, and the second notify ran only once.
  EXPECT_FALSE(runMainLoopUntil([&] { return notified > 1 || second > 1; }, 0.05));
}

TEST(DispatchGroupTest, NotifyOnAnIdleGroupFiresAsynchronously) {
  auto group = DispatchGroup::make();
  bool notified = false;
  group->notify(DispatchQueue::main(), [&] { notified = true; });
  // On an empty group the block is queued on the main queue rather than run inline, so it has not
  // run until the loop turns.
  EXPECT_FALSE(notified);
  EXPECT_TRUE(runMainLoopUntil([&] { return notified; }));
}

TEST(DispatchGroupTest, AsyncBlocksCountUntilTheyFinish) {
  auto group = DispatchGroup::make();
  auto queue = DispatchQueue::makeConcurrent("work");
  std::atomic<int> done{0};
  auto start = DispatchSemaphore::make(0);
  for (int i = 0; i < 10; ++i)
    group->async(queue, [&] {
      // Each block keeps the group occupied until it returns; the 30 s limit only stops a broken
      // run from hanging.
      EXPECT_TRUE(start->wait(30));
      ++done;
    });
  EXPECT_FALSE(group->wait(0.02));  // every block is held at the start line
  // One signal per block releases all ten.
  for (int i = 0; i < 10; ++i) start->signal();
  EXPECT_TRUE(group->wait(60));
  EXPECT_EQ(done.load(), 10);
}

TEST(DispatchGroupTest, WaitReportsWhetherTheGroupEmptied) {
  auto group = DispatchGroup::make();
  EXPECT_TRUE(group->wait(0));
  group->enter();
  EXPECT_FALSE(group->wait(0.02));
  std::thread leaver([&] { group->leave(); });
  // kWaitForever has no time limit; the wait returns true once the leaver empties the group.
  EXPECT_TRUE(group->wait(kWaitForever));
  leaver.join();
}

TEST(DispatchGroupTest, LeaveWithoutEnterIsAnAssertion) {
  ScopedThrowingAssertions throwing;
  auto group = DispatchGroup::make();
  EXPECT_THROW(group->leave(), AssertionFailure);
  group->enter();
  group->leave();
  EXPECT_THROW(group->leave(), AssertionFailure);
  // The rejected extra leave left the group empty rather than below zero.
  EXPECT_TRUE(group->wait(0));
}

// A leave() on another thread racing a notify() or a wait(): each notify fires exactly once and
// each wait returns, whichever side comes first.
TEST(DispatchGroupTest, NoWakeUpIsLostWhenLeaveRacesNotifyOrWait) {
  auto group = DispatchGroup::make();
  auto queue = DispatchQueue::makeConcurrent("notified");
  constexpr int kRounds = 2000;
  std::atomic<int> notified{0};
  auto fired = DispatchSemaphore::make(0);
  // Each round lets leave() on a new thread race notify() and wait(), so either order can occur.
  for (int i = 0; i < kRounds; ++i) {
    group->enter();
    std::thread leaver([&] { group->leave(); });
    group->notify(queue, [&] {
      ++notified;
      fired->signal();
    });
    EXPECT_TRUE(group->wait(30));
    leaver.join();
  }
  for (int i = 0; i < kRounds; ++i) ASSERT_TRUE(fired->wait(30));
  // Exactly kRounds signals were taken, so no notify fired twice.
  EXPECT_FALSE(fired->wait(0.02));
  EXPECT_EQ(notified.load(), kRounds);
}

TEST(DispatchSemaphoreTest, WaitTakesASignalOrTimesOut) {
  auto semaphore = DispatchSemaphore::make(2);
  EXPECT_TRUE(semaphore->wait(0));
  EXPECT_TRUE(semaphore->wait(0));
  EXPECT_FALSE(semaphore->wait(0.02));
  // The count goes from 0 to 1, so one wait(0) below succeeds and the next fails.
  EXPECT_FALSE(semaphore->signal());  // nobody was waiting
  EXPECT_TRUE(semaphore->wait(0));
  EXPECT_FALSE(semaphore->wait(0));
}

TEST(DispatchSemaphoreTest, SignalFromAnotherThreadWakesAWaiter) {
  auto semaphore = DispatchSemaphore::make(0);
  std::atomic<int> woken{0};
  std::vector<std::thread> waiters;
  for (int i = 0; i < 3; ++i)
    waiters.emplace_back([&] {
      if (semaphore->wait(60)) ++woken;
    });
  for (int i = 0; i < 3; ++i) semaphore->signal();
  for (auto& waiter : waiters) waiter.join();
  EXPECT_EQ(woken.load(), 3);
  EXPECT_FALSE(semaphore->wait(0));  // every signal was taken once
}

TEST(DispatchSemaphoreTest, ANegativeStartIsAnAssertion) {
  ScopedThrowingAssertions throwing;
  EXPECT_THROW(DispatchSemaphore::make(-1), AssertionFailure);
}

TEST(DispatchOnceTest, RunsOnceAcrossThreadsAndEveryCallerSeesItDone) {
  DispatchOnce once;
  std::atomic<int> runs{0};
  std::atomic<bool> finished{false};
  std::atomic<int> callersThatSawItDone{0};
  std::vector<std::thread> callers;
  for (int i = 0; i < 8; ++i)
    callers.emplace_back([&] {
      // The 10 ms sleep makes the other callers arrive while the block is still running; perform
      // holds them until it finishes, so every caller sees finished set.
      once.perform([&] {
        ++runs;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        finished = true;
      });
      if (finished) ++callersThatSawItDone;
    });
  for (auto& caller : callers) caller.join();
  EXPECT_EQ(runs.load(), 1);
  EXPECT_EQ(callersThatSawItDone.load(), 8);
}

}  // namespace
}  // namespace platform
