// A run loop that sleeps without a time limit must wake for work that another thread hands it, also
// when the work arrives while the loop is on its way into the wait.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

#include "platform/base/process_info.h"
#include "platform/dispatch/current_thread.h"
#include "platform/dispatch/monotonic_time.h"
#include "platform/dispatch/run_loop.h"
#include "platform/dispatch/run_loop_source.h"

namespace platform {
namespace {

// How another thread hands the sleeping loop one piece of work that bumps `handled`.
struct Waker {
  const char* name;
  // Called once on the loop's thread before the runs; returns what the other thread calls.
  std::function<std::function<void()>(const std::shared_ptr<RunLoop>&, std::atomic<int>& handled)> prepare;
};

class RunLoopWakeTest : public ::testing::TestWithParam<Waker> {};

TEST_P(RunLoopWakeTest, ALoopSleepingWithoutTimeoutWakesForEveryPieceOfWork) {
  constexpr int kRounds = 300;
  std::shared_ptr<RunLoop> loop;
  std::function<void()> handOver;
  std::atomic<int> handled{0};
  std::atomic<bool> ready{false}, finished{false};
  std::thread runner([&] {
    loop = RunLoop::current();
    handOver = GetParam().prepare(loop, handled);
    auto keepAlive = RunLoopSource::make([] {});
    loop->addSource(keepAlive, kRunLoopDefaultMode);
    ready = true;
    // Every run waits without a deadline and returns only once it handled something.
    while (handled.load() < kRounds) {
      if (loop->runInMode(kRunLoopDefaultMode, kWaitForever, true) == RunLoopResult::Stopped) break;
    }
    finished = true;
  });
  while (!ready) std::this_thread::yield();
  for (int round = 0; round < kRounds; ++round) {
    // Odd rounds give the loop a moment to fall asleep; even rounds race with its way into the wait.
    if (round % 2 == 1) std::this_thread::sleep_for(std::chrono::microseconds(200));
    handOver();
    // The next piece only after this one ran, so that every piece needs a wake-up of its own.
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (handled.load() <= round && std::chrono::steady_clock::now() < limit) std::this_thread::yield();
    if (handled.load() <= round) break;  // a lost wake-up: fail below rather than hang
  }
  if (!finished) {
    // Only reached when a wake-up was lost: end the run so that the test fails instead of hanging.
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!finished && std::chrono::steady_clock::now() < limit) std::this_thread::yield();
    while (!finished) {
      loop->stop();
      std::this_thread::yield();
    }
  }
  runner.join();
  EXPECT_EQ(handled.load(), kRounds);
}

INSTANTIATE_TEST_SUITE_P(
    Wakers, RunLoopWakeTest,
    ::testing::Values(
        Waker{"Perform",
              [](const std::shared_ptr<RunLoop>& loop, std::atomic<int>& handled) -> std::function<void()> {
                return [loop, &handled] { loop->perform([&handled] { ++handled; }); };
              }},
        Waker{"SourceSignal",
              [](const std::shared_ptr<RunLoop>& loop, std::atomic<int>& handled) -> std::function<void()> {
                auto source = RunLoopSource::make([&handled] { ++handled; });
                loop->addSource(source, kRunLoopDefaultMode);
                return [source] { source->signal(); };
              }}),
    [](const ::testing::TestParamInfo<Waker>& info) { return std::string(info.param.name); });

TEST(RunLoopWakeTest, ASignalWhileOneIsPendingStillRunsTheSourceAgainLater) {
  std::atomic<int> performed{0};
  auto loop = std::shared_ptr<RunLoop>();
  std::thread runner([&] {
    loop = RunLoop::current();
    auto source = RunLoopSource::make([&] { ++performed; });
    loop->addSource(source, kRunLoopDefaultMode);
    source->signal();
    source->signal();  // merges with the pending one
    loop->runInMode(kRunLoopDefaultMode, 0);
    EXPECT_EQ(performed.load(), 1);
    source->signal();  // a new signal after the perform is not swallowed
    EXPECT_EQ(loop->runInMode(kRunLoopDefaultMode, kWaitForever, true), RunLoopResult::HandledSource);
    EXPECT_EQ(performed.load(), 2);
  });
  runner.join();
}

// The kept thread facts agree with the system's answers on the main thread, on another thread and
// in the child of a fork made on another thread, where that thread becomes the main thread.
TEST(CurrentThreadTest, KeptIdsMatchTheSystemsAlsoAfterAFork) {
  EXPECT_EQ(cachedCurrentThreadId(), currentThreadId());
  EXPECT_EQ(cachedIsMainThread(), isMainThread());
  int childStatus = -1;
  std::thread other([&] {
    EXPECT_EQ(cachedCurrentThreadId(), currentThreadId());
    EXPECT_FALSE(cachedIsMainThread());
    pid_t child = ::fork();
    if (child == 0) {
      bool right = cachedCurrentThreadId() == currentThreadId() && cachedIsMainThread() && isMainThread();
      ::_exit(right ? 0 : 1);
    }
    ASSERT_GT(child, 0);
    ASSERT_EQ(::waitpid(child, &childStatus, 0), child);
  });
  other.join();
  ASSERT_TRUE(WIFEXITED(childStatus));
  EXPECT_EQ(WEXITSTATUS(childStatus), 0);
}

}  // namespace
}  // namespace platform
