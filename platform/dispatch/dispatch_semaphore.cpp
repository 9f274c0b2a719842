#include "platform/dispatch/dispatch_semaphore.h"

#include "platform/base/assert.h"
#include "platform/dispatch/monotonic_time.h"

namespace platform {

std::shared_ptr<DispatchSemaphore> DispatchSemaphore::make(long value) {
  PLATFORM_ASSERT(value >= 0, "A semaphore starts with a value of 0 or more.");
  return std::make_shared<DispatchSemaphore>(Passkey{}, value);
}

DispatchSemaphore::DispatchSemaphore(Passkey, long value) : value_(value) {}

bool DispatchSemaphore::signal() {
  std::lock_guard lock(mutex_);
  ++value_;
  // True when a waiter will take this signal (not one that an earlier signal already serves).
  if (value_ > waiters_) return false;
  available_.notify_one();
  return true;
}

bool DispatchSemaphore::wait(double timeoutSeconds) {
  std::unique_lock lock(mutex_);
  ++waiters_;
  const bool taken = available_.wait_until(lock, deadlineAfter(timeoutSeconds), [this] { return value_ > 0; });
  --waiters_;
  if (taken) --value_;
  return taken;
}

}  // namespace platform
