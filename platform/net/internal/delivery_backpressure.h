// Keeps a task's data from piling up on a slow delegate queue: bytes handed to the queue and not
// yet delivered are counted, the transfer pauses above a high-water mark and goes on once the
// delegate has taken the queue down to a low-water mark.
//
// Threads: queued() and shouldPause() run on the host's thread (the transfer's libcurl callback),
// delivered() on the delegate queue, isPaused() anywhere. Lock-free: every data chunk passes it
// twice, and the task's mutex is held by the delegate's disposition meanwhile. A race between a
// pause and the last delivery at most resumes a transfer that is not paused (a no-op for libcurl).
#pragma once

#include <atomic>
#include <cstdint>

namespace platform::detail {

class DeliveryBackpressure {
 public:
  // Bytes queued for the delegate before the transfer pauses, and the level at which it goes on.
  static constexpr std::int64_t kHighWater = 8 << 20;
  static constexpr std::int64_t kLowWater = 2 << 20;

  // `bytes` more were handed to the delegate queue.
  void queued(std::int64_t bytes) { undelivered_.fetch_add(bytes); }

  // Before the transfer takes another chunk: true when it must pause until delivered() says so.
  bool shouldPause() {
    if (undelivered_.load() <= kHighWater) return false;
    paused_.store(true);
    // The delegate may have caught up between the load and the store: then nothing would resume
    // the transfer, so it does not pause.
    if (undelivered_.load() > kLowWater) return true;
    paused_.store(false);
    return false;
  }

  // `bytes` reached the delegate. True exactly once per pause, when the transfer must go on.
  bool delivered(std::int64_t bytes) {
    return undelivered_.fetch_sub(bytes) - bytes <= kLowWater && paused_.exchange(false);
  }

  // Whether the transfer waits for the delegate (and is not idle by its own fault).
  bool isPaused() const { return paused_.load(); }

 private:
  std::atomic<std::int64_t> undelivered_{0};
  std::atomic<bool> paused_{false};
};

}  // namespace platform::detail
