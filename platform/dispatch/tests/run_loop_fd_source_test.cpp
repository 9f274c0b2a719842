// File-descriptor sources of a run loop: readiness wakes a sleeping loop, removed sources stay
// silent, and sources follow their modes.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/dispatch/monotonic_time.h"
#include "platform/dispatch/run_loop.h"
#include "platform/dispatch/tests/on_new_thread.h"
#include "platform/dispatch/timer.h"

namespace platform {
namespace {

using dispatch_test::onNewThread;

// A pipe whose ends close with it.
struct Pipe {
  int read = -1, write = -1;
  Pipe() {
    int ends[2];
    EXPECT_EQ(::pipe(ends), 0);
    read = ends[0];
    write = ends[1];
  }
  ~Pipe() {
    ::close(read);
    ::close(write);
  }
  void put() const { EXPECT_EQ(::write(write, "x", 1), 1); }
  void take() const {
    char c;
    EXPECT_EQ(::read(read, &c, 1), 1);
  }
};

TEST(RunLoopFdSourceTest, AReadableDescriptorWakesALoopSleepingWithoutDeadline) {
  Pipe pipe;
  std::atomic<bool> ready{false};
  std::vector<unsigned> seen;
  RunLoopResult result{};
  std::thread runner([&] {
    auto loop = RunLoop::current();
    loop->addFdSource(pipe.read, kFdReadable, [&](unsigned what) {
      seen.push_back(what);
      pipe.take();
    }, kRunLoopDefaultMode);
    ready = true;
    result = loop->runInMode(kRunLoopDefaultMode, kWaitForever, true);
  });
  while (!ready) std::this_thread::yield();
  std::this_thread::sleep_for(std::chrono::milliseconds(20));  // most likely asleep in poll() by now
  pipe.put();
  runner.join();  // hangs (and the test times out) if the write did not wake the loop
  EXPECT_EQ(result, RunLoopResult::HandledSource);
  EXPECT_EQ(seen, std::vector<unsigned>{kFdReadable});
}

TEST(RunLoopFdSourceTest, WritableInterestAndHangUpAreReported) {
  onNewThread([] {
    auto loop = RunLoop::current();
    Pipe pipe;
    unsigned writeSide = 0, readSide = 0;
    auto writable = loop->addFdSource(pipe.write, kFdWritable, [&](unsigned what) { writeSide |= what; },
                                      kRunLoopDefaultMode);
    EXPECT_EQ(loop->runInMode(kRunLoopDefaultMode, 1, true), RunLoopResult::HandledSource);
    EXPECT_EQ(writeSide, kFdWritable);
    loop->removeFdSource(writable);

    auto other = std::make_unique<Pipe>();
    loop->addFdSource(other->read, kFdReadable, [&](unsigned what) { readSide |= what; }, kRunLoopDefaultMode);
    ::close(other->write);  // the reader sees end of file: readable and hung up
    other->write = ::dup(other->read);
    EXPECT_EQ(loop->runInMode(kRunLoopDefaultMode, 1, true), RunLoopResult::HandledSource);
    EXPECT_TRUE(readSide & kFdReadable);
    EXPECT_TRUE(readSide & kFdError);
  });
}

TEST(RunLoopFdSourceTest, ARemovedSourceNeverFiresEvenWhenReadyInTheSameTurn) {
  onNewThread([] {
    auto loop = RunLoop::current();
    Pipe first, second, third;
    int firstCalls = 0, secondCalls = 0;
    FdSourceId secondId = 0;
    // Both ready in one turn: the first handler removes the second, which must not run.
    loop->addFdSource(first.read, kFdReadable, [&](unsigned) {
      ++firstCalls;
      first.take();
      loop->removeFdSource(secondId);
    }, kRunLoopDefaultMode);
    secondId = loop->addFdSource(second.read, kFdReadable, [&](unsigned) { ++secondCalls; }, kRunLoopDefaultMode);
    // Removed before it was ever ready.
    int thirdCalls = 0;
    loop->removeFdSource(loop->addFdSource(third.read, kFdReadable, [&](unsigned) { ++thirdCalls; }));
    first.put();
    second.put();
    third.put();
    loop->runInMode(kRunLoopDefaultMode, 0.05);
    EXPECT_EQ(firstCalls, 1);
    EXPECT_EQ(secondCalls, 0);
    EXPECT_EQ(thirdCalls, 0);
    loop->removeFdSource(12345);  // unknown ids are ignored
  });
}

TEST(RunLoopFdSourceTest, ASourceRemovedByABlockOfTheSameTurnNeverFires) {
  onNewThread([] {
    auto loop = RunLoop::current();
    Pipe pipe;
    int calls = 0;
    const FdSourceId id = loop->addFdSource(pipe.read, kFdReadable, [&](unsigned) { ++calls; }, kRunLoopDefaultMode);
    pipe.put();
    // The descriptor is ready when the turn starts; the block runs before descriptors are handled.
    loop->perform([&] { loop->removeFdSource(id); });
    loop->runInMode(kRunLoopDefaultMode, 0);
    EXPECT_EQ(calls, 0);
  });
}

TEST(RunLoopFdSourceTest, ARemovedHandlerIsReleasedAtOnceAndNeverRunsForTheNextSource) {
  onNewThread([] {
    auto loop = RunLoop::current();
    Pipe first, second;
    auto firstState = std::make_shared<int>(0);
    int secondCalls = 0;
    // Removed outside any turn, and removed from its own handler while running.
    const FdSourceId idle = loop->addFdSource(first.read, kFdReadable, [firstState](unsigned) { ++*firstState; });
    loop->removeFdSource(idle);
    EXPECT_EQ(firstState.use_count(), 1);
    FdSourceId self = 0;
    self = loop->addFdSource(first.read, kFdReadable, [&, firstState](unsigned) {
      loop->removeFdSource(self);
      loop->addFdSource(second.read, kFdReadable, [&](unsigned) { ++secondCalls; });
      // The running handler and what it holds are still alive.
      ++*firstState;
    });
    first.put();
    second.put();
    loop->runInMode(kRunLoopDefaultMode, 0);
    EXPECT_EQ(*firstState, 1);
    EXPECT_EQ(firstState.use_count(), 1);
    EXPECT_TRUE(loop->runUntil([&] { return secondCalls > 0; }, 2));
    EXPECT_EQ(*firstState, 1);
    first.take();
    second.take();
  });
}

TEST(RunLoopFdSourceTest, SourcesFollowTheirModes) {
  onNewThread([] {
    auto loop = RunLoop::current();
    Pipe pipe;
    pipe.put();  // stays readable: level-triggered sources report on every turn
    std::vector<std::string> seen;
    auto privateOnly = loop->addFdSource(pipe.read, kFdReadable, [&](unsigned) { seen.push_back("private"); },
                                         "Private");
    loop->addFdSource(pipe.read, kFdReadable, [&](unsigned) { seen.push_back("common"); });

    EXPECT_EQ(loop->runInMode(kRunLoopDefaultMode, 0), RunLoopResult::TimedOut);
    EXPECT_EQ(seen, std::vector<std::string>{"common"});

    // "Private" is not a common mode yet: only its own source runs there.
    seen.clear();
    loop->runInMode("Private", 0);
    EXPECT_EQ(seen, std::vector<std::string>{"private"});

    // Made a common mode, it gets the common-modes source too.
    seen.clear();
    loop->addCommonMode("Private");
    loop->runInMode("Private", 0);
    EXPECT_EQ(seen, (std::vector<std::string>{"private", "common"}));

    // A source keeps its mode from being empty; without it the run finishes at once.
    loop->removeFdSource(privateOnly);
    EXPECT_EQ(loop->runInMode("Other", 1), RunLoopResult::Finished);
    auto keeps = loop->addFdSource(pipe.write, kFdReadable, [](unsigned) {}, "Other");
    EXPECT_EQ(loop->runInMode("Other", 0.01), RunLoopResult::TimedOut);
    loop->removeFdSource(keeps);
    EXPECT_EQ(loop->runInMode("Other", 1), RunLoopResult::Finished);
  });
}

TEST(RunLoopFdSourceTest, TimersAndBlocksStillRunBesideSourcesThatNeverBecomeReady) {
  onNewThread([] {
    auto loop = RunLoop::current();
    Pipe pipe;
    loop->addFdSource(pipe.read, kFdReadable, [](unsigned) { ADD_FAILURE() << "never readable"; });
    bool fired = false, performed = false;
    loop->performAfterDelay(0.01, [&] { fired = true; });
    std::thread other([&] { loop->perform([&] { performed = true; }); });
    EXPECT_TRUE(loop->runUntil([&] { return fired && performed; }, 10));
    other.join();
  });
}

TEST(RunLoopFdSourceTest, AnIdleSourceIsNotPolledAndKeepsNoModeUntilItsEventsAreSetAgain) {
  onNewThread([] {
    auto loop = RunLoop::current();
    Pipe pipe;
    pipe.put();  // readable throughout
    int calls = 0;
    const FdSourceId id = loop->addFdSource(pipe.read, kFdReadable, [&](unsigned) { ++calls; }, "Watch");
    loop->setFdSourceEvents(id, 0);
    EXPECT_EQ(loop->runInMode("Watch", 1), RunLoopResult::Finished);
    EXPECT_EQ(calls, 0);

    // Watched again with the same handler.
    loop->setFdSourceEvents(id, kFdReadable);
    EXPECT_EQ(loop->runInMode("Watch", 0, true), RunLoopResult::HandledSource);
    EXPECT_EQ(calls, 1);

    // Writable only: a pipe's read end never is, so the handler stays silent until the deadline.
    loop->setFdSourceEvents(id, kFdWritable);
    EXPECT_EQ(loop->runInMode("Watch", 0.02), RunLoopResult::TimedOut);
    EXPECT_EQ(calls, 1);

    loop->removeFdSource(id);
    loop->setFdSourceEvents(id, kFdReadable);  // unknown ids are ignored
    EXPECT_EQ(loop->runInMode("Watch", 1), RunLoopResult::Finished);
    EXPECT_EQ(calls, 1);
  });
}

TEST(RunLoopFdSourceTest, ASourceMadeIdleByAHandlerOfTheSameTurnDoesNotRun) {
  onNewThread([] {
    auto loop = RunLoop::current();
    Pipe first, second;
    first.put();
    second.put();
    int firstCalls = 0, secondCalls = 0;
    FdSourceId firstId = 0, secondId = 0;
    // Whichever runs first makes the other idle: only one handler runs in the turn.
    firstId = loop->addFdSource(first.read, kFdReadable, [&](unsigned) {
      ++firstCalls;
      loop->setFdSourceEvents(secondId, 0);
    });
    secondId = loop->addFdSource(second.read, kFdReadable, [&](unsigned) {
      ++secondCalls;
      loop->setFdSourceEvents(firstId, 0);
    });
    loop->runInMode(kRunLoopDefaultMode, 0);
    EXPECT_EQ(firstCalls + secondCalls, 1);
    loop->removeFdSource(firstId);
    loop->removeFdSource(secondId);
  });
}

TEST(RunLoopFdSourceTest, EventsSetFromAnotherThreadWakeASleepingLoop) {
  Pipe pipe;
  pipe.put();
  std::shared_ptr<RunLoop> runnerLoop;
  std::atomic<FdSourceId> id{0};
  std::atomic<int> calls{0};
  RunLoopResult result{};
  std::thread runner([&] {
    auto loop = RunLoop::current();
    // A timer far away keeps the mode from being empty while the source is idle.
    auto keep = loop->performAfterDelay(60, [] {});
    const FdSourceId added = loop->addFdSource(pipe.read, kFdReadable, [&](unsigned) { ++calls; },
                                               kRunLoopDefaultMode);
    loop->setFdSourceEvents(added, 0);
    runnerLoop = loop;
    id = added;
    result = loop->runInMode(kRunLoopDefaultMode, 10, true);
    loop->removeFdSource(added);
    keep->invalidate();
  });
  while (id.load() == 0) std::this_thread::yield();
  std::this_thread::sleep_for(std::chrono::milliseconds(20));  // most likely asleep in poll() by now
  EXPECT_EQ(calls.load(), 0);
  runnerLoop->setFdSourceEvents(id.load(), kFdReadable);
  runner.join();
  EXPECT_EQ(result, RunLoopResult::HandledSource);
  EXPECT_EQ(calls.load(), 1);
}

}  // namespace
}  // namespace platform
