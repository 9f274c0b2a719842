#include "platform/dispatch/delayed_blocks.h"

#include <future>
#include <memory>
#include <thread>

#include "platform/dispatch/run_loop.h"
#include "platform/dispatch/run_loop_source.h"

namespace platform {
namespace {

std::shared_ptr<RunLoop> startDelayThread() {
  std::promise<std::shared_ptr<RunLoop>> started;
  auto loopFuture = started.get_future();
  std::thread([&started] {
    auto loop = RunLoop::current();
    // Never signalled: it keeps the default mode from being empty, so the loop waits for timers.
    auto keepAlive = RunLoopSource::make([] {});
    loop->addSource(keepAlive, kRunLoopDefaultMode);
    started.set_value(loop);
    for (;;) loop->runInMode(kRunLoopDefaultMode, kWaitForever);
  }).detach();
  return loopFuture.get();
}

}  // namespace

void runAfterDelay(double seconds, std::function<void()> block) {
  // Never destroyed: the thread runs for the life of the process.
  static const auto* loop = new std::shared_ptr<RunLoop>(startDelayThread());
  (*loop)->performAfterDelay(seconds, std::move(block), {kRunLoopDefaultMode});
}

}  // namespace platform
