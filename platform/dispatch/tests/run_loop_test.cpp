/*
 * Tests the run loop: which modes performed blocks and sources run in, how common modes spread to
 * modes added later, source order and signal merging, removal during a turn, wake-ups and stops
 * from other threads, nested runs, exceptions thrown out of a run, the main-thread loop and
 * delayed performs. Most tests run their body through onNewThread, so the loop they drive belongs
 * to that thread alone. The cross-thread tests start a runner thread, spin on an atomic `ready`
 * flag until it has made its loop, and then use waitUntilRunning before acting on it. Sources that
 * are never signalled act as keep-alives: they keep the default mode from being empty, so a run
 * waits instead of finishing at once.
 */
#include "platform/dispatch/run_loop.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/base/assert.h"
#include "platform/dispatch/run_loop_source.h"
#include "platform/dispatch/tests/on_new_thread.h"
#include "platform/dispatch/timer.h"

namespace platform {
namespace {

using dispatch_test::onNewThread;

// Blocks until `loop` is inside a run (bounded, so a broken loop fails instead of hanging).
bool waitUntilRunning(const RunLoop& loop) {
  // Polls once per millisecond, at most 10000 times, so it gives up after roughly ten seconds;
  // currentMode has a value only while a run is in progress (see RunsNestInOtherModes).
  for (int i = 0; i < 10000 && !loop.currentMode(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  return loop.currentMode().has_value();
}

TEST(RunLoopTest, PerformedBlocksRunInOrderInTheirModesOnly) {
  onNewThread([] {
    auto loop = RunLoop::current();
    std::vector<std::string> seen;
    // Blocks performed with no mode list go to the common modes, which include the default mode,
    // so "common" runs in the default run below.
    loop->perform([&] { seen.push_back("default"); }, {kRunLoopDefaultMode});
    loop->perform([&] { seen.push_back("private"); }, {"Private"});
    loop->perform([&] { seen.push_back("common"); });
    loop->perform([&] { seen.push_back("named common"); }, {kRunLoopCommonModes});
    loop->perform([&] { seen.push_back("both"); }, {"Private", kRunLoopDefaultMode});
    loop->perform([&] { seen.push_back("common or tracking"); }, {"Tracking", kRunLoopCommonModes});

    // Only the blocks whose modes match run, in the order they were performed: all of them except
    // "private", which stays queued.
    EXPECT_EQ(loop->runInMode(kRunLoopDefaultMode, 0), RunLoopResult::TimedOut);
    EXPECT_EQ(seen, (std::vector<std::string>{"default", "common", "named common", "both", "common or tracking"}));
    // The block left over from the default run now runs; it is the only one queued for "Private".
    EXPECT_EQ(loop->runInMode("Private", 0), RunLoopResult::TimedOut);
    EXPECT_EQ(seen.back(), "private");
    // Nothing is left for the default mode: the run does not wait.
    EXPECT_EQ(loop->runInMode(kRunLoopDefaultMode, kWaitForever), RunLoopResult::Finished);
  });
}

TEST(RunLoopTest, CommonModeItemsFollowModesAddedLater) {
  onNewThread([] {
    auto loop = RunLoop::current();
    int sourceRuns = 0;
    auto source = RunLoopSource::make([&] { ++sourceRuns; });
    // Added for the common modes, the source also joins any mode that becomes common later.
    loop->addSource(source, kRunLoopCommonModes);
    loop->addCommonMode("Tracking");
    EXPECT_TRUE(loop->containsSource(source, "Tracking"));
    EXPECT_FALSE(loop->containsSource(source, "Private"));

    bool ran = false;
    loop->perform([&] { ran = true; });
    source->signal();
    // The block performed with no modes is also a common-mode item, so a run of "Tracking" picks
    // it up just as it picks up the signalled source.
    loop->runInMode("Tracking", 0);
    EXPECT_TRUE(ran);
    EXPECT_EQ(sourceRuns, 1);

    // Removing from the common modes takes the source out of every mode it joined through them,
    // the default mode included.
    loop->removeSource(source, kRunLoopCommonModes);
    EXPECT_FALSE(loop->containsSource(source, "Tracking"));
    EXPECT_FALSE(loop->containsSource(source, kRunLoopDefaultMode));
  });
}

TEST(RunLoopTest, BlocksFromOtherThreadsWakeTheLoopAndRunInFifoOrder) {
  std::shared_ptr<RunLoop> loop;
  std::vector<int> seen;
  std::atomic<bool> ready{false};
  std::thread runner([&] {
    loop = RunLoop::current();
    // Never signalled, so it only keeps the default mode from being empty and the runner waits for
    // blocks instead of returning at once.
    auto keepAlive = RunLoopSource::make([] {});
    loop->addSource(keepAlive, kRunLoopDefaultMode);
    ready = true;
    EXPECT_TRUE(loop->runUntil([&] { return seen.size() == 200; }, 30));
  });
  while (!ready) std::this_thread::yield();
  for (int i = 0; i < 200; ++i) {
    loop->perform([&seen, i] { seen.push_back(i); });
    // Pauses at i = 0, 50, 100 and 150, so the loop likely falls asleep and each later batch must
    // wake it.
    if (i % 50 == 0) std::this_thread::sleep_for(std::chrono::milliseconds(2));  // let the loop wait
  }
  runner.join();
  ASSERT_EQ(seen.size(), 200u);
  for (int i = 0; i < 200; ++i) EXPECT_EQ(seen[i], i);
}

TEST(RunLoopTest, StopFromAnotherThreadEndsTheRunAndIsNotLostBeforeIt) {
  std::shared_ptr<RunLoop> loop;
  std::atomic<bool> ready{false};
  RunLoopResult first{}, second{};
  std::thread runner([&] {
    loop = RunLoop::current();
    auto keepAlive = RunLoopSource::make([] {});
    loop->addSource(keepAlive, kRunLoopDefaultMode);
    ready = true;
    first = loop->runInMode(kRunLoopDefaultMode, kWaitForever);
    // The stop is remembered while no run is going on, so the next run returns Stopped instead of
    // waiting forever.
    loop->stop();  // before the run: the run still returns
    second = loop->runInMode(kRunLoopDefaultMode, kWaitForever);
  });
  while (!ready) std::this_thread::yield();
  // Waiting until the run has started makes the stop below end a running loop rather than land
  // before the run begins.
  ASSERT_TRUE(waitUntilRunning(*loop));
  loop->stop();
  runner.join();
  EXPECT_EQ(first, RunLoopResult::Stopped);
  EXPECT_EQ(second, RunLoopResult::Stopped);
}

TEST(RunLoopTest, ReturnsAfterHandlingOneSourceWhenAsked) {
  std::shared_ptr<RunLoop> loop;
  std::shared_ptr<RunLoopSource> source;
  std::atomic<bool> ready{false};
  std::atomic<int> performed{0};
  RunLoopResult result{};
  std::thread runner([&] {
    loop = RunLoop::current();
    source = RunLoopSource::make([&] { ++performed; });
    loop->addSource(source, kRunLoopDefaultMode);
    ready = true;
    // The third argument makes the run return as soon as it has handled one source.
    result = loop->runInMode(kRunLoopDefaultMode, kWaitForever, true);
  });
  while (!ready) std::this_thread::yield();
  ASSERT_TRUE(waitUntilRunning(*loop));
  source->signal();
  runner.join();
  EXPECT_EQ(result, RunLoopResult::HandledSource);
  EXPECT_EQ(performed.load(), 1);
}

TEST(RunLoopTest, SignalsMergeAndSourcesRunByOrder) {
  onNewThread([] {
    auto loop = RunLoop::current();
    std::vector<std::string> seen;
    // The second argument sets the order: lower runs first, so "early" (-5) runs before "late" (5)
    // even though it was added after it.
    auto late = RunLoopSource::make([&] { seen.push_back("late"); }, 5);
    auto early = RunLoopSource::make([&] { seen.push_back("early"); }, -5);
    loop->addSource(late, kRunLoopDefaultMode);
    loop->addSource(early, kRunLoopDefaultMode);
    late->signal();
    // Two signals before a turn merge into a single perform.
    late->signal();
    early->signal();
    loop->runInMode(kRunLoopDefaultMode, 0);
    EXPECT_EQ(seen, (std::vector<std::string>{"early", "late"}));

    late->signal();
    // Invalidating after signalling drops the pending signal and removes the source from the loop,
    // so the turn below adds nothing.
    late->invalidate();
    EXPECT_FALSE(loop->containsSource(late, kRunLoopDefaultMode));
    loop->runInMode(kRunLoopDefaultMode, 0);
    EXPECT_EQ(seen.size(), 2u);
  });
}

// A source removed while its loop turns, by a source that runs before it in the same turn, does not
// run in that turn or later; removing it from another mode only leaves it running.
TEST(RunLoopTest, ASourceRemovedByAnEarlierSourceOfTheSameTurnDoesNotRun) {
  struct Case {
    const char* name;
    bool invalidate;          // invalidate instead of removing from the mode
    const char* removedFrom;  // the mode removeSource names
    bool runs;
  };
  const Case cases[] = {
      {"removed", false, kRunLoopDefaultMode, false},
      {"invalidated", true, kRunLoopDefaultMode, false},
      {"removed from another mode", false, "other", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    onNewThread([&] {
      auto loop = RunLoop::current();
      int victimRuns = 0;
      // Order 1 against the remover's 0: in one turn the remover always runs first and removes the
      // victim before its turn comes.
      auto victim = RunLoopSource::make([&] { ++victimRuns; }, 1);
      auto remover = RunLoopSource::make(
          [&] {
            if (c.invalidate)
              victim->invalidate();
            else
              loop->removeSource(victim, c.removedFrom);
          },
          0);
      loop->addSource(victim, kRunLoopDefaultMode);
      // Being in a second mode makes the "other" case keep the victim in the default mode, where
      // it then runs once per turn (1, then 2).
      loop->addSource(victim, "other");
      loop->addSource(remover, kRunLoopDefaultMode);
      // A first turn lists the sources, so the removal happens after the loop has them listed.
      loop->runInMode(kRunLoopDefaultMode, 0);
      victim->signal();
      remover->signal();
      loop->runInMode(kRunLoopDefaultMode, 0);
      EXPECT_EQ(victimRuns, c.runs ? 1 : 0);
      victim->signal();
      loop->runInMode(kRunLoopDefaultMode, 0);
      EXPECT_EQ(victimRuns, c.runs ? 2 : 0);
    });
  }
}

TEST(RunLoopTest, RunsNestInOtherModes) {
  onNewThread([] {
    auto loop = RunLoop::current();
    std::vector<std::string> seen;
    loop->perform(
        [&] {
          // Outside a run currentMode has no value; value_or gives "none".
          seen.push_back("outer in " + loop->currentMode().value_or("none"));
          loop->perform([&] { seen.push_back("inner in " + loop->currentMode().value_or("none")); }, {"Modal"});
          // A nested run inside a block of the default-mode run switches currentMode to "Modal"
          // and restores the outer mode when it returns.
          loop->runInMode("Modal", 0);
          seen.push_back("outer again in " + loop->currentMode().value_or("none"));
        },
        {kRunLoopDefaultMode});
    loop->runInMode(kRunLoopDefaultMode, 0);
    EXPECT_EQ(seen, (std::vector<std::string>{"outer in kCFRunLoopDefaultMode", "inner in Modal",
                                              "outer again in kCFRunLoopDefaultMode"}));
    EXPECT_FALSE(loop->currentMode().has_value());
  });
}

TEST(RunLoopTest, ASourceRunsInItsModeWhateverModeItWasSignalledIn) {
  onNewThread([] {
    auto loop = RunLoop::current();
    int performed = 0;
    // The signal is kept while the source is in no loop and is handled once the source is added.
    auto source = RunLoopSource::make([&] { ++performed; });
    // Signalled before it is in any loop.
    source->signal();
    loop->addSource(source, kRunLoopDefaultMode);
    EXPECT_EQ(loop->runInMode(kRunLoopDefaultMode, 1, true), RunLoopResult::HandledSource);
    EXPECT_EQ(performed, 1);

    // Signalled inside a nested run of a mode it is not in: the outer run performs it after.
    loop->perform(
        [&] {
          // The source is not in "Modal", so the nested run leaves the signal pending and a later
          // default-mode run performs it.
          loop->perform([&] { source->signal(); }, {"Modal"});
          loop->runInMode("Modal", 0);
        },
        {kRunLoopDefaultMode});
    EXPECT_TRUE(loop->runUntil([&] { return performed == 2; }, 2));
  });
}

TEST(RunLoopTest, ASourceSignalledDuringARunOfAnotherModeRunsInTheNextRunOfItsOwn) {
  onNewThread([] {
    auto loop = RunLoop::current();
    int performed = 0;
    auto source = RunLoopSource::make([&] { ++performed; });
    loop->addSource(source, "Modal");
    // The modal mode's sources are looked at; then a run of the default mode sees the signal and
    // must leave it for the modal mode.
    EXPECT_EQ(loop->runInMode("Modal", 0), RunLoopResult::TimedOut);
    // The default-mode run sees this signal but must not perform it: the source belongs only to
    // "Modal".
    loop->perform([&] { source->signal(); }, {kRunLoopDefaultMode});
    loop->runInMode(kRunLoopDefaultMode, 0);
    EXPECT_EQ(performed, 0);
    EXPECT_EQ(loop->runInMode("Modal", 0, true), RunLoopResult::HandledSource);
    EXPECT_EQ(performed, 1);
  });
}

TEST(RunLoopTest, SourcesLeftWhenOneThrowsRunInTheNextRunOfTheSameMode) {
  onNewThread([] {
    auto loop = RunLoop::current();
    bool laterRan = false;
    // Order -1 against 1 makes the throwing source run first in the turn.
    auto throwing = RunLoopSource::make([] { throw std::runtime_error("boom"); }, -1);
    auto later = RunLoopSource::make([&] { laterRan = true; }, 1);
    loop->addSource(throwing, kRunLoopDefaultMode);
    loop->addSource(later, kRunLoopDefaultMode);
    // A first turn with nothing signalled lists both sources before they are signalled.
    loop->runInMode(kRunLoopDefaultMode, 0);  // looks at the sources once, with none signalled
    throwing->signal();
    later->signal();
    // The exception leaves the run before "later" is performed; its signal stays pending.
    EXPECT_THROW(loop->runInMode(kRunLoopDefaultMode, 0), std::runtime_error);
    EXPECT_FALSE(laterRan);
    EXPECT_EQ(loop->runInMode(kRunLoopDefaultMode, 0, true), RunLoopResult::HandledSource);
    EXPECT_TRUE(laterRan);
  });
}

TEST(RunLoopTest, ABlockThatThrowsLeavesTheLoopUsable) {
  onNewThread([] {
    auto loop = RunLoop::current();
    bool later = false;
    loop->perform([] { throw std::runtime_error("boom"); });
    loop->perform([&] { later = true; });
    // The exception propagates out of the run, and the loop no longer reports a current mode
    // afterwards.
    EXPECT_THROW(loop->runInMode(kRunLoopDefaultMode, 0), std::runtime_error);
    EXPECT_FALSE(loop->currentMode().has_value());
    // The second block was not dropped with the first and runs now.
    loop->runInMode(kRunLoopDefaultMode, 0);
    EXPECT_TRUE(later);
  });
}

TEST(RunLoopTest, RunningAnotherThreadsLoopIsAnAssertion) {
  auto main = RunLoop::main();
  std::shared_ptr<RunLoop> workerLoop;
  onNewThread([&] {
    workerLoop = RunLoop::current();
    EXPECT_NE(workerLoop, main);
  });
  // Within this scope, failed assertions are thrown as AssertionFailure instead of ending the
  // program.
  ScopedThrowingAssertions throwing;
  EXPECT_THROW(workerLoop->runInMode(kRunLoopDefaultMode, 0), AssertionFailure);
  // The test body runs on the main thread, so this is the loop's own thread; the run fails because
  // the common-modes set is named as the mode to run.
  EXPECT_THROW(main->runInMode(kRunLoopCommonModes, 0), AssertionFailure);
}

TEST(RunLoopTest, MainLoopIsTheMainThreadsLoopFromEveryThread) {
  auto main = RunLoop::main();
  EXPECT_EQ(RunLoop::current(), main);
  onNewThread([&] {
    EXPECT_EQ(RunLoop::main(), main);
    EXPECT_NE(RunLoop::current(), main);
    EXPECT_EQ(RunLoop::current(), RunLoop::current());
  });
}

TEST(RunLoopTest, PerformAfterDelayRunsAfterQueuedBlocksAndCanBeCancelled) {
  onNewThread([] {
    auto loop = RunLoop::current();
    std::vector<std::string> seen;
    const auto start = MonotonicClock::now();
    MonotonicTime delayedAt{};
    loop->performAfterDelay(0.05, [&] {
      seen.push_back("delayed");
      delayedAt = MonotonicClock::now();
    });
    // Due before the 50 ms block but invalidated before any run, so it never runs.
    auto cancelled = loop->performAfterDelay(0.01, [&] { seen.push_back("cancelled"); });
    // Queued after both delayed blocks yet runs first: performed blocks do not wait for a delay.
    loop->perform([&] { seen.push_back("now"); });
    cancelled->invalidate();
    EXPECT_TRUE(loop->runUntil([&] { return seen.size() >= 2; }, 10));
    EXPECT_EQ(seen, (std::vector<std::string>{"now", "delayed"}));
    // The delayed block ran no earlier than its 0.05 s delay after start.
    EXPECT_GE(delayedAt - start, std::chrono::milliseconds(50));
  });
}

TEST(RunLoopTest, RunUntilSeesConditionsChangedByOtherThreads) {
  onNewThread([] {
    auto loop = RunLoop::current();  // nothing to wait for: only the polling sees the change
    std::atomic<bool> flag{false};
    std::thread setter([&] { flag = true; });
    EXPECT_TRUE(loop->runUntil([&] { return flag.load(); }, 30));
    setter.join();
    // With a condition that never holds, runUntil returns false once its 0.03 s limit has passed.
    EXPECT_FALSE(loop->runUntil([] { return false; }, 0.03));
  });
}

}  // namespace
}  // namespace platform
