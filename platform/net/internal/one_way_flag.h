// OneWayFlag: a flag raised once and never lowered, read from any thread without a lock.
//
// A task's "the delegate answered its response" and "that answer cancelled it" are such flags: the
// first answer must win exactly once among racing callers, and events running later on other
// queues read the outcome without taking the task's mutex. Raising releases and reading acquires,
// so what the raiser wrote before raising is seen by a reader that sees the flag up.
#pragma once

#include <atomic>

namespace platform::detail {

class OneWayFlag {
 public:
  // Raises the flag; true for the one call that raised it, false when it was up already.
  bool raise() { return !up_.exchange(true, std::memory_order_acq_rel); }
  bool isRaised() const { return up_.load(std::memory_order_acquire); }

 private:
  std::atomic<bool> up_{false};
};

}  // namespace platform::detail
