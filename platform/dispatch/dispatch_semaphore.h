// A counting semaphore: signal() adds one, wait() takes one or waits for it.
#pragma once

#include <condition_variable>
#include <memory>
#include <mutex>

#include "platform/dispatch/monotonic_time.h"

namespace platform {

class DispatchSemaphore {
  struct Passkey {};

 public:
  // `value` is the number of waits that succeed at once; a negative value is an assertion.
  static std::shared_ptr<DispatchSemaphore> make(long value);
  DispatchSemaphore(Passkey, long value);
  DispatchSemaphore(const DispatchSemaphore&) = delete;
  DispatchSemaphore& operator=(const DispatchSemaphore&) = delete;

  // Adds one; returns whether a waiting thread was woken.
  bool signal();
  // Takes one, waiting up to `timeoutSeconds` (kWaitForever: no limit); false when the time ran out.
  bool wait(double timeoutSeconds);

 private:
  std::mutex mutex_;
  std::condition_variable available_;
  long value_;
  long waiters_ = 0;
};

}  // namespace platform
