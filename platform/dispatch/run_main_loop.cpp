/*
 * Turns the main thread's run loop in its default mode until a condition holds or the timeout
 * passes, after first making sure the main dispatch queue is installed in that loop.
 */
#include "platform/dispatch/run_main_loop.h"

#include "platform/base/assert.h"
#include "platform/dispatch/dispatch_queue.h"
#include "platform/dispatch/run_loop.h"
#include "platform/dispatch/current_thread.h"

namespace platform {

bool runMainLoopUntil(const std::function<bool()>& condition, double timeoutSeconds) {
  PLATFORM_ASSERT(cachedIsMainThread(), "runMainLoopUntil turns the main run loop: call it on the main thread.");
  PLATFORM_ASSERT(condition != nullptr, "The condition must not be empty.");
  DispatchQueue::main();  // installs the main queue in the main run loop
  // True only when the condition held; a condition already true returns at once, without turning
  // the loop.
  return RunLoop::main()->runUntil(condition, timeoutSeconds, kRunLoopDefaultMode);
}

}  // namespace platform
