// A block handed to the main queue runs at once only when the queue would run it next anyway;
// otherwise it waits its turn like any queued block.
#include "platform/dispatch/main_queue.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/dispatch/queue_frame.h"
#include "platform/dispatch/run_loop.h"
#include "platform/dispatch/run_main_loop.h"
#include "platform/dispatch/timer.h"

namespace platform {
namespace {

constexpr const char* kPrivateMode = "MainQueueRunNowPrivateMode";

struct Probe {
  std::vector<std::string> log;  // touched on the main thread only
  bool ranOnQueue = false;

  // Hands a block to runNowOrAsync; true when it ran before the call returned.
  bool tryNow() {
    const std::size_t before = log.size();
    const auto& main = MainQueue::instance();
    main->runNowOrAsync([this, &main] {
      ranOnQueue = main->isCurrent() && queueFrameChainContains(main.get());
      log.push_back("probe");
    });
    return log.size() > before;
  }
};

TEST(MainQueueRunNowTest, RunsAtOnceOnlyWhenTheQueueWouldRunTheBlockNext) {
  const auto& main = MainQueue::instance();
  auto loop = RunLoop::main();
  struct Case {
    std::string name;
    bool atOnce;
    // Makes the probe try in its situation; `atOnce` receives tryNow's answer.
    std::function<void(Probe&, bool& atOnce)> setUp;
    std::vector<std::string> order;  // of the blocks the case logs
  };
  const std::vector<Case> cases = {
      {"in a callout of the loop, nothing queued", true,
       [&](Probe& probe, bool& atOnce) { loop->perform([&] { atOnce = probe.tryNow(); }); },
       {"probe"}},
      {"a block is waiting", false,
       [&](Probe& probe, bool& atOnce) {
         loop->perform([&] {
           main->async([&] { probe.log.push_back("queued"); });
           atOnce = probe.tryNow();
         });
       },
       {"queued", "probe"}},
      {"inside a running block of the queue", false,
       [&](Probe& probe, bool& atOnce) {
         main->async([&] {
           atOnce = probe.tryNow();
           probe.log.push_back("block");
         });
       },
       {"block", "probe"}},
      {"inside a block run at once", false,
       [&](Probe& probe, bool& atOnce) {
         loop->perform([&] {
           main->runNowOrAsync([&] {
             atOnce = probe.tryNow();
             probe.log.push_back("outer");
           });
         });
       },
       {"outer", "probe"}},
      {"the loop runs in a mode the queue does not serve", false,
       [&](Probe& probe, bool& atOnce) {
         loop->perform([&] { atOnce = probe.tryNow(); }, {kPrivateMode});
         loop->runInMode(kPrivateMode, 0);
       },
       {"probe"}},
      {"another thread", false,
       [&](Probe& probe, bool& atOnce) { std::thread([&] { atOnce = probe.tryNow(); }).join(); }, {"probe"}},
      {"the loop is not running", false, [&](Probe& probe, bool& atOnce) { atOnce = probe.tryNow(); }, {"probe"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Probe probe;
    bool atOnce = !c.atOnce;
    c.setUp(probe, atOnce);
    ASSERT_TRUE(runMainLoopUntil([&] { return probe.log.size() == c.order.size(); }));
    runMainLoopUntil([] { return false; }, 0.02);
    EXPECT_EQ(atOnce, c.atOnce);
    EXPECT_EQ(probe.log, c.order);
    EXPECT_TRUE(probe.ranOnQueue);
  }
}

// A block run at once that throws leaves the queue as it was: the next one runs at once again.
TEST(MainQueueRunNowTest, ABlockThatThrowsLeavesTheQueueUsable) {
  auto loop = RunLoop::main();
  bool threw = false;
  bool atOnce = false;
  Probe probe;
  loop->perform([&] {
    try {
      MainQueue::instance()->runNowOrAsync([] { throw std::runtime_error("from the block"); });
    } catch (const std::runtime_error&) {
      threw = true;
    }
    atOnce = probe.tryNow();
  });
  ASSERT_TRUE(runMainLoopUntil([&] { return !probe.log.empty(); }));
  EXPECT_TRUE(threw);
  EXPECT_TRUE(atOnce);
}

// A block run at once from a timer's handler is still the queue's work: a run that returns after
// a handled source returns after it, as it would have had the block been queued. Otherwise a caller
// that sleeps in such runs until the block's effect shows would sleep on with nothing left to wake it.
TEST(MainQueueRunNowTest, ABlockRunAtOnceFromATimerEndsARunThatReturnsAfterASource) {
  auto loop = RunLoop::main();
  DispatchQueue::main();  // the queue's source keeps the mode from being empty
  bool ranAtOnce = false;
  auto timer = Timer::make(0.01, false, [&](Timer&) {
    Probe probe;
    ranAtOnce = probe.tryNow();
  });
  loop->addTimer(timer, kRunLoopDefaultMode);
  const auto started = MonotonicClock::now();
  EXPECT_EQ(loop->runInMode(kRunLoopDefaultMode, 3.0, true), RunLoopResult::HandledSource);
  EXPECT_TRUE(ranAtOnce);
  EXPECT_LT(MonotonicClock::now() - started, std::chrono::seconds(2));
  timer->invalidate();
}

}  // namespace
}  // namespace platform
