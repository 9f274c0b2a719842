// The worker threads behind the dispatch queues: started on demand up to a fixed bound, reused for
// many blocks, and ended after a while without work.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>

#include "platform/dispatch/idle_spin.h"

namespace platform {

class ThreadPool {
 public:
  // The process's pool; never destroyed, since its threads may outlive static destruction.
  static ThreadPool& shared();

  explicit ThreadPool(std::size_t maxThreads);
  ThreadPool(const ThreadPool&) = delete;
  ThreadPool& operator=(const ThreadPool&) = delete;

  // Runs `job` on a worker thread, in the order submitted when workers are scarce. A job must not
  // throw.
  void submit(std::function<void()> job);

  std::size_t maxThreads() const { return maxThreads_; }
  // Threads alive now (for tests and diagnostics).
  std::size_t threadCount() const;

 private:
  void work();
  // Stays awake for a new job for the idle spin's window, as the pool's one spinning worker; true
  // when a job is there to take. `lock` holds mutex_ on entry and on return.
  bool spinForJob(std::unique_lock<std::mutex>& lock, MonotonicClock::duration window);

  const std::size_t maxThreads_;
  mutable std::mutex mutex_;
  std::condition_variable available_;
  std::deque<std::function<void()>> jobs_;
  std::size_t threads_ = 0;
  std::size_t idle_ = 0;  // workers asleep on available_
  // jobs_.size(), written under mutex_, read by the spinning worker without it.
  std::atomic<std::size_t> queued_{0};
  // One idle worker at a time stays awake for the next job instead of sleeping; the first job
  // submitted meanwhile is left to it (`spinnerClaimed_`), later ones wake sleepers as usual.
  bool spinning_ = false;
  bool spinnerClaimed_ = false;
  IdleSpin idleSpin_;
  // When a worker last found no job: the start of the pool's idle spell.
  MonotonicTime ranOutAt_{};
};

}  // namespace platform
