/*
 * Runs Timer on real run loops, mostly one per fresh thread: the order in which due timers fire,
 * moving fire dates, how a repeating timer that fell behind skips missed fires, invalidation from
 * another thread and from the timer's own block, waking a sleeping loop, common modes, and binding
 * to one loop. Many tests put fire dates in the past so that a single zero-timeout pass of
 * runInMode fires them.
 */
#include "platform/dispatch/timer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/base/assert.h"
#include "platform/dispatch/run_loop.h"
#include "platform/dispatch/run_loop_source.h"
#include "platform/dispatch/tests/on_new_thread.h"

namespace platform {
namespace {

using dispatch_test::onNewThread;

TEST(TimerTest, FireInOrderOfFireDateWithTiesInSchedulingOrder) {
  onNewThread([] {
    auto loop = RunLoop::current();
    std::vector<std::string> seen;
    // Each call returns a block that appends its own copy of `name` to `seen`, so each timer can
    // be told apart by what it appends.
    auto record = [&](std::string name) { return [&seen, name](Timer&) { seen.push_back(name); }; };
    // All due at once, so that one pass of the loop has to order them.
    const Date base = Date::now().addingSeconds(-1);
    // Half a second after base is still half a second in the past, so this one is due too, just
    // last of the four.
    auto late = Timer::make(base.addingSeconds(0.5), 0, false, record("late"));
    auto tieFirst = Timer::make(base, 0, false, record("tie-scheduled-first"));
    auto tieSecond = Timer::make(base, 0, false, record("tie-scheduled-second"));
    // Added last but due first: the expected order follows fire dates, and adding order only
    // breaks the tie between tieFirst and tieSecond.
    auto earliest = Timer::make(base.addingSeconds(-0.5), 0, false, record("earliest"));
    // Due 50 ms from now, so the zero-timeout pass below leaves it alone.
    auto future = Timer::make(0.05, false, record("future"));
    loop->addTimer(future, kRunLoopDefaultMode);
    loop->addTimer(late, kRunLoopDefaultMode);
    loop->addTimer(tieFirst, kRunLoopDefaultMode);
    loop->addTimer(tieSecond, kRunLoopDefaultMode);
    loop->addTimer(earliest, kRunLoopDefaultMode);

    loop->runInMode(kRunLoopDefaultMode, 0);
    EXPECT_EQ(seen, (std::vector<std::string>{"earliest", "tie-scheduled-first", "tie-scheduled-second", "late"}));
    EXPECT_TRUE(loop->runUntil([&] { return seen.size() == 5; }, 10));
    EXPECT_EQ(seen.back(), "future");
    // One-shot timers are done and gone from the loop, which has nothing left to wait for.
    EXPECT_FALSE(late->isValid());
    EXPECT_FALSE(loop->containsTimer(late, kRunLoopDefaultMode));
    // Nothing is scheduled, so even a wait-forever run returns Finished at once instead of
    // blocking.
    EXPECT_EQ(loop->runInMode(kRunLoopDefaultMode, kWaitForever), RunLoopResult::Finished);
  });
}

TEST(TimerTest, SetFireDateMovesATimerAheadOfOthers) {
  onNewThread([] {
    auto loop = RunLoop::current();
    std::vector<std::string> seen;
    auto first = Timer::make(0.02, false, [&](Timer&) { seen.push_back("scheduled first"); });
    auto moved = Timer::make(60, false, [&](Timer&) { seen.push_back("moved"); });
    loop->addTimer(first, kRunLoopDefaultMode);
    loop->addTimer(moved, kRunLoopDefaultMode);
    const Date target = Date::now().addingSeconds(-0.5);
    // setFireDate() also wakes the loop, so the new past date is noticed without waiting out the
    // minute.
    moved->setFireDate(target);
    // fireDate() converts back through the process-clock offset, which is kept while it drifts by
    // under a millisecond, hence the 1 ms tolerance.
    EXPECT_NEAR(moved->fireDate().secondsSince1970(), target.secondsSince1970(), 1e-3);
    EXPECT_TRUE(loop->runUntil([&] { return seen.size() == 2; }, 10));
    EXPECT_EQ(seen, (std::vector<std::string>{"moved", "scheduled first"}));
  });
}

TEST(TimerTest, RepeatingTimerThatFellBehindSkipsMissedFires) {
  onNewThread([] {
    auto loop = RunLoop::current();
    int fires = 0;
    auto timer = Timer::make(1.0, true, [&](Timer&) { ++fires; });
    loop->addTimer(timer, kRunLoopDefaultMode);
    // In nextFireAfter: fired = now - 5.5 s, next = now - 4.5 s; integer division 4.5 s / 1 s
    // gives 4, plus 1 moves next five steps to about now + 0.5 s, so one fire and no burst.
    timer->setFireDate(Date::now().addingSeconds(-5.5));  // five and a half intervals behind

    loop->runInMode(kRunLoopDefaultMode, 0);
    EXPECT_EQ(fires, 1);
    const double untilNext = timer->fireDate().secondsSince(Date::now());
    EXPECT_GT(untilNext, 0.0);
    EXPECT_LE(untilNext, 1.0);
    // The next fire is about half a second away, so these passes fire nothing.
    loop->runInMode(kRunLoopDefaultMode, 0);
    loop->runInMode(kRunLoopDefaultMode, 0);
    EXPECT_EQ(fires, 1);
    EXPECT_TRUE(timer->isValid());
    EXPECT_EQ(timer->timeInterval(), 1.0);
    timer->invalidate();
  });
}

TEST(TimerTest, InvalidateFromAnotherThreadStopsFurtherFires) {
  std::atomic<int> fires{0};
  // Made on the test thread and scheduled on the runner's loop; 1 ms repeats give several fires
  // quickly.
  auto timer = Timer::make(0.001, true, [&](Timer&) { ++fires; });
  std::atomic<int> firesWhenInvalidated{-1};
  std::thread runner([&] {
    auto loop = RunLoop::current();
    loop->addTimer(timer, kRunLoopDefaultMode);
    // Returns once the timer is gone: the mode then has nothing to wait for.
    while (loop->runInMode(kRunLoopDefaultMode, 30) != RunLoopResult::Finished) {
    }
    EXPECT_FALSE(loop->containsTimer(timer, kRunLoopDefaultMode));
  });
  for (int i = 0; i < 30000 && fires < 3; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  ASSERT_GE(fires.load(), 3);
  // Called from the test thread while the runner's loop may be running the block at this moment.
  timer->invalidate();
  firesWhenInvalidated = fires.load();
  runner.join();
  EXPECT_FALSE(timer->isValid());
  // At most a fire that had already started when invalidate() was called.
  EXPECT_LE(fires.load(), firesWhenInvalidated.load() + 1);
}

// A loop asleep until a far deadline wakes for a timer another thread adds before that deadline,
// also when a timer due after it was added first (that one needs no wake-up of its own).
TEST(TimerTest, ATimerAddedFromAnotherThreadWakesALoopThatWouldSleepPastIt) {
  std::shared_ptr<RunLoop> loop;
  std::atomic<bool> ready{false}, fired{false};
  RunLoopResult result = RunLoopResult::Finished;
  std::chrono::steady_clock::duration slept{};
  std::thread runner([&] {
    loop = RunLoop::current();
    // A do-nothing source keeps the default mode from finishing at once, so the run sleeps toward
    // its 60 s timeout.
    auto keepAlive = RunLoopSource::make([] {});
    loop->addSource(keepAlive, kRunLoopDefaultMode);
    ready = true;
    const auto start = std::chrono::steady_clock::now();
    result = loop->runInMode(kRunLoopDefaultMode, 60);
    slept = std::chrono::steady_clock::now() - start;
  });
  while (!ready) std::this_thread::yield();
  std::this_thread::sleep_for(std::chrono::milliseconds(20));  // the loop is asleep by now
  auto far = Timer::make(3600, false, [](Timer&) {});
  loop->addTimer(far, kRunLoopDefaultMode);
  // The near timer stops the loop from its block, which is what ends runInMode with Stopped.
  loop->addTimer(Timer::make(0.01, false,
                             [&](Timer&) {
                               fired = true;
                               loop->stop();
                             }),
                 kRunLoopDefaultMode);
  runner.join();
  far->invalidate();
  EXPECT_TRUE(fired.load());
  EXPECT_EQ(result, RunLoopResult::Stopped);
  EXPECT_LT(slept, std::chrono::seconds(30));  // not the whole minute
}

TEST(TimerTest, OneShotFiresOnceAndFireByHandKeepsTheSchedule) {
  onNewThread([] {
    auto loop = RunLoop::current();
    int oneShotFires = 0;
    // Interval 0 is raised to the 0.1 ms minimum in make(), yet timeInterval() reports 0 because
    // the timer does not repeat.
    auto oneShot = Timer::make(0, false, [&](Timer& timer) {
      ++oneShotFires;
      EXPECT_TRUE(timer.isValid());  // invalid only after its block
    });
    EXPECT_EQ(oneShot->timeInterval(), 0.0);
    loop->addTimer(oneShot, kRunLoopDefaultMode);
    EXPECT_TRUE(loop->runUntil([&] { return oneShotFires == 1; }, 10));
    // finishFiring() invalidated it after the block, as it does for each one-shot timer.
    EXPECT_FALSE(oneShot->isValid());
    oneShot->fire();  // an invalid timer does nothing
    loop->addTimer(oneShot, kRunLoopDefaultMode);  // nor can it be scheduled again
    // attach() refused it because the timer is invalid, so the loop does not hold it.
    EXPECT_FALSE(loop->containsTimer(oneShot, kRunLoopDefaultMode));
    EXPECT_EQ(oneShotFires, 1);

    int repeatingFires = 0;
    auto repeating = Timer::make(60, true, [&](Timer&) { ++repeatingFires; });
    loop->addTimer(repeating, kRunLoopDefaultMode);
    const Date next = repeating->fireDate();
    // fire() runs the block without touching fireTime_; only the loop's fireIfDue() advances a
    // repeating timer's schedule.
    repeating->fire();
    EXPECT_EQ(repeatingFires, 1);
    EXPECT_TRUE(repeating->isValid());
    EXPECT_EQ(repeating->fireDate(), next);
    repeating->invalidate();
  });
}

TEST(TimerTest, ATimerCanInvalidateItselfFromItsBlock) {
  onNewThread([] {
    auto loop = RunLoop::current();
    int fires = 0;
    auto timer = Timer::make(0.001, true, [&](Timer& self) {
      // After this block returns, finishFiring() only clears the firing flag, since the timer
      // repeats and is already invalid.
      if (++fires == 3) self.invalidate();
    });
    loop->addTimer(timer, kRunLoopDefaultMode);
    // The third fire removes the timer, leaving the mode nothing to wait for, so the run finishes
    // before its 30 s timeout.
    EXPECT_EQ(loop->runInMode(kRunLoopDefaultMode, 30), RunLoopResult::Finished);
    EXPECT_EQ(fires, 3);
  });
}

TEST(TimerTest, TimersInCommonModesFireInEveryCommonModeOnly) {
  onNewThread([] {
    auto loop = RunLoop::current();
    loop->addCommonMode("Tracking");
    int fires = 0;
    // Already due; once fired, its 60 s interval puts the next fire a minute out.
    auto timer = Timer::make(Date::now().addingSeconds(-1), 60, true, [&](Timer&) { ++fires; });
    loop->addTimer(timer, kRunLoopCommonModes);
    loop->perform([] {}, {"Private"});
    loop->runInMode("Private", 0);
    EXPECT_EQ(fires, 0);
    loop->runInMode("Tracking", 0);
    EXPECT_EQ(fires, 1);
    // Moved back into the past so the default-mode pass has a due fire to take.
    timer->setFireDate(Date::now().addingSeconds(-1));
    loop->runInMode(kRunLoopDefaultMode, 0);
    EXPECT_EQ(fires, 2);
    timer->invalidate();
  });
}

TEST(TimerTest, ScheduledMakesATimerOnTheCurrentLoopsDefaultMode) {
  onNewThread([] {
    int fires = 0;
    auto timer = Timer::scheduled(0.001, false, [&](Timer&) { ++fires; });
    EXPECT_TRUE(RunLoop::current()->containsTimer(timer, kRunLoopDefaultMode));
    EXPECT_TRUE(RunLoop::current()->runUntil([&] { return fires == 1; }, 10));
  });
}

TEST(TimerTest, ATimerBelongsToOneRunLoop) {
  auto timer = Timer::make(60, false, [](Timer&) {});
  std::shared_ptr<RunLoop> other;
  onNewThread([&] { other = RunLoop::current(); });
  RunLoop::main()->addTimer(timer, "TimerTestMode");
  // For this scope, the failing PLATFORM_ASSERT in attach() shows up as a thrown AssertionFailure.
  ScopedThrowingAssertions throwing;
  EXPECT_THROW(other->addTimer(timer, kRunLoopDefaultMode), AssertionFailure);
  timer->invalidate();
  EXPECT_FALSE(RunLoop::main()->containsTimer(timer, "TimerTestMode"));
}

}  // namespace
}  // namespace platform
