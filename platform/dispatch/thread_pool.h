// The worker threads behind the dispatch queues: started on demand up to a fixed bound, reused for
// many blocks, and ended after a while without work.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>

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

  const std::size_t maxThreads_;
  mutable std::mutex mutex_;
  std::condition_variable available_;
  std::deque<std::function<void()>> jobs_;
  std::size_t threads_ = 0;
  std::size_t idle_ = 0;
};

}  // namespace platform
