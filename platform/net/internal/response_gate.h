// The gate that holds a task's events after its response until the delegate answers with a
// disposition, with a lock-free view of whether it is open.
//
// Threads: state() and set() under the task's mutex (TaskRuntime::mutex); isOpenWithoutLock() from
// any thread. An open gate is the usual case, and every data and completion event asks: reading
// the mirror instead of taking the mutex keeps the delegate queue from contending with the host's
// thread on each chunk. A reader that sees "open" may run its event at once: the gate only closes
// again on a response event, which runs on the same delegate queue before it.
#pragma once

#include <atomic>

namespace platform::detail {

class ResponseGate {
 public:
  enum class State { Open, Waiting, Flushing, Cancelled };

  State state() const { return state_; }
  void set(State next) {
    state_ = next;
    open_.store(next == State::Open, std::memory_order_release);
  }
  bool isOpenWithoutLock() const { return open_.load(std::memory_order_acquire); }

 private:
  State state_ = State::Open;
  std::atomic<bool> open_{true};
};

}  // namespace platform::detail
