/*
 * Tests for each DispatchQueue kind: the main queue, which only the main run loop serves; serial
 * queues; concurrent queues with barriers; and the per-QoS global queues that draw on
 * ThreadPool::shared. It also tests asyncAfter and runMainLoopUntil. Results are observed through
 * atomics, semaphores and groups. Main-queue work becomes visible only while runMainLoopUntil
 * turns the loop. drain waits for earlier blocks with an empty sync. Calls that would deadlock are
 * checked under ScopedThrowingAssertions.
 */
#include "platform/dispatch/dispatch_queue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/base/assert.h"
#include "platform/dispatch/dispatch_group.h"
#include "platform/dispatch/dispatch_semaphore.h"
#include "platform/dispatch/run_loop.h"
#include "platform/dispatch/run_loop_source.h"
#include "platform/dispatch/run_main_loop.h"
#include "platform/base/process_info.h"
#include "platform/dispatch/thread_pool.h"

namespace platform {
namespace {

// Waits for every block queued on `queue` so far.
void drain(const std::shared_ptr<DispatchQueue>& queue) { queue->sync([] {}); }

TEST(MainQueueTest, BlocksRunOnlyWhenTheMainLoopTurnsInACommonMode) {
  auto main = DispatchQueue::main();
  auto serial = DispatchQueue::makeSerial("helper");
  std::atomic<bool> ran{false};
  std::atomic<bool> ranOnMain{false};
  serial->async([&] {
    main->async([&] {
      ranOnMain = isMainThread();
      ran = true;
    });
  });
  // Draining the helper queue ensures main->async has already been called before the flag is
  // checked.
  drain(serial);
  EXPECT_FALSE(ran.load());  // queued, but the main loop has not turned

  // A mode outside the common modes does not serve the main queue.
  auto keepAlive = RunLoopSource::make([] {});
  RunLoop::main()->addSource(keepAlive, "MainQueueTestPrivateMode");
  RunLoop::main()->runInMode("MainQueueTestPrivateMode", 0);
  EXPECT_FALSE(ran.load());
  keepAlive->invalidate();

  // runMainLoopUntil turns the default mode, which serves the main queue.
  EXPECT_TRUE(runMainLoopUntil([&] { return ran.load(); }));
  EXPECT_TRUE(ranOnMain.load());
}

TEST(MainQueueTest, BlocksFromManyThreadsRunInTheOrderEachThreadQueuedThem) {
  auto main = DispatchQueue::main();
  std::vector<std::pair<int, int>> seen;  // (thread, index), touched on the main thread only
  std::vector<std::thread> producers;
  for (int t = 0; t < 4; ++t)
    producers.emplace_back([&, t] {
      for (int i = 0; i < 100; ++i) main->async([&seen, t, i] { seen.emplace_back(t, i); });
    });
  for (auto& producer : producers) producer.join();
  EXPECT_TRUE(runMainLoopUntil([&] { return seen.size() == 400; }));
  std::vector<int> next(4, 0);
  // next[t] starts at 0 and advances on each match, so each thread's indices must appear as 0..99
  // in order, while the threads may interleave freely.
  for (const auto& [thread, index] : seen) EXPECT_EQ(index, next[thread]++);
}

// Blocks queued by running blocks, and blocks run by a nested turn of the loop inside a block, all
// run once in the order they were queued, while the queue never quite empties.
TEST(MainQueueTest, BlocksQueuedByBlocksAndNestedTurnsKeepTheirOrder) {
  auto main = DispatchQueue::main();
  constexpr int kBlocks = 200;
  std::vector<int> seen;
  // Ten chains start at 0..9, and each block queues i+10, so the blocks are queued in the order
  // 0..199. Blocks with i%7==3 (3, 10, 17, ...) turn the loop nested; for example, the nested turn
  // inside block 3 runs 4..9 and later blocks before block 3 returns.
  std::function<void(int)> queue = [&](int i) {
    main->async([&, i] {
      seen.push_back(i);
      if (i + 10 < kBlocks) queue(i + 10);
      if (i % 7 == 3) RunLoop::main()->runInMode(kRunLoopDefaultMode, 0);
    });
  };
  for (int i = 0; i < 10; ++i) queue(i);
  EXPECT_TRUE(runMainLoopUntil([&] { return seen.size() >= kBlocks; }));
  // An extra 20 ms of turns would reveal any block run twice.
  runMainLoopUntil([] { return false; }, 0.02);
  ASSERT_EQ(seen.size(), static_cast<std::size_t>(kBlocks));
  for (int i = 0; i < kBlocks; ++i) EXPECT_EQ(seen[i], i);
}

TEST(MainQueueTest, SyncFromAWorkerCompletesWhileTheMainLoopTurns) {
  auto main = DispatchQueue::main();
  std::atomic<bool> done{false};
  int value = 0;
  bool ranOnMain = false;
  bool errorReachedCaller = false;
  std::thread worker([&] {
    // The worker blocks inside sync until the main loop runs the block. value and ranOnMain are
    // plain variables, read only after join.
    main->sync([&] {
      ranOnMain = isMainThread();
      value = 42;
    });
    try {
      // An exception thrown on the main thread is rethrown to the worker that called sync.
      main->sync([] { throw std::runtime_error("from the main thread"); });
    } catch (const std::runtime_error&) {
      errorReachedCaller = true;
    }
    done = true;
  });
  EXPECT_TRUE(runMainLoopUntil([&] { return done.load(); }));
  worker.join();
  EXPECT_EQ(value, 42);
  EXPECT_TRUE(ranOnMain);
  EXPECT_TRUE(errorReachedCaller);
}

TEST(MainQueueTest, SyncFromTheMainThreadIsAnAssertion) {
  ScopedThrowingAssertions throwing;
  bool ran = false;
  // A sync to the main queue from the main thread asserts before running the block.
  EXPECT_THROW(DispatchQueue::main()->sync([&] { ran = true; }), AssertionFailure);
  EXPECT_FALSE(ran);
}

TEST(MainQueueTest, IsCurrentOnTheMainThreadOnly) {
  auto main = DispatchQueue::main();
  EXPECT_TRUE(main->isCurrent());
  bool onWorker = true;
  std::thread([&] { onWorker = main->isCurrent(); }).join();
  EXPECT_FALSE(onWorker);
  EXPECT_EQ(main->kind(), DispatchQueue::Kind::Main);
}

TEST(SerialQueueTest, RunsBlocksOneAtATimeInFifoOrder) {
  auto queue = DispatchQueue::makeSerial("serial");
  EXPECT_EQ(queue->label(), "serial");
  std::vector<int> seen;
  std::atomic<int> running{0};
  std::atomic<int> mostAtOnce{0};
  for (int i = 0; i < 1000; ++i) {
    queue->async([&, i] {
      // running counts the blocks in progress, so mostAtOnce == 1 proves no two blocks overlapped;
      // seen needs no lock only because of that.
      const int now = ++running;
      if (now > mostAtOnce) mostAtOnce = now;
      seen.push_back(i);
      if (i % 100 == 0) std::this_thread::yield();
      --running;
    });
  }
  drain(queue);
  ASSERT_EQ(seen.size(), 1000u);
  for (int i = 0; i < 1000; ++i) EXPECT_EQ(seen[i], i);
  EXPECT_EQ(mostAtOnce.load(), 1);
}

TEST(SerialQueueTest, SyncWaitsForEarlierBlocksAndRunsOnTheCaller) {
  auto queue = DispatchQueue::makeSerial("serial");
  auto gate = DispatchSemaphore::make(0);
  std::vector<std::string> seen;
  // The async block waits on the gate, so the sync below must wait for it as well.
  queue->async([&] {
    EXPECT_TRUE(gate->wait(30));
    seen.push_back("async");
  });
  std::thread opener([&] { gate->signal(); });
  pid_t ranOn = 0;
  queue->sync([&] {
    seen.push_back("sync");
    ranOn = currentThreadId();
  });
  opener.join();
  EXPECT_EQ(seen, (std::vector<std::string>{"async", "sync"}));
  // The sync block ran on the calling thread itself, not on a queue worker.
  EXPECT_EQ(ranOn, currentThreadId());
}

TEST(SerialQueueTest, SyncPassesExceptionsAndLeavesTheQueueUsable) {
  auto queue = DispatchQueue::makeSerial("serial");
  EXPECT_THROW(queue->sync([] { throw std::runtime_error("boom"); }), std::runtime_error);
  bool ran = false;
  queue->async([&] { ran = true; });
  drain(queue);
  EXPECT_TRUE(ran);
}

// Each case deadlocks on the platform: sync onto a serial queue that the calling code holds.
TEST(SerialQueueTest, SyncOntoAQueueTheCallerHoldsIsAnAssertion) {
  ScopedThrowingAssertions throwing;
  auto first = DispatchQueue::makeSerial("first");
  auto second = DispatchQueue::makeSerial("second");

  bool direct = false;
  // Direct case: sync to the queue from its own block.
  first->sync([&] {
    try {
      first->sync([] {});
    } catch (const AssertionFailure&) {
      direct = true;
    }
  });
  EXPECT_TRUE(direct);

  bool throughChain = false;
  // Chain case: first holds second's sync, which syncs back to first.
  first->sync([&] {
    second->sync([&] {
      try {
        first->sync([] {});
      } catch (const AssertionFailure&) {
        throughChain = true;
      }
    });
  });
  EXPECT_TRUE(throughChain);

  std::atomic<bool> fromWorker{false};
  // Worker case: the same from an async block.
  first->async([&] {
    try {
      first->sync([] {});
    } catch (const AssertionFailure&) {
      fromWorker = true;
    }
  });
  drain(first);
  EXPECT_TRUE(fromWorker.load());

  // A worker on `first` waits in a main-queue sync; the main-thread block must not sync onto `first`.
  std::atomic<bool> done{false};
  bool acrossMainQueue = false;
  // first's worker waits in the main-queue sync, so the main-thread block syncing to first would
  // wait on that worker.
  first->async([&] {
    DispatchQueue::main()->sync([&] {
      try {
        first->sync([] {});
      } catch (const AssertionFailure&) {
        acrossMainQueue = true;
      }
    });
    done = true;
  });
  EXPECT_TRUE(runMainLoopUntil([&] { return done.load(); }));
  EXPECT_TRUE(acrossMainQueue);

  // The queue still works after all of that.
  bool ran = false;
  first->sync([&] { ran = true; });
  EXPECT_TRUE(ran);
}

TEST(SerialQueueTest, IsCurrentInsideItsBlocksAndTheSyncCallsMadeFromThem) {
  auto outer = DispatchQueue::makeSerial("outer");
  auto inner = DispatchQueue::makeSerial("inner");
  EXPECT_FALSE(outer->isCurrent());
  std::vector<bool> seen;
  outer->sync([&] {
    seen.push_back(outer->isCurrent());
    // The outer block is still on the stack inside inner's sync, so both queues count as current.
    inner->sync([&] {
      seen.push_back(inner->isCurrent());
      seen.push_back(outer->isCurrent());
    });
  });
  std::atomic<bool> inAsync{false};
  outer->async([&] { inAsync = outer->isCurrent() && !inner->isCurrent(); });
  drain(outer);
  EXPECT_EQ(seen, (std::vector<bool>{true, true, true}));
  EXPECT_TRUE(inAsync.load());
  EXPECT_FALSE(outer->isCurrent());
}

TEST(ConcurrentQueueTest, BlocksRunInParallel) {
  auto queue = DispatchQueue::makeConcurrent("concurrent");
  auto firstArrived = DispatchSemaphore::make(0);
  auto secondArrived = DispatchSemaphore::make(0);
  std::atomic<int> met{0};
  auto group = DispatchGroup::make();
  // Each block waits for the other: both finish only if they run at the same time.
  group->async(queue, [&] {
    firstArrived->signal();
    if (secondArrived->wait(30)) ++met;
  });
  group->async(queue, [&] {
    secondArrived->signal();
    if (firstArrived->wait(30)) ++met;
  });
  EXPECT_TRUE(group->wait(60));
  EXPECT_EQ(met.load(), 2);
}

TEST(ConcurrentQueueTest, SyncFromItsOwnBlockRuns) {
  auto queue = DispatchQueue::makeConcurrent("concurrent");
  bool ran = false;
  // On a concurrent queue a sync from its own block runs rather than deadlocking.
  queue->sync([&] { queue->sync([&] { ran = true; }); });
  EXPECT_TRUE(ran);
}

TEST(ConcurrentQueueTest, SyncFromItsOwnBlockBehindAPendingBarrierIsAnAssertion) {
  ScopedThrowingAssertions throwing;
  auto queue = DispatchQueue::makeConcurrent("concurrent");
  bool asserted = false;
  bool barrierRan = false;
  queue->sync([&] {
    queue->barrierAsync([&] { barrierRan = true; });  // waits for this block
    try {
      // The barrier waits for the running block, and this sync would wait behind the barrier, so
      // it asserts instead.
      queue->sync([] {});
    } catch (const AssertionFailure&) {
      asserted = true;
    }
  });
  // The drain's sync comes after the barrier, so the barrier has run by the time drain returns.
  drain(queue);
  EXPECT_TRUE(asserted);
  EXPECT_TRUE(barrierRan);
}

TEST(ConcurrentQueueTest, BarrierWaitsForEarlierBlocksAndHoldsLaterOnes) {
  auto queue = DispatchQueue::makeConcurrent("concurrent");
  auto release = DispatchSemaphore::make(0);
  std::atomic<int> earlierDone{0};
  std::atomic<int> earlierSeenByBarrier{-1};
  std::atomic<bool> barrierDone{false};
  std::atomic<int> laterAfterBarrier{0};
  auto group = DispatchGroup::make();
  for (int i = 0; i < 4; ++i)
    group->async(queue, [&] {
      EXPECT_TRUE(release->wait(30));
      ++earlierDone;
    });
  // The barrier is not added through the group, so enter and leave count it by hand.
  group->enter();
  queue->barrierAsync([&] {
    // All four earlier blocks must have finished before the barrier runs, so it should see 4.
    earlierSeenByBarrier = earlierDone.load();
    barrierDone = true;
    group->leave();
  });
  for (int i = 0; i < 4; ++i)
    group->async(queue, [&] {
      // Later blocks run only after the barrier, so each sees barrierDone.
      if (barrierDone) ++laterAfterBarrier;
    });
  for (int i = 0; i < 4; ++i) release->signal();
  EXPECT_TRUE(group->wait(60));
  EXPECT_EQ(earlierSeenByBarrier.load(), 4);
  EXPECT_EQ(laterAfterBarrier.load(), 4);
}

TEST(GlobalQueueTest, OneConcurrentQueuePerQualityOfService) {
  const std::vector<QualityOfService> all = {QualityOfService::UserInteractive, QualityOfService::UserInitiated,
                                             QualityOfService::Default, QualityOfService::Utility,
                                             QualityOfService::Background};
  std::set<DispatchQueue*> distinct;
  for (auto qos : all) {
    auto queue = DispatchQueue::global(qos);
    // Each call returns the same queue object, and the set below proves the five QoS queues are
    // distinct.
    EXPECT_EQ(queue, DispatchQueue::global(qos));
    EXPECT_EQ(queue->kind(), DispatchQueue::Kind::Concurrent);
    distinct.insert(queue.get());
    bool ran = false;
    queue->sync([&] { ran = true; });
    EXPECT_TRUE(ran);
  }
  EXPECT_EQ(distinct.size(), all.size());
  EXPECT_EQ(DispatchQueue::global(), DispatchQueue::global(QualityOfService::Default));
}

TEST(GlobalQueueTest, WorkersComeFromABoundedPool) {
  auto queue = DispatchQueue::global();
  std::mutex mutex;
  std::set<pid_t> threads;
  auto group = DispatchGroup::make();
  // 400 short sleeping blocks give the pool reason to grow; the distinct thread ids must still not
  // exceed maxThreads.
  for (int i = 0; i < 400; ++i)
    group->async(queue, [&] {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      std::lock_guard lock(mutex);
      threads.insert(currentThreadId());
    });
  EXPECT_TRUE(group->wait(60));
  EXPECT_LE(threads.size(), ThreadPool::shared().maxThreads());
  EXPECT_LE(ThreadPool::shared().threadCount(), ThreadPool::shared().maxThreads());
}

TEST(AsyncAfterTest, RunsAfterItsDelayInOrderOfDueTime) {
  auto queue = DispatchQueue::makeSerial("after");
  std::mutex mutex;
  std::vector<std::string> seen;
  auto record = [&](std::string name) {
    return [&, name] {
      std::lock_guard lock(mutex);
      seen.push_back(name);
    };
  };
  const auto start = MonotonicClock::now();
  std::atomic<bool> lateRan{false};
  MonotonicTime lateAt{};
  // The late block is queued first but due last. The two early blocks share a due time and keep
  // their queue order, and the plain async runs before either.
  queue->asyncAfter(0.2, [&] {
    record("late")();
    lateAt = MonotonicClock::now();
    lateRan = true;
  });
  queue->asyncAfter(0.05, record("early"));
  queue->asyncAfter(0.05, record("early, queued second"));
  queue->async(record("now"));
  // The loop polls up to 30000 times at 1 ms, so it waits at least 30 s before giving up.
  for (int i = 0; i < 30000 && !lateRan; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  ASSERT_TRUE(lateRan.load());
  std::lock_guard lock(mutex);
  EXPECT_EQ(seen, (std::vector<std::string>{"now", "early", "early, queued second", "late"}));
  // The late block ran no sooner than its 200 ms delay.
  EXPECT_GE(lateAt - start, std::chrono::milliseconds(200));
}

TEST(AsyncAfterTest, OnTheMainQueueRunsWhenTheMainLoopTurns) {
  bool ran = false;
  DispatchQueue::main()->asyncAfter(0.02, [&] { ran = isMainThread(); });
  EXPECT_TRUE(runMainLoopUntil([&] { return ran; }));
}

TEST(RunMainLoopUntilTest, ReturnsWhetherTheConditionHeldInTime) {
  // With timeout 0 the condition is still checked once, so a true condition returns true.
  EXPECT_TRUE(runMainLoopUntil([] { return true; }, 0));
  EXPECT_FALSE(runMainLoopUntil([] { return false; }, 0.03));

  // Seen even when the thread that changes it never touches the main loop.
  std::atomic<bool> flag{false};
  std::thread setter([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    flag = true;
  });
  // The condition is checked at least every 20 ms, so it is seen without any main-loop event.
  EXPECT_TRUE(runMainLoopUntil([&] { return flag.load(); }));
  setter.join();
}

TEST(RunMainLoopUntilTest, OnlyOnTheMainThread) {
  ScopedThrowingAssertions throwing;
  bool asserted = false;
  std::thread([&] {
    try {
      // A call off the main thread asserts instead of turning a loop.
      runMainLoopUntil([] { return true; });
    } catch (const AssertionFailure&) {
      asserted = true;
    }
  }).join();
  EXPECT_TRUE(asserted);
}

}  // namespace
}  // namespace platform
