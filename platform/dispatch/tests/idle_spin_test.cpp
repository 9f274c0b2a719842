// Staying awake before sleeping: when the window opens and closes, reading the run queue, and the
// hand-offs that meet a thread awake (pool workers, run loops) losing no work and no wake-up.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/dispatch/dispatch_queue.h"
#include "platform/dispatch/idle_spin.h"
#include "platform/dispatch/monotonic_time.h"
#include "platform/dispatch/run_loop.h"
#include "platform/dispatch/run_loop_source.h"
#include "platform/dispatch/run_main_loop.h"
#include "platform/dispatch/thread_pool.h"
#include "platform/dispatch/timer.h"

namespace platform {
namespace {

using std::chrono::microseconds;
using std::chrono::milliseconds;

// Makes cpuToSpare() answer as given while alive, so that the tests do not depend on the machine's load.
class CpuToSpare {
 public:
  explicit CpuToSpare(bool answer) { IdleSpin::setCpuToSpareForTesting(answer); }
  ~CpuToSpare() { IdleSpin::setCpuToSpareForTesting(std::nullopt); }
};

struct Spell {
  MonotonicClock::duration idle;
  bool work;
};

struct WindowCase {
  const char* name;
  std::vector<Spell> spells;
  bool cpuToSpare;
  bool open;
};

class IdleSpinWindowTest : public ::testing::TestWithParam<WindowCase> {};

TEST_P(IdleSpinWindowTest, OpensAfterWorkCameBackSoonAndClosesAfterItDidNot) {
  CpuToSpare spare(GetParam().cpuToSpare);
  IdleSpin spin;
  for (const auto& spell : GetParam().spells) spin.spellEnded(spell.idle, spell.work);
  EXPECT_EQ(spin.window(), GetParam().open ? MonotonicClock::duration(IdleSpin::kLongestWindow)
                                           : MonotonicClock::duration::zero());
}

INSTANTIATE_TEST_SUITE_P(
    Spells, IdleSpinWindowTest,
    ::testing::Values(WindowCase{"ClosedAtFirst", {}, true, false},
                      WindowCase{"WorkSoon", {{microseconds(300), true}}, true, true},
                      WindowCase{"WorkAtTheWindowsEnd", {{IdleSpin::kLongestWindow, true}}, true, true},
                      WindowCase{"WorkLate", {{microseconds(300), true}, {milliseconds(5), true}}, true, false},
                      WindowCase{"NothingForAWholeWindow", {{microseconds(300), true}, {milliseconds(2), false}},
                                 true, false},
                      // A deadline that ends a short spell says nothing about when work comes.
                      WindowCase{"ShortSpellWithoutWork", {{microseconds(300), true}, {microseconds(100), false}},
                                 true, true},
                      WindowCase{"SoonAgainAfterLate", {{milliseconds(5), true}, {microseconds(50), true}}, true, true},
                      WindowCase{"NoCpuToSpare", {{microseconds(300), true}}, false, false}),
    [](const ::testing::TestParamInfo<WindowCase>& info) { return std::string(info.param.name); });

TEST(IdleSpinTest, SpinUntilReturnsAsSoonAsReadyHoldsAndGivesUpAtItsEnd) {
  int calls = 0;
  EXPECT_TRUE(IdleSpin::spinUntil([&] { return ++calls == 3; }, MonotonicClock::now() + std::chrono::hours(1)));
  EXPECT_EQ(calls, 3);
  calls = 0;
  EXPECT_FALSE(IdleSpin::spinUntil([&] { return ++calls < 0; }, MonotonicClock::now() + microseconds(50)));
  EXPECT_GE(calls, 1);  // asked at least once, even with no time left
}

TEST(IdleSpinTest, ReadsTheRunnableThreadsFromTheLoadAverageText) {
  struct Case {
    std::string text;
    std::optional<long> running;
  };
  const std::vector<Case> cases{
      {"0.52 0.58 0.59 3/467 12345\n", 3},
      {"35.10 30.00 21.00 41/370 25612", 41},
      {"0.00 0.00 0.00 0/1 1", 0},
      {"", std::nullopt},
      {"0.52 0.58 0.59", std::nullopt},
      {"0.52 0.58 0.59 ", std::nullopt},
      {"0.52 0.58 0.59 3", std::nullopt},
      {"0.52 0.58 0.59 x/467 1", std::nullopt},
      {"0.52 0.58 0.59 -3/467 1", std::nullopt},
      {"0.52 0.58 0.59 99999999999999999999/4 1", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(IdleSpin::runnableThreadsIn(c.text), c.running) << c.text;
}

// Jobs handed to a pool whose idle worker stays awake, in bursts with pauses of every length around
// the window: each runs exactly once, whether the awake worker, a busy one or a woken one takes it.
TEST(IdleSpinTest, APoolWithAnAwakeWorkerRunsEveryJobOnce) {
  CpuToSpare spare(true);
  static auto* pool = new ThreadPool(4);  // never destroyed, like the shared pool: its threads outlive the test
  constexpr int kSubmitters = 3, kRounds = 300;
  std::vector<std::atomic<int>> runs(kSubmitters * kRounds * 2);
  std::vector<std::thread> submitters;
  for (int s = 0; s < kSubmitters; ++s) {
    submitters.emplace_back([&, s] {
      for (int round = 0; round < kRounds; ++round) {
        const int first = (s * kRounds + round) * 2;
        pool->submit([&runs, first] { ++runs[first]; });
        pool->submit([&runs, first] { ++runs[first + 1]; });
        const int pause = (round * 7 + s * 13) % 5;
        if (pause > 0) std::this_thread::sleep_for(microseconds(pause * pause * 100));  // 0 to 1.6 ms
      }
    });
  }
  for (auto& thread : submitters) thread.join();
  const auto limit = MonotonicClock::now() + std::chrono::seconds(60);
  auto allRan = [&] {
    for (const auto& count : runs)
      if (count.load() == 0) return false;
    return true;
  };
  while (!allRan() && MonotonicClock::now() < limit) std::this_thread::sleep_for(milliseconds(1));
  for (std::size_t i = 0; i < runs.size(); ++i) ASSERT_EQ(runs[i].load(), 1) << "job " << i;
}

// Work bounced between two serial queues and the main queue keeps each queue's order, also while
// their workers and the main loop stay awake between the hand-offs.
TEST(IdleSpinTest, HandOffsBetweenQueuesAndTheMainQueueKeepTheirOrder) {
  CpuToSpare spare(true);
  auto first = DispatchQueue::makeSerial("spin.first");
  auto second = DispatchQueue::makeSerial("spin.second");
  constexpr int kRounds = 400;
  std::vector<int> onFirst, onSecond, onMain;  // each written on its own queue only
  std::atomic<int> done{0};
  std::atomic<bool> offQueue{false};
  std::function<void(int)> bounce = [&](int round) {
    first->async([&, round] {
      offQueue = offQueue || !first->isCurrent();
      onFirst.push_back(round);
      second->async([&, round] {
        offQueue = offQueue || !second->isCurrent();
        onSecond.push_back(round);
        DispatchQueue::main()->async([&, round] {
          offQueue = offQueue || !DispatchQueue::main()->isCurrent();
          onMain.push_back(round);
          ++done;
          if (round + 1 < kRounds) bounce(round + 1);
        });
      });
    });
  };
  bounce(0);
  ASSERT_TRUE(runMainLoopUntil([&] { return done.load() == kRounds; }, 60));
  first->sync([] {});
  second->sync([] {});
  std::vector<int> expected(kRounds);
  for (int i = 0; i < kRounds; ++i) expected[i] = i;
  EXPECT_EQ(onFirst, expected);
  EXPECT_EQ(onSecond, expected);
  EXPECT_EQ(onMain, expected);
  EXPECT_FALSE(offQueue.load());
}

// A loop thread that runs until it handled something, fed from another thread with pauses of every
// length around the window, so that the work meets it awake, on its way to sleep and asleep.
class AwakeLoop {
 public:
  AwakeLoop() {
    runner_ = std::thread([this] {
      loop_ = RunLoop::current();
      auto keepAlive = RunLoopSource::make([] {});
      loop_->addSource(keepAlive, kRunLoopDefaultMode);
      ready_ = true;
      while (!finish_.load()) {
        if (loop_->runInMode(kRunLoopDefaultMode, kWaitForever, true) == RunLoopResult::Stopped) ++stops_;
      }
    });
    while (!ready_.load()) std::this_thread::yield();
  }
  ~AwakeLoop() {
    finish_ = true;
    loop_->perform([] {});
    runner_.join();
  }
  const std::shared_ptr<RunLoop>& loop() const { return loop_; }
  int stops() const { return stops_.load(); }

  // Waits (up to a minute) until `done` holds; false if it never did.
  static bool waitFor(const std::function<bool()>& done) {
    const auto limit = MonotonicClock::now() + std::chrono::seconds(60);
    while (!done()) {
      if (MonotonicClock::now() >= limit) return false;
      std::this_thread::yield();
    }
    return true;
  }
  static void pauseFor(int round) {
    const int step = round % 6;
    if (step > 0) std::this_thread::sleep_for(microseconds(step * step * 60));  // up to 1.5 ms
  }

 private:
  std::thread runner_;
  std::shared_ptr<RunLoop> loop_;
  std::atomic<bool> ready_{false}, finish_{false};
  std::atomic<int> stops_{0};
};

TEST(IdleSpinTest, ALoopThatStaysAwakeTakesEveryBlockSignalAndStop) {
  CpuToSpare spare(true);
  AwakeLoop awake;
  std::atomic<int> performed{0}, signalled{0};
  auto source = RunLoopSource::make([&] { ++signalled; });
  awake.loop()->addSource(source, kRunLoopDefaultMode);
  constexpr int kRounds = 150;
  for (int round = 0; round < kRounds; ++round) {
    AwakeLoop::pauseFor(round);
    awake.loop()->perform([&] { ++performed; });
    ASSERT_TRUE(AwakeLoop::waitFor([&] { return performed.load() == round + 1; })) << "block of round " << round;
    AwakeLoop::pauseFor(round + 3);
    source->signal();
    ASSERT_TRUE(AwakeLoop::waitFor([&] { return signalled.load() == round + 1; })) << "signal of round " << round;
    if (round % 10 == 0) {
      const int stops = awake.stops();
      AwakeLoop::pauseFor(round + 1);
      awake.loop()->stop();
      ASSERT_TRUE(AwakeLoop::waitFor([&] { return awake.stops() == stops + 1; })) << "stop of round " << round;
    }
  }
}

TEST(IdleSpinTest, ALoopThatStaysAwakeServesItsDescriptorsAndTimers) {
  CpuToSpare spare(true);
  AwakeLoop awake;
  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  std::atomic<int> reads{0}, fires{0};
  const FdSourceId id = awake.loop()->addFdSource(ends[0], kFdReadable, [&, fd = ends[0]](unsigned) {
    char c;
    if (::read(fd, &c, 1) == 1) ++reads;
  });
  constexpr int kRounds = 150;
  for (int round = 0; round < kRounds; ++round) {
    AwakeLoop::pauseFor(round);
    ASSERT_EQ(::write(ends[1], "x", 1), 1);
    ASSERT_TRUE(AwakeLoop::waitFor([&] { return reads.load() == round + 1; })) << "read of round " << round;
    // A timer due a little later, while the loop is likely still awake from the read.
    awake.loop()->addTimer(Timer::make(0.0002 * (round % 4), false, [&](Timer&) { ++fires; }), kRunLoopDefaultMode);
    ASSERT_TRUE(AwakeLoop::waitFor([&] { return fires.load() == round + 1; })) << "timer of round " << round;
  }
  awake.loop()->removeFdSource(id);
  ::close(ends[0]);
  ::close(ends[1]);
}

}  // namespace
}  // namespace platform
