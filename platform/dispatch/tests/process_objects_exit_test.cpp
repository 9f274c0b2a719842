// Run loops keep working while the program exits: a thread turning its loop in the default mode
// then (the delayed blocks' thread, a worker waiting for a fetch) still runs what is performed on
// it (see exit_test_support.h).
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <thread>

#include "platform/base/tests/exit_test_support.h"
#include "platform/dispatch/dispatch_semaphore.h"
#include "platform/dispatch/monotonic_time.h"
#include "platform/dispatch/run_loop.h"
#include "platform/dispatch/run_loop_source.h"

namespace platform {
namespace {

// A thread of its own that turns its run loop in the default mode for the life of the process.
const std::shared_ptr<RunLoop>& turningLoop() {
  static const auto* loop = [] {
    auto started = DispatchSemaphore::make(0);
    auto* made = new std::shared_ptr<RunLoop>;
    std::thread([started, made] {
      *made = RunLoop::current();
      // Never signalled: it keeps the mode from being empty, so the loop waits for work.
      (*made)->addSource(RunLoopSource::make([] {}), kRunLoopDefaultMode);
      started->signal();
      for (;;) (*made)->runInMode(kRunLoopDefaultMode, kWaitForever);
    }).detach();
    started->wait(kWaitForever);
    return made;
  }();
  return *loop;
}

// Performs a block on that loop and waits until it ran.
void performOnATurningLoop() {
  auto ran = DispatchSemaphore::make(0);
  turningLoop()->perform([ran] { ran->signal(); }, {kRunLoopDefaultMode});
  if (!ran->wait(kWaitForever)) std::_Exit(3);
}

TEST(ProcessObjectsAtExit, ARunLoopStillRunsWhatIsPerformedWhileTheProgramExits) {
  test_support::expectUsableAfterTheStaticsWent({"a thread's loop turning in the default mode", performOnATurningLoop});
}

}  // namespace
}  // namespace platform
